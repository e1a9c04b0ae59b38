/*
 * Packs the first four characters of text into a FOURCC, padding shorter text with spaces.
 */
#include "engine/avi/avi_services.h"

namespace moravel::avi {

FOURCC mmioStringToFOURCCA(const std::string& text, std::uint32_t /*flags*/) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (std::size_t i = 0; i < 4 && i < text.size(); ++i) c[i] = text[i];
  return makeFourCC(c[0], c[1], c[2], c[3]);
}

}  // namespace moravel::avi

/*
 * Converts Framing values to their lowercase words and back. Parsing lowercases the word and
 * compares it with the name of each entry of kAll in turn.
 */
#include "engine/render/framing.h"

#include <algorithm>
#include <cctype>

namespace moravel {

namespace {
constexpr Framing kAll[] = {Framing::Stretch, Framing::Center, Framing::Fit, Framing::Fill};
}

std::string framingName(Framing framing) {
  switch (framing) {
    case Framing::Stretch: return "stretch";
    case Framing::Center: return "center";
    case Framing::Fit: return "fit";
    case Framing::Fill: return "fill";
  }
  // Reached only for a value outside the four enumerators; it then gives stretch's word.
  return "stretch";
}

std::optional<Framing> framingNamed(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Framing framing : kAll) {
    if (framingName(framing) == lower) return framing;
  }
  // Any other word, including an empty one, names no framing.
  return std::nullopt;
}

}  // namespace moravel

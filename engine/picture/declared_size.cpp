/*
 * Gives the message that refuses a declared picture size, or an empty string when it can be
 * decoded.
 */
#include "engine/picture/declared_size.h"

namespace moravel {

std::string declaredSizeProblem(const char* kind, long long width, long long height) {
  if (width <= 0 || height <= 0) return std::string("the ") + kind + " picture has no size";
  // Each side is checked alone first, so the product of two sides of at most 2^26 cannot overflow.
  if (width > kMaxDecodedPixels || height > kMaxDecodedPixels ||
      width * height > kMaxDecodedPixels) {
    return std::string("the ") + kind + " picture is too large (" + std::to_string(width) + " x " +
           std::to_string(height) + " pixels)";
  }
  return {};
}

}  // namespace moravel

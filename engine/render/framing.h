// How a picture of one shape is placed into a frame of another.
#pragma once

#include <optional>
#include <string>

namespace moravel {

enum class Framing {
  Stretch,  // over the whole frame, the picture's shape not kept
  Center,   // natural size, centred on black, cut evenly when larger than the frame
  Fit,      // whole, as large as the frame allows, centred on black
  Fill,     // covers the frame, the overflow cut evenly
};

// "stretch", "center", "fit", "fill": the words of the command line and of project files.
std::string framingName(Framing framing);
// The framing a word names (as framingName writes it, in any letter case); none for others.
std::optional<Framing> framingNamed(const std::string& name);

}  // namespace moravel

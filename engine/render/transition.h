// Frames between two pictures: a crossfade, a fade through black, or the next picture
// pushing the last one out to the left.
#pragma once

#include <optional>
#include <string>

#include "engine/frame/dib_frame.h"

namespace moravel {

enum class Transition { None, Crossfade, Black, Slide };

// "none", "crossfade", "black", "slide": the words of the command line and of project files.
std::string transitionName(Transition transition);
// The transition a word names (in any letter case); none for other words.
std::optional<Transition> transitionNamed(const std::string& name);

// Frame `step` (0 .. steps - 1) of a transition from `from` to `to` into `out`; the three are
// 24- or 32-bit frames of one size (out is made so when it is not). A crossfade weighs the
// pictures (step + 1) / (steps + 1), so its middle frame of an odd count is their mean; a fade
// through black darkens `from` over the first half, down to black on the half's last frame,
// and brightens `to` over the second; a slide moves both left by (step + 1) / (steps + 1) of
// the width.
void drawTransition(Transition transition, const DibFrame& from, const DibFrame& to, int step, int steps,
                    DibFrame& out);

}  // namespace moravel

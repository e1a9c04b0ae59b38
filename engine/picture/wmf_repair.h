// Plain-metafile records that libwmf reads wrongly, rewritten into forms it reads right before
// it sees them:
// - a region (META_CREATEREGION) whose scans are laid out otherwise than libwmf reads them,
//   as some writers store them, makes libwmf refuse the whole file; it becomes an empty
//   region;
// - a pattern brush holding a device-dependent bitmap (META_DIBCREATEPATTERNBRUSH with style
//   BS_PATTERN) is read by libwmf as if it held a DIB, which can make it ask for gigabytes;
//   the bitmap is turned into the DIB it stands for (or, when unusable, the brush into a grey
//   solid one);
// - records that end early, or one that claims more than the file holds, for which libwmf
//   would ask for that much memory: the picture ends there, as far as it goes.
// Every rewritten record still creates its object, so later records find their pens, brushes
// and fonts where the file put them.
#pragma once

#include <cstdint>
#include <vector>

namespace moravel {

// Rewrites `wmf` in place where needed; returns how many records were rewritten (an end
// record put where the records stop counts as one).
int repairForLibwmf(std::vector<std::uint8_t>& wmf);

}  // namespace moravel

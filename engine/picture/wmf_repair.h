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
//   would ask for that much memory: the picture ends there, as far as it goes;
// - a header overstating the longest record, for which libwmf sizes a buffer: it gets the
//   true length;
// - a bitmap (DIB) in a drawing or pattern brush record whose header libwmf would size its
//   copy by although the record cannot hold it, or that has more pixels than a picture needs
//   (16 megapixels, a brush pattern one, all bitmaps together 32): the drawing record is
//   dropped, the brush becomes a grey solid one.
// Every rewritten record still creates its object, so later records find their pens, brushes
// and fonts where the file put them.
#pragma once

#include <cstdint>
#include <vector>

namespace moravel {

// Rewrites `wmf` in place where needed; returns how many records were rewritten or dropped
// (an end record put where the records stop counts as one, so does a corrected header).
int repairForLibwmf(std::vector<std::uint8_t>& wmf);

}  // namespace moravel

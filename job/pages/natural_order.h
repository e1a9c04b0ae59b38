// The order people expect for file names: runs of digits compare by their value ("photo2"
// before "photo10"), everything else without regard to letter case.
#pragma once

#include <QStringList>
#include <QStringView>

namespace moravel {

// Negative, zero or positive as a sorts before, with or after b. Digit runs (ASCII digits)
// compare by value, other characters case-folded; texts that still tie compare by their
// plain UTF-16 code units, so only equal texts give zero.
int naturalCompare(QStringView a, QStringView b);

// The paths sorted by the natural order of their file names; equal names compare by the
// whole path (natural order first, then plain text).
QStringList sortedByFileName(QStringList paths);

}  // namespace moravel

// The fonts the windows are designed with. Each asks for the named family first and falls
// back to the closest family that scripts/setup installs; sizes are in pixels so the layout
// does not follow the screen's DPI.
#pragma once

#include <QFont>

namespace moravel {

enum class DesignFamily { Arial, Georgia, PalatinoLinotype, MsSansSerif };

QFont designFont(DesignFamily family, int pixelSize);

// The font of the job pages: their captions and every text on them.
inline QFont pageFont() { return designFont(DesignFamily::Georgia, 12); }

}  // namespace moravel

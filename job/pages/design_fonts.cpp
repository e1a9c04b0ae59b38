/*
 * Turns a design family into a font whose family list names the wanted family first and its
 * fallbacks after, so the first installed family is used, and fixes its size in pixels.
 */
#include "job/pages/design_fonts.h"

#include <QStringList>

namespace moravel {

namespace {

QStringList familiesOf(DesignFamily family) {
  switch (family) {
    case DesignFamily::Arial:
      return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    case DesignFamily::Georgia:
      return {QStringLiteral("Georgia"), QStringLiteral("Gelasio"), QStringLiteral("Liberation Serif"),
              QStringLiteral("DejaVu Serif")};
    case DesignFamily::PalatinoLinotype:
      return {QStringLiteral("Palatino Linotype"), QStringLiteral("P052"),
              QStringLiteral("TeX Gyre Pagella"), QStringLiteral("DejaVu Serif")};
    case DesignFamily::MsSansSerif:
      return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
              QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
  }
  // Reached only for a value outside the four enumerators; it yields an empty family list.
  return {};
}

}  // namespace

QFont designFont(DesignFamily family, int pixelSize) {
  QFont font;
  font.setFamilies(familiesOf(family));
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace moravel

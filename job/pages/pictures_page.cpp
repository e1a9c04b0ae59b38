#include "job/pages/pictures_page.h"

namespace moravel {

PicturesPage::PicturesPage(QWidget* parent) : JobPage(QStringLiteral("GroupBox3"), QStringLiteral("Выбор и добавление картинок"), parent) {}

}  // namespace moravel

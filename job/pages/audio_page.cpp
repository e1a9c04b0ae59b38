#include "job/pages/audio_page.h"

namespace moravel {

AudioPage::AudioPage(QWidget* parent) : JobPage(QStringLiteral("GroupBox4"), QStringLiteral("Выбор аудио файла"), parent) {}

}  // namespace moravel

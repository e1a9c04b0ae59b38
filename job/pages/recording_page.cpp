#include "job/pages/recording_page.h"

namespace moravel {

RecordingPage::RecordingPage(QWidget* parent) : JobPage(QStringLiteral("GroupBox6"), QStringLiteral("Запись видео"), parent) {}

}  // namespace moravel

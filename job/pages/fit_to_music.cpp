#include "job/pages/fit_to_music.h"

#include <QCoreApplication>

#include "job/desktop/messages.h"
#include "job/pages/audio_page.h"
#include "job/pages/frame_time_box.h"
#include "job/pages/pictures_page.h"
#include "job/pages/settings_page.h"
#include "job/run/recording_run.h"
#include "job/run/soundtrack_fit.h"

namespace moravel {

bool fitFrameTimeToMusic(Desktop& desktop, QWidget* owner, SettingsPage& settings, const PicturesPage& pictures,
                         const AudioPage& audio) {
  if (pictures.pictureCount() == 0) {
    say(desktop, owner, MessageKind::Warning,
        QCoreApplication::translate("moravel::FitToMusic",
                                    "Сначала выберите картинки: время кадра делит длину музыки между ними."));
    return false;
  }
  const QString soundtrack = audio.soundtrackPath();
  if (soundtrack.isEmpty()) {
    say(desktop, owner, MessageKind::Warning,
        QCoreApplication::translate("moravel::FitToMusic",
                                    "Сначала выберите звуковой файл: время кадра подгоняется под его длину."));
    return false;
  }
  std::int64_t lengthMs = 0;
  try {
    lengthMs = run::soundtrackLengthMs(soundtrack.toStdString());
  } catch (const run::RecordingError& e) {
    say(desktop, owner, MessageKind::Warning,
        QCoreApplication::translate("moravel::FitToMusic", "Не удалось узнать длину музыки.\n") + QString::fromUtf8(e.what()));
    return false;
  }
  const std::int32_t frameTime = run::fittedFrameTimeMs(lengthMs, static_cast<std::size_t>(pictures.pictureCount()));
  settings.SpinEdit3()->setValue(frameTime);
  return true;
}

}  // namespace moravel

/*
 * Checks the job for pictures and a soundtrack, reads the soundtrack's length and hands it with
 * the picture count to fittedFrameTimeMs, writing the result as the job's frame time. Each missing
 * input or read failure shows a warning and returns false.
 */
#include "job/pages/fit_to_music.h"

#include <QCoreApplication>

#include "job/desktop/messages.h"
#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"
#include "job/run/soundtrack_fit.h"

namespace moravel {

bool fitFrameTimeToMusic(Desktop& desktop, QWidget* owner, run::RecordingPlan& job) {
  if (job.job.pictures.empty()) {
    say(desktop, owner, MessageKind::Warning,
        QCoreApplication::translate("moravel::FitToMusic",
                                    "Сначала выберите картинки: время кадра делит длину музыки между ними."));
    return false;
  }
  const std::string& soundtrack = job.job.soundtrack;
  if (soundtrack.empty()) {
    say(desktop, owner, MessageKind::Warning,
        QCoreApplication::translate("moravel::FitToMusic",
                                    "Сначала выберите звуковой файл: время кадра подгоняется под его длину."));
    return false;
  }
  std::int64_t lengthMs = 0;
  try {
    // Only a RecordingError is caught here, and its text is appended under the warning line; any
    // other exception leaves this function.
    lengthMs = run::soundtrackLengthMs(soundtrack);
  } catch (const run::RecordingError& e) {
    say(desktop, owner, MessageKind::Warning,
        QCoreApplication::translate("moravel::FitToMusic", "Не удалось узнать длину музыки.\n") + QString::fromUtf8(e.what()));
    return false;
  }
  job.job.frameTimeMs = run::fittedFrameTimeMs(lengthMs, job.job.pictures.size());
  return true;
}

}  // namespace moravel

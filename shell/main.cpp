// Moravel: a wizard that turns still pictures and a WAV soundtrack into an AVI video.
#include "job/desktop/messages.h"
#include "job/desktop/qt_desktop.h"
#include "shell/application.h"
#include "shell/main_form.h"

int main(int argc, char** argv) {
  moravel::MoravelApplication app(argc, argv);
  moravel::QtDesktop desktop;
  app.setDesktop(&desktop);
  try {
    moravel::TMainForm mainForm(desktop, QCoreApplication::applicationFilePath());
    mainForm.show();
    return app.exec();
  } catch (const std::exception& failure) {
    // The window could not be built at all (for example no writer): say why and stop.
    moravel::showStandardError(desktop, nullptr, QString::fromUtf8(failure.what()));
    return 1;
  }
}

// Moravel: a wizard that turns still pictures and a WAV soundtrack into an AVI video.
#include <QCommandLineParser>
#include <QTimer>

#include "job/desktop/messages.h"
#include "job/desktop/qt_desktop.h"
#include "shell/application.h"
#include "shell/main_form.h"
#include "shell/start_request.h"

int main(int argc, char** argv) {
  moravel::MoravelApplication app(argc, argv);
  QCommandLineParser arguments;
  arguments.setApplicationDescription(
      QStringLiteral("Moravel turns an ordered list of pictures and a WAV soundtrack into an AVI video."));
  arguments.addHelpOption();
  arguments.addVersionOption();
  arguments.addPositionalArgument(QStringLiteral("files"),
                                  QStringLiteral("A project (.mrv) to open, or pictures for the list."),
                                  QStringLiteral("[PROJECT.mrv | PICTURE...]"));
  arguments.process(app);

  moravel::QtDesktop desktop;
  app.setDesktop(&desktop);
  try {
    moravel::TMainForm mainForm(desktop, QCoreApplication::applicationFilePath());
    mainForm.show();
    const moravel::StartRequest request = moravel::startRequestFrom(arguments.positionalArguments());
    // Once the window is on screen, so that the opening's messages have it as their owner.
    QTimer::singleShot(0, &mainForm, [&mainForm, request] {
      mainForm.handle([&mainForm, &request] { mainForm.openAtStart(request); });
    });
    return app.exec();
  } catch (const std::exception& failure) {
    // The window could not be built at all (for example no writer): say why and stop.
    moravel::showStandardError(desktop, nullptr, QString::fromUtf8(failure.what()));
    return 1;
  }
}

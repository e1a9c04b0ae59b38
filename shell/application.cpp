#include "shell/application.h"

#include "job/desktop/messages.h"
#include "shell/artwork.h"
#include "shell/language.h"

namespace moravel {

MoravelApplication::MoravelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("moravel"));
  // No display name: Qt would append it to the caption of every other window.
  setApplicationVersion(QStringLiteral(MORAVEL_VERSION));
  setDesktopFileName(QStringLiteral("moravel"));
  setWindowIcon(programIcon());
  // Russian for a Russian locale or none at all, English for any other language.
  speak(languageOfEnvironment());
}

bool MoravelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    if (desktop_ != nullptr) showStandardError(*desktop_, activeWindow(), QString::fromUtf8(failure.what()));
  } catch (...) {
    if (desktop_ != nullptr) showStandardError(*desktop_, activeWindow(), QStringLiteral("Unknown failure"));
  }
  return true;
}

}  // namespace moravel

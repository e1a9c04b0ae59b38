// moravel-record: records still pictures into an AVI video from the command line, with the
// same engine, recording run and project files as the wizard.
#include <QGuiApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "cli/command_line.h"
#include "cli/recorder.h"
#include "engine/base/sanitizer_build.h"

namespace {

// Qt's own diagnostics (missing runtime folders, font fallbacks) are not the user's business:
// the recorder's standard error carries its progress bar and one line per failure only.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "moravel-record: %s\n", message.toLocal8Bit().constData());
    std::abort();
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace moravel::cli;
  CommandLine line;
  try {
    line = parseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "moravel-record: %s (see %s)\n", e.what(), e.hint.c_str());
    return kUsage;
  }
  if (line.help) {
    std::fputs(usageText().c_str(), stdout);
    return kDone;
  }
  if (line.version) {
    std::printf("moravel-record %s\n", MORAVEL_VERSION);
    return kDone;
  }
  // Pictures are drawn with Qt's painter, which needs a GUI application object; the
  // recorder opens no window, so it never needs a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietQtMessages);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  const int status = record(line);
#if defined(MORAVEL_UNDER_SANITIZER)
  return status;
#else
  // The video is complete and closed, and its temporary files are gone, by now: what is left
  // only gives memory back (Qt's fonts and plugins, the libraries' caches), which the end of
  // the process does at once. Under the sanitizers the full end runs, so leaks are still seen.
  std::fflush(nullptr);
  std::_Exit(status);
#endif
}

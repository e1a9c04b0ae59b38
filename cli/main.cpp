// moravel-record: records still pictures into an AVI video from the command line, with the
// same engine, recording run and project files as the wizard.
#include <QGuiApplication>
#include <cstdio>

#include "cli/command_line.h"
#include "cli/recorder.h"

int main(int argc, char** argv) {
  using namespace moravel::cli;
  CommandLine line;
  try {
    line = parseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "moravel-record: %s (see moravel-record --help)\n", e.what());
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
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  return record(line);
}

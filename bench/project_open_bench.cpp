// How long the window takes to open a large project: from the open command to the closing
// message, with the entries taken over timer ticks as the window does it.
//
//   project_open_bench [pictures]      (default 10000)
//
// Runs offscreen unless a display is set. Prints the time, the number of timer ticks the
// opening used, and the pictures in the list at the end.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "job/desktop/desktop.h"
#include "job/pages/pictures_page.h"
#include "job/commands/project_commands.h"
#include "shell/main_form.h"

namespace {

// Answers the open dialog with the project and ends the run at the closing message.
class BenchDesktop final : public moravel::Desktop {
 public:
  QString project;
  qint64 elapsedAtMessage = -1;
  QElapsedTimer clock;

  moravel::MessageAnswer message(QWidget*, const QString&, const QString&, moravel::MessageKind) override {
    elapsedAtMessage = clock.elapsed();
    QTimer::singleShot(0, qApp, &QApplication::quit);
    return moravel::MessageAnswer::Ok;
  }
  QStringList chooseFiles(QWidget*, const moravel::FileDialogRequest&) override { return {project}; }
  int runModal(QDialog& dialog) override { return dialog.result(); }
  bool openPath(const QString&) override { return true; }
  void openUrl(const QUrl&) override {}
  void fadeOutAndHide(QWidget& window, int) override { window.hide(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  const int pictures = argc > 1 ? std::atoi(argv[1]) : 10000;
  QTemporaryDir folder;
  const QString project = folder.filePath(QStringLiteral("large.mrv"));
  {
    std::ofstream out(project.toStdString());
    out << "[Images]\n";
    for (int i = 1; i <= pictures; ++i) out << i << "=/photos/holiday/picture " << i << ".jpg\n";
    out << "[Settings]\nWidth=800\nHeight=600\nTime=1000\nPixel=4\nCodec=0\nLevel=1\nMusicPath=\n";
  }

  BenchDesktop desktop;
  desktop.project = project;
  moravel::TMainForm window(desktop, QCoreApplication::applicationFilePath());
  window.show();
  int ticks = 0;
  QObject::connect(window.projectCommands()->Timer1(), &QTimer::timeout, [&ticks] { ++ticks; });
  QTimer::singleShot(0, &window, [&] {
    desktop.clock.start();
    window.N2Click();
  });
  app.exec();
  std::printf("%d pictures: opened in %lld ms over %d timer ticks; %d in the list\n", pictures,
              static_cast<long long>(desktop.elapsedAtMessage), ticks, window.picturesPage()->pictureCount());
  return window.picturesPage()->pictureCount() == pictures ? 0 : 1;
}

// How the picture list takes a thousand photos: the time to put them in the list and paint it
// once (the window waits for no thumbnail), and the time until the thumbnails of the entries on
// screen are all there, made on the worker thread.
//
//   picture_list_bench [pictures] [side]    (defaults 1000 and 1600: 1600 x 1200 JPEG photos)
//
// Runs offscreen unless a display is set.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "job/desktop/desktop.h"
#include "job/pages/pictures_page.h"
#include "job/pages/thumbnail_cache.h"
#include "job/run/recording_plan.h"

namespace {

class BenchDesktop final : public moravel::Desktop {
 public:
  moravel::MessageAnswer message(QWidget*, const QString&, const QString&, moravel::MessageKind) override {
    return moravel::MessageAnswer::Ok;
  }
  QStringList chooseFiles(QWidget*, const moravel::FileDialogRequest&) override { return {}; }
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
  const int pictures = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int side = argc > 2 ? std::atoi(argv[2]) : 1600;
  QTemporaryDir folder;
  QStringList paths;
  for (int i = 0; i < pictures; ++i) {
    const QString path = folder.filePath(QStringLiteral("photo%1.jpg").arg(i));
    if (i < 16) {
      QImage photo(side, side * 3 / 4, QImage::Format_RGB32);
      photo.fill(QColor::fromHsv(i * 20 % 360, 200, 200));
      photo.save(path, "JPG", 90);
    } else {
      QFile::copy(folder.filePath(QStringLiteral("photo%1.jpg").arg(i % 16)), path);
    }
    paths.append(path);
  }

  BenchDesktop desktop;
  QWidget window;
  moravel::run::RecordingPlan job;
  auto* page = new moravel::PicturesPage(&window, desktop, job);
  window.resize(800, 300);
  page->show();
  window.show();
  QListWidget& list = *page->ListBox1();

  QElapsedTimer clock;
  clock.start();
  page->appendPictures(paths);
  list.viewport()->repaint();
  const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const int onScreen = list.viewport()->height() / list.visualItemRect(list.item(0)).height() + 1;
  moravel::ThumbnailCache& cache = *page->thumbnails();
  const auto allSettled = [&] {
    for (int i = 0; i < std::min(onScreen, pictures); ++i) {
      if (!cache.isSettled(paths[i])) return false;
    }
    return true;
  };
  while (!allSettled() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  std::printf("%d pictures (%d x %d JPEG): list shown in %.1f ms; thumbnails of the %d entries on screen in %lld ms\n",
              pictures, side, side * 3 / 4, shown, onScreen,
              static_cast<long long>(clock.elapsed()));
  return allSettled() ? 0 : 1;
}

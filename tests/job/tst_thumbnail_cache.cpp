// The picture list's thumbnails: asking never waits, thumbnails fill in as the worker makes
// them (the entries on screen first), and pictures without one are settled at once.
#include <QtTest>

#include <QColor>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>

#include "job/pages/pictures_page.h"
#include "job/pages/thumbnail_cache.h"
#include "job/run/recording_plan.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/test_paths.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

QString picture(const QTemporaryDir& folder, const QString& name, QSize size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  const QString path = folder.filePath(name);
  return image.save(path) ? path : QString();
}

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 && std::abs(qBlue(a) - qBlue(b)) < 24;
}

}  // namespace

class ThumbnailCacheTest : public QObject {
  Q_OBJECT
 private slots:
  void sizesAndKinds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("thumbnail");  // 0 x 0: none
    QTest::newRow("landscape photo") << u"wide.jpg"_s << QSize(640, 480) << QSize(32, 24);
    QTest::newRow("tall picture") << u"tall.png"_s << QSize(100, 400) << QSize(6, 24);
    QTest::newRow("small icon is not enlarged") << u"small.png"_s << QSize(8, 8) << QSize(8, 8);
    QTest::newRow("broken file") << u"broken.jpg"_s << QSize() << QSize(0, 0);
  }
  void sizesAndKinds() {
    QFETCH(QString, name);
    QFETCH(QSize, natural);
    QFETCH(QSize, thumbnail);
    QTemporaryDir folder;
    QString path = folder.filePath(name);
    if (natural.isValid()) {
      path = picture(folder, name, natural, QColor(200, 30, 30));
    } else {
      QFile broken(path);
      QVERIFY(broken.open(QIODevice::WriteOnly));
      broken.write("\xff\xd8\xff\xe0 not a photo");
    }
    ThumbnailCache cache;
    QSignalSpy ready(&cache, &ThumbnailCache::ready);
    QVERIFY(cache.thumbnail(path).isNull());  // never waits
    QTRY_VERIFY(cache.isSettled(path));
    QCOMPARE(ready.count(), 1);
    const QImage made = cache.thumbnail(path);
    QCOMPARE(made.size(), thumbnail);
    if (!made.isNull()) QVERIFY(near(made.pixel(made.width() / 2, made.height() / 2), qRgb(200, 30, 30)));
  }

  // Metafiles are converted by the decoder process, started from the worker like a
  // recording's picture workers start it.
  void metafileIsConverted() {
    ThumbnailCache cache;
    const QString path = QString::fromStdString(testing::media("libwmf/formula1.wmf"));
    QVERIFY(cache.thumbnail(path).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(cache.isSettled(path), 20000);
    QVERIFY(!cache.thumbnail(path).isNull());
  }

  // A thousand pictures show in the list at once; the thumbnails of those on screen fill in
  // as they are made, and each is drawn left of its entry's name.
  void listFillsAsThumbnailsCome() {
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 0; i < 1000; ++i) {
      paths.append(picture(folder, u"p%1.jpg"_s.arg(i), {64, 48}, i % 2 == 0 ? QColor(20, 40, 220) : QColor(240, 200, 0)));
    }
    QVERIFY(!paths.contains(QString()));
    testing::FakeDesktop desktop;
    QWidget window;
    run::RecordingPlan job;
    auto* page = new PicturesPage(&window, desktop, job);
    window.resize(800, 300);
    page->show();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    page->setPictures(paths);
    QListWidget& list = *page->ListBox1();
    QCOMPARE(list.count(), 1000);
    ThumbnailCache& cache = *page->thumbnails();
    QVERIFY(!cache.isSettled(paths.last()));
    QTRY_VERIFY(cache.isSettled(paths[0]) && cache.isSettled(paths[1]));
    QVERIFY(!cache.isSettled(paths.last()));  // far below the visible entries: not asked
    QTRY_VERIFY([&] {
      const QImage shown = list.viewport()->grab().toImage();
      const QRect first = list.visualItemRect(list.item(0));
      const QRect second = list.visualItemRect(list.item(1));
      return near(shown.pixel(first.left() + 18, first.center().y()), qRgb(20, 40, 220)) &&
             near(shown.pixel(second.left() + 18, second.center().y()), qRgb(240, 200, 0));
    }());
  }
};

QTEST_MAIN(ThumbnailCacheTest)
#include "tst_thumbnail_cache.moc"

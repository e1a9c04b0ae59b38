// The preview pane of the picture-open dialog: pictures as the engine draws them, the reasons
// for files it refuses, the empty pane, the wait before loading, and the pane inside the
// real dialog.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QtTest>

#include <QTemporaryDir>
#include <cmath>

#include "job/desktop/qt_desktop.h"
#include "engine/picture/picture.h"
#include "engine/render/picture_frame.h"
#include "job/desktop/picture_preview.h"
#include "job/pages/pictures_page.h"
#include "tests/support/fake_desktop.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

QString media(const char* relative) {
  return QString::fromStdString(testing::media(relative));
}

QString scratch(const char* name) {
  return QString::fromStdString(testing::scratchDir(name));
}

// Failure aborts the whole run with qFatal instead of returning false, so no row goes on with a
// missing or half-written file.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}


// The part of the image that differs from its top left pixel (the background around a
// picture that does not fill the pane).
QRect drawnPart(const QImage& image) {
  // The corner pixel is taken as background, so this relies on the picture not covering the top
  // left corner; if no pixel differs, the union stays a null QRect.
  const QRgb background = image.pixel(0, 0);
  QRect part;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Uniting 1 x 1 rectangles grows the bounding box of every differing pixel, whatever the
      // shape of the drawn area.
      if (image.pixel(x, y) != background) part |= QRect(x, y, 1, 1);
    }
  }
  return part;
}

// showFileNow loads at once, without the settling wait of showFile, so the returned image is
// already the finished pane.
QImage shown(const QString& path) {
  PicturePreview preview;
  preview.showFileNow(path);
  return preview.image();
}

}  // namespace

class PicturePreviewTest : public QObject {
  Q_OBJECT
 private slots:
  void picture_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("size");
    // Rows that are larger than the pane are scaled down with whole-number division, as
    // QSize::scaled does: 227 x 149 gives 149 * 192 / 227 = 126.02, so 192 x 126. Likewise 464 x
    // 239 gives 98.9, truncated to 98. The 48 x 48 icon fits, so it keeps its size.
    QTest::addColumn<QSize>("fit");  // the picture's room in the 192 x 192 pane
    QTest::newRow("photo") << media("libjpeg-turbo/testorig.jpg") << u"227 x 149"_s
                           << QSize(192, 126);
    QTest::newRow("photo turned by its EXIF tag")
        << media("exif-orientation-examples/Landscape_6.jpg") << u"1800 x 1200"_s
        << QSize(192, 128);
    QTest::newRow("plain metafile")
        << media("libwmf/2doorvan.wmf") << u"318 x 116"_s << QSize(192, 70);
    QTest::newRow("enhanced metafile")
        << media("libemf2svg/emf/test-000.emf") << u"464 x 239"_s << QSize(192, 98);
    QTest::newRow("small icon, not enlarged")
        << media("pillow/ico/python.ico") << u"48 x 48"_s << QSize(48, 48);
  }
  void picture() {
    QFETCH(QString, path);
    QFETCH(QString, size);
    QFETCH(QSize, fit);
    PicturePreview preview;
    preview.showFileNow(path);
    QVERIFY2(preview.errorText().isEmpty(), qPrintable(preview.errorText()));
    QVERIFY(preview.showsPicture());
    QCOMPARE(preview.file(), path);
    QCOMPARE(preview.sizeText(), size);
    QCOMPARE(preview.image().size(), PicturePreview::kPictureArea);
    // Transparent margins of icons and metafiles show the background, so the drawn part may
    // be smaller than its room, but never beyond it.
    const QSize area = PicturePreview::kPictureArea;
    // The room is centred in the pane: for the photo, (192 - 192) / 2 = 0 and (192 - 126) / 2 =
    // 33, giving a 192 x 126 rectangle at 0,33.
    const QRect room(QPoint((area.width() - fit.width()) / 2, (area.height() - fit.height()) / 2),
                     fit);
    const QRect part = drawnPart(preview.image());
    QVERIFY2(
        room.contains(part),
        qPrintable(
            u"%1,%2 %3x%4"_s.arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height())));
    // Each side of the drawn part must exceed three quarters of its room, so a picture drawn far
    // too small or only partly drawn fails even though it lies inside the room.
    QVERIFY(part.width() * 4 > fit.width() * 3 && part.height() * 4 > fit.height() * 3);
  }

  // Transparent parts show white, as a stretched recording of the picture's size draws
  // them; the pane around the picture stays grey.
  void transparentPartsAsTheRecordingDrawsThem_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("icon") << media("pillow/ico/python.ico");
    QTest::newRow("plain metafile") << media("libwmf/2doorvan.wmf");
    QTest::newRow("PNG, left half transparent") << u"half.png"_s;
  }
  void transparentPartsAsTheRecordingDrawsThem() {
    QFETCH(QString, path);
    QTemporaryDir folder;
    if (!QFileInfo(path).isAbsolute()) {
      // A relative path in the data marks this row: a 40 x 20 PNG is made in a temporary folder,
      // transparent on its left half and opaque red on its right.
      QImage half(40, 20, QImage::Format_ARGB32);
      half.fill(Qt::transparent);
      for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) half.setPixel(x, y, qRgb(255, 0, 0));
      path = folder.filePath(path);
      QVERIFY(half.save(path));
    }
    const QImage pane = shown(path);
    QVERIFY(!pane.isNull());
    const auto picture = Picture::load(path.toStdString());
    const QSize natural(picture->width(), picture->height());
    const QSize area = PicturePreview::kPictureArea;
    // The same fitting rule as the pane: pictures within 192 x 192 keep their size, larger ones
    // shrink with the aspect kept. The 40 x 20 PNG stays 40 x 20 with its corner at 76,86.
    const QSize fit = natural.width() <= area.width() && natural.height() <= area.height()
                          ? natural
                          : natural.scaled(area, Qt::KeepAspectRatio);
    const QPoint corner((area.width() - fit.width()) / 2, (area.height() - fit.height()) / 2);
    const QImage recorded = renderPicture(*picture, fit.width(), fit.height(), true);
    // Converting both to RGB32 drops alpha, so only the colours the pane shows are compared with
    // the reference rendered at the fitted size.
    QCOMPARE(pane.copy(QRect(corner, fit)).convertToFormat(QImage::Format_RGB32),
             recorded.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(pane.pixel(0, 0), qRgb(0xc8, 0xc8, 0xc8));
    if (path.endsWith(u"half.png"_s)) {
      // Two pixels in from the left edge lie in the transparent half and must show white; three in
      // from the right edge lie in the red half.
      QCOMPARE(pane.pixel(corner.x() + 2, corner.y() + 2), qRgb(255, 255, 255));
      QCOMPARE(pane.pixel(corner.x() + fit.width() - 3, corner.y() + 2), qRgb(255, 0, 0));
    }
  }

  // Every stored orientation previews like the upright original.
  void photosUpright_data() {
    QTest::addColumn<QString>("upright");
    QTest::addColumn<QString>("turned");
    QTest::newRow("landscape, turned a quarter") << u"Landscape_1.jpg"_s << u"Landscape_6.jpg"_s;
    QTest::newRow("landscape, transverse") << u"Landscape_1.jpg"_s << u"Landscape_7.jpg"_s;
    QTest::newRow("portrait, upside down") << u"Portrait_1.jpg"_s << u"Portrait_3.jpg"_s;
    QTest::newRow("portrait, turned three quarters") << u"Portrait_1.jpg"_s << u"Portrait_8.jpg"_s;
  }
  void photosUpright() {
    QFETCH(QString, upright);
    QFETCH(QString, turned);
    const QString folder = media("exif-orientation-examples/");
    const QImage expected = shown(folder + upright);
    const QImage actual = shown(folder + turned);
    QVERIFY(!expected.isNull() && !actual.isNull());
    // A mean difference below 4 is the tolerance between the two previews, which are decoded from
    // different files.
    const double difference = testing::meanDifference(expected, actual);
    QVERIFY2(difference < 4, qPrintable(u"mean difference %1"_s.arg(difference)));
  }

  void refusedFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: the file is not made
    QTest::newRow("not a bitmap") << u"garbage.bmp"_s << QByteArray("this is not a bitmap at all");
    QTest::newRow("sound named as photo")
        << u"sound.jpg"_s << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16);
    QTest::newRow("unknown kind") << u"notes.txt"_s << QByteArray("text");
    // Empty content means no file is written, so this row asks for a path that does not exist.
    QTest::newRow("gone") << u"missing.wmf"_s << QByteArray();
  }
  void refusedFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = scratch("preview-refused") + u'/' + name;
    if (!content.isEmpty()) writeFile(path, content);
    PicturePreview preview;
    // A good photo is shown first, so the checks prove a refusal replaces it. No picture and no
    // size remain, file() still reports the refused path, and the error text must name the file.
    preview.showFileNow(media("libjpeg-turbo/testorig.jpg"));
    preview.showFileNow(path);
    QVERIFY(!preview.showsPicture());
    QVERIFY(preview.sizeText().isEmpty());
    QCOMPARE(preview.file(), path);
    QVERIFY2(preview.errorText().contains(name), qPrintable(preview.errorText()));
  }

  void folderOrNothingEmptiesThePane_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("folder") << media("libwmf");
    QTest::newRow("nothing") << QString();
  }
  void folderOrNothingEmptiesThePane() {
    QFETCH(QString, path);
    PicturePreview preview;
    preview.showFileNow(media("libwmf/2doorvan.wmf"));
    QVERIFY(preview.showsPicture());
    // A folder or an empty path clears the pane straight away, with no waiting period, and leaves
    // no file, size or error.
    preview.showFile(path);  // at once, without waiting
    QVERIFY(!preview.isSettling());
    QVERIFY(!preview.showsPicture());
    QVERIFY(preview.file().isEmpty());
    QVERIFY(preview.sizeText().isEmpty());
    QVERIFY(preview.errorText().isEmpty());
  }

  void loadsOnlyTheFileThatStays() {
    PicturePreview preview;
    const QString first = media("libjpeg-turbo/testorig.jpg");
    const QString last = media("libwmf/2doorvan.wmf");
    preview.showFile(first);
    // The second call during the wait replaces the first. Nothing is loaded until the wait ends,
    // and QTRY_COMPARE spins the event loop until file() becomes the last path.
    preview.showFile(last);
    QVERIFY(preview.isSettling());
    QVERIFY(preview.file().isEmpty());
    QTRY_COMPARE(preview.file(), last);
    QVERIFY(preview.showsPicture());
    QVERIFY(!preview.isSettling());
    preview.showFile(media("libwmf"));
    preview.showFile(first);
    preview.showFile(media("libwmf"));  // a folder in the end cancels the waiting load
    QVERIFY(!preview.isSettling());
    QVERIFY(preview.file().isEmpty());
  }

  // The picture page's request opens Qt's dialog with the pane: the filters show their
  // descriptions and list their files, and the file under the cursor is previewed.
  void inTheDialog() {
    const QString folder = scratch("preview-dialog");
    // Only the names matter for the listing checks, so each file holds one byte; j.txt matches no
    // filter.
    const QStringList names{u"a.jpg"_s, u"b.jpeg"_s, u"c.bmp"_s, u"d.ico"_s, u"e.emf"_s,
                            u"f.wmf"_s, u"g.png"_s,  u"h.tif"_s, u"i.tiff"_s, u"j.txt"_s};
    for (const QString& name : names) writeFile(folder + u'/' + name, "x");
    // QFile::copy does not overwrite an existing file, so the placeholder a.jpg is removed first
    // and replaced with a real photo the pane can decode.
    QFile::remove(folder + u"/a.jpg"_s);
    QVERIFY(QFile::copy(media("libjpeg-turbo/testorig.jpg"), folder + u"/a.jpg"_s));
    // Per filter, the files it shows: every picture, then each kind's own.
    const QList<QStringList> listed{names.first(9), {u"a.jpg"_s}, {u"b.jpeg"_s}, {u"c.bmp"_s},
                                    {u"e.emf"_s},   {u"f.wmf"_s}, {u"g.png"_s},  {},
                                    {},             {},           {},            {u"h.tif"_s, u"i.tiff"_s}};

    testing::FakeDesktop fake;
    QWidget window;
    run::RecordingPlan job;
    PicturesPage page(&window, fake, job);
    // The button is expected to send exactly one file request to the fake desktop. That request,
    // pointed at the photo, is then handed to the real QtDesktop.
    page.Button1Click();
    QCOMPARE(fake.fileRequests.size(), 1);
    FileDialogRequest request = fake.fileRequests.first();
    request.fileName = folder + u"/a.jpg"_s;

    QStringList shownFilters;
    QList<QStringList> shownFiles;
    QString previewed;
    QString previewSize;
    // The lambda is queued on the event loop and expects the dialog opened by chooseFiles to be
    // the active modal widget when it runs. It ends by rejecting the dialog, so chooseFiles
    // returns.
    QTimer::singleShot(0, [&] {
      auto* const dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      // Qt's own child widgets are found by object name. If one is absent, the recorded lists stay
      // short and the later comparisons fail.
      if (const auto* const combo = dialog->findChild<QComboBox*>(u"fileTypeCombo"_s)) {
        for (int i = 0; i < combo->count(); ++i) shownFilters.append(combo->itemText(i));
      }
      auto* const view = dialog->findChild<QListView*>(u"listView"_s);
      for (int i = 0; view != nullptr && i < request.filters.size(); ++i) {
        dialog->selectNameFilter(request.filters[i]);
        QStringList files;
        (void)QTest::qWaitFor(
            [&] {
              files.clear();
              const QModelIndex root = view->rootIndex();
              for (int row = 0; row < view->model()->rowCount(root); ++row) {
                files.append(view->model()->index(row, 0, root).data().toString());
              }
              files.sort();
              return files == listed[i];
            },
            5000);
        shownFiles.append(files);
      }
      // The user puts the cursor on the photo.
      const auto* const preview = dialog->findChild<PicturePreview*>();
      if (view != nullptr && preview != nullptr) {
        // The test goes back to the all-pictures filter and waits for its nine rows before putting
        // the cursor on a.jpg, since selecting a filter refills the view.
        dialog->selectNameFilter(request.filters[0]);
        const QModelIndex root = view->rootIndex();
        (void)QTest::qWaitFor([&] { return view->model()->rowCount(root) == listed[0].size(); },
                              5000);
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
          const QModelIndex index = view->model()->index(row, 0, root);
          if (index.data().toString() == u"a.jpg"_s) view->setCurrentIndex(index);
        }
        (void)QTest::qWaitFor([&] { return preview->showsPicture(); }, 5000);
        previewed = preview->file();
        previewSize = preview->sizeText();
      }
      dialog->reject();
    });
    QtDesktop desktop;
    QVERIFY(desktop.chooseFiles(&window, request).isEmpty());
    // The pane's filters are listed in request order. Some show only a pattern or only a
    // description, exactly as the request spells them.
    QCOMPARE(shownFilters,
             (QStringList{u"Все(*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.heic;*.heif;*.hif;*.avif;*.webp;*.gif;*.tif;*.tiff)"_s,
                          u"JPEG(*.jpg)"_s, u"JPEG Image File (*.jpeg)"_s, u"Bitmap (*.bmp)"_s, u"*.emf"_s, u"*.wmf"_s,
                          u"PNG"_s, u"HEIC/HEIF"_s, u"AVIF"_s, u"WebP"_s, u"GIF"_s, u"TIFF"_s}));
    QCOMPARE(shownFiles, listed);
    QCOMPARE(previewed, folder + u"/a.jpg"_s);
    // 227 x 149 is the photo's own size, so the pane in the dialog loaded the real file, not the
    // one-byte placeholder.
    QCOMPARE(previewSize, u"227 x 149"_s);
  }
};

QTEST_MAIN(PicturePreviewTest)
#include "tst_picture_preview.moc"

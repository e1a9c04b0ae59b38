// The picture list page: adding through the dialog and by dropping, deleting, clearing,
// moving the focus entry, the Delete key, the locked state, and the natural order of names.
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <algorithm>

#include "job/desktop/messages.h"
#include "job/pages/natural_order.h"
#include <QLabel>

#include "job/pages/duration_text.h"
#include "job/pages/pictures_page.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;

using Rows = QList<int>;

namespace {

// The exact texts the page must ask with before deleting and before clearing; questions() compares
// against them, so a change to the page's wording has to be made here too.
const QString kDeleteQuestion = u"Вы уверены, что хотите удалить выделенные элементы?"_s;
const QString kClearQuestion = u"Вы уверены, что хотите очистить список?"_s;

// Entry texts "/p/0.jpg" ... for a list of count entries.
QStringList numbered(int count) {
  QStringList paths;
  for (int i = 0; i < count; ++i) paths.append(u"/p/%1.jpg"_s.arg(i));
  return paths;
}

// Returns the paths at the given rows in the order the rows are listed, so {0, 2, 5} describes
// what is left after a delete and {0, 2, 1} describes a reordering; each row must lie inside
// paths.
QStringList pick(const QStringList& paths, const Rows& rows) {
  QStringList picked;
  for (const int row : rows) picked.append(paths[row]);
  return picked;
}

// A shown page on a plain window, with the fake desktop answering.
struct Fixture {
  // Members are built in declaration order, so the desktop, window and job already exist when
  // page's initializer hands them to the constructor.
  testing::FakeDesktop desktop;
  QWidget window;
  run::RecordingPlan job;
  // The window is the parent, so it owns and deletes the page; the fixture keeps only a plain
  // pointer to it.
  PicturesPage* page = new PicturesPage(&window, desktop, job);

  Fixture() {
    window.resize(800, 300);
    // Both are shown so the list has real item geometry and can receive the key events the tests
    // send.
    page->show();
    window.show();
  }

  QListWidget& list() const { return *page->ListBox1(); }

  void select(const Rows& rows) {
    // Adds to whatever is already selected rather than replacing it; every row must exist, since
    // item(row) is used without a check.
    for (const int row : rows) list().item(row)->setSelected(true);
  }

  Rows selectedRows() const {
    Rows rows;
    for (const QModelIndex& index : list().selectionModel()->selectedRows())
      rows.append(index.row());
    // The selection model may report rows in any order, so they are sorted to compare with an
    // ascending Rows list.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  QStringList questions() const {
    QStringList texts;
    for (const auto& message : desktop.messages) {
      // Only questions with this caption count; errors and any other recorded messages are left
      // out, so a test can expect exactly one question.
      if (message.kind == MessageKind::Question && message.caption == u"Moravel"_s)
        texts.append(message.text);
    }
    return texts;
  }

  // Sends a drag over the list and, when it is taken, the drop; returns whether it was taken.
  bool drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // Item views take drag and drop on their viewport, so the events go there rather than to the
    // list widget itself.
    QWidget* const target = list().viewport();
    const QPoint at(10, 10);
    // Both copy and move are offered; the page has to pick copy for the drag to count as taken.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Taken as a copy only: the files stay where they are.
    if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction) return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // This reports whether the page accepted the drop itself, which is separate from accepting the
    // enter event above.
    return drop.isAccepted();
  }
};

}  // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that its namesake then
// runs once per row.
class PicturesPageTest : public QObject {
  Q_OBJECT
 private slots:
  // Under the list: the number of pictures and the video's length, pictures x frame time,
  // following every change of the list and, on show, of the frame time.
  void summary_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("frameMs");
    QTest::addColumn<QString>("text");
    // 8 x 1000 ms gives 0:08; 3 x 2500 ms is 7500 ms, shown as 0:07.5; 1 x 59960 ms rounds to
    // 1:00; 1000 x 3723 ms is 3723 s, shown as 1:02:03; a frame time of 0 shows the count alone.
    QTest::newRow("empty") << 0 << 1000 << u"Картинок: 0, длина видео: 0:00"_s;
    QTest::newRow("seconds") << 8 << 1000 << u"Картинок: 8, длина видео: 0:08"_s;
    QTest::newRow("tenths") << 3 << 2500 << u"Картинок: 3, длина видео: 0:07.5"_s;
    QTest::newRow("rounds up to a minute") << 1 << 59960 << u"Картинок: 1, длина видео: 1:00"_s;
    QTest::newRow("hours") << 1000 << 3723 << u"Картинок: 1000, длина видео: 1:02:03"_s;
    QTest::newRow("no frame time") << 2 << 0 << u"Картинок: 2"_s;
  }
  void summary() {
    QFETCH(int, count);
    QFETCH(int, frameMs);
    QFETCH(QString, text);
    Fixture f;
    // One extra entry is set and then removed, so the summary is checked after a change of the
    // list rather than after setPictures, with count entries left.
    f.page->setPictures(numbered(count + 1));
    f.job.job.frameTimeMs = frameMs;
    delete f.list().takeItem(0);  // a change of the list
    QCOMPARE(f.page->summary()->text(), text);
    // Changing the frame time alone does not touch the list; hiding and showing the page makes it
    // read the time again, now 1000 ms per picture, also in the row that had 0.
    f.job.job.frameTimeMs = 1000;
    f.page->hide();
    f.page->show();
    QCOMPARE(f.page->summary()->text(), u"Картинок: %1, длина видео: %2"_s.arg(count).arg(durationText(count * 1000)));
  }

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("accessible");
    // Each row gives an object name, the control's exact geometry inside the page, and its
    // accessible name; push buttons must also show that name as their text, while the arrow tool
    // buttons carry an icon and no text.
    QTest::newRow("list") << u"ListBox1"_s << QRect(8, 22, 449, 168) << u"Список картинок"_s;
    QTest::newRow("summary") << u"PicturesSummary"_s << QRect(8, 192, 449, 17) << u"Картинок и длина видео"_s;
    QTest::newRow("up") << u"SpeedButton8"_s << QRect(467, 72, 25, 33) << u"Вверх"_s;
    QTest::newRow("down") << u"SpeedButton9"_s << QRect(467, 112, 25, 33) << u"Вниз"_s;
    QTest::newRow("add") << u"Button1"_s << QRect(72, 216, 137, 25) << u"Добавить картинки"_s;
    QTest::newRow("delete") << u"Button10"_s << QRect(216, 216, 137, 25) << u"Удалить выбранные"_s;
    QTest::newRow("clear") << u"Button4"_s << QRect(360, 216, 137, 25) << u"Очистить список"_s;
  }
  void controls() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, accessible);
    Fixture f;
    QCOMPARE(f.page->objectName(), u"GroupBox3"_s);
    QCOMPARE(f.page->title(), u"Выбор и добавление картинок"_s);
    auto* const control = f.page->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->accessibleName(), accessible);
    // qobject_cast gives null for other kinds, so each check applies only to controls of its own
    // type; the list and the summary label skip both.
    if (auto* const button = qobject_cast<QPushButton*>(control))
      QCOMPARE(button->text(), accessible);
    if (auto* const arrow = qobject_cast<QToolButton*>(control)) {
      QVERIFY(arrow->text().isEmpty());
      QVERIFY(!arrow->icon().pixmap(16, 16).isNull());
    }
  }

  void listShowsEntriesAsGiven() {
    Fixture f;
    // Extended selection lets several entries be chosen at once, which the delete and move tests
    // depend on.
    QCOMPARE(f.list().selectionMode(), QAbstractItemView::ExtendedSelection);
    // setPictures keeps the given order and any duplicates, and a second call replaces the list
    // instead of appending to it.
    f.page->setPictures({u"/b/2.jpg"_s, u"/a/1.jpg"_s, u"/b/2.jpg"_s});
    QCOMPARE(f.page->pictures(), (QStringList{u"/b/2.jpg"_s, u"/a/1.jpg"_s, u"/b/2.jpg"_s}));
    QCOMPARE(f.page->pictureCount(), 3);
    QCOMPARE(f.list().visualItemRect(f.list().item(1)).height(), 26);  // a thumbnail and a line
    f.page->setPictures({u"/c.bmp"_s});
    QCOMPARE(f.page->pictures(), QStringList{u"/c.bmp"_s});
  }

  void addThroughDialog_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("after");
    // The chosen files are put in natural order (Photo1, photo2, photo10) and appended after the
    // existing entries; a path already listed is added again, and no extension or existence check
    // is made.
    QTest::newRow("three to an empty list, natural order")
        << QStringList() << QStringList{u"/f/photo10.jpg"_s, u"/f/photo2.jpg"_s, u"/f/Photo1.bmp"_s}
        << QStringList{u"/f/Photo1.bmp"_s, u"/f/photo2.jpg"_s, u"/f/photo10.jpg"_s};
    QTest::newRow("appended after five") << numbered(5) << QStringList{u"/q/b.wmf"_s, u"/q/a.emf"_s}
                                         << numbered(5) + QStringList{u"/q/a.emf"_s, u"/q/b.wmf"_s};
    QTest::newRow("same path again gives a second entry")
        << QStringList{u"/p/x.jpg"_s} << QStringList{u"/p/x.jpg"_s}
        << QStringList{u"/p/x.jpg"_s, u"/p/x.jpg"_s};
    QTest::newRow("no checks of kind or existence")
        << QStringList() << QStringList{u"/nowhere/notes.txt"_s}
        << QStringList{u"/nowhere/notes.txt"_s};
  }
  void addThroughDialog() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, after);
    Fixture f;
    f.page->setPictures(before);
    // The fake desktop hands these paths back as the result of the next file dialog.
    f.desktop.chosenFiles.append(chosen);
    f.page->Button1()->click();
    QCOMPARE(f.page->pictures(), after);
    // After an add the focus entry is 0 whatever it was before, nothing becomes selected, and no
    // message is shown.
    QCOMPARE(f.page->focusEntry(), 0);
    QCOMPARE(f.selectedRows(), Rows());
    QVERIFY(f.desktop.messages.isEmpty());
  }

  void addingLeavesTheSelectionAlone() {
    Fixture f;
    f.page->setPictures(numbered(4));
    f.select({2, 3});
    // Focus 3 with rows 2 and 3 selected: the add below moves the focus to 0 but keeps both rows
    // selected.
    f.page->setFocusEntry(3);
    f.desktop.chosenFiles.append({u"/n/new.jpg"_s});
    f.page->Button1Click();
    QCOMPARE(f.page->focusEntry(), 0);
    QCOMPARE(f.selectedRows(), (Rows{2, 3}));
  }

  void cancelledDialogChangesNothing() {
    Fixture f;
    f.page->setPictures(numbered(3));
    f.select({1});
    f.page->setFocusEntry(2);
    f.page->Button1()->click();  // no chosen files scripted: cancelled
    // The dialog was still requested once; the list, focus 2 and the selection of row 1 are all
    // unchanged.
    QCOMPARE(f.desktop.fileRequests.size(), 1);
    QCOMPARE(f.page->pictures(), numbered(3));
    QCOMPARE(f.page->focusEntry(), 2);
    QCOMPARE(f.selectedRows(), Rows{1});
  }

  void dialogRequest() {
    Fixture f;
    f.page->Button1Click();
    QCOMPARE(f.desktop.fileRequests.size(), 1);
    const FileDialogRequest& request = f.desktop.fileRequests.first();
    // The request asks for several existing files with a picture preview; the filters are compared
    // in full, the first combining every extension and the rest one per format.
    QCOMPARE(request.mode, FileDialogRequest::Mode::OpenMany);
    QVERIFY(request.picturePreview);
    QVERIFY(request.mustExist);
    QCOMPARE(
        request.filters,
        (QStringList{
            u"Все(*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.heic;*.heif;*.hif;*.avif;*.webp;*.gif;*.tif;*.tiff) "
            u"(*.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png *.heic *.heif *.hif *.avif *.webp *.gif *.tif *.tiff)"_s,
            u"JPEG(*.jpg) (*.jpg)"_s, u"JPEG Image File (*.jpeg) (*.jpeg)"_s,
            u"Bitmap (*.bmp) (*.bmp)"_s, u"*.emf (*.emf)"_s, u"*.wmf (*.wmf)"_s, u"PNG (*.png)"_s,
            u"HEIC/HEIF (*.heic *.heif *.hif)"_s, u"AVIF (*.avif)"_s, u"WebP (*.webp)"_s, u"GIF (*.gif)"_s,
            u"TIFF (*.tif *.tiff)"_s}));
  }

  void emptyListAsksNothing_data() {
    QTest::addColumn<bool>("clear");
    QTest::newRow("delete") << false;
    QTest::newRow("clear") << true;
  }
  void emptyListAsksNothing() {
    QFETCH(bool, clear);
    Fixture f;
    (clear ? f.page->Button4() : f.page->Button10())->click();
    // Either button on an empty list asks nothing and leaves the list empty.
    QVERIFY(f.desktop.messages.isEmpty());
    QCOMPARE(f.page->pictureCount(), 0);
  }

  void deleteSelected_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<Rows>("selected");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<Rows>("left");
    QTest::addColumn<int>("focus");
    // Rows give the entry count, selected rows, the answer, the original rows left and the
    // expected focus. The question is asked even with nothing selected; after yes the focus is 0
    // while entries remain and -1 when none do, and after no it stays on the last entry (5 of
    // six).
    QTest::newRow("none selected, yes")
        << 4 << Rows() << MessageAnswer::Yes << Rows{0, 1, 2, 3} << 0;
    QTest::newRow("1, 3, 4 of six")
        << 6 << Rows{1, 3, 4} << MessageAnswer::Yes << Rows{0, 2, 5} << 0;
    QTest::newRow("runs at both ends")
        << 7 << Rows{0, 1, 5, 6} << MessageAnswer::Yes << Rows{2, 3, 4} << 0;
    QTest::newRow("no keeps everything")
        << 6 << Rows{1, 3, 4} << MessageAnswer::No << Rows{0, 1, 2, 3, 4, 5} << 5;
    QTest::newRow("all") << 3 << Rows{0, 1, 2} << MessageAnswer::Yes << Rows() << -1;
  }
  void deleteSelected() {
    QFETCH(int, count);
    QFETCH(Rows, selected);
    QFETCH(MessageAnswer, answer);
    QFETCH(Rows, left);
    QFETCH(int, focus);
    Fixture f;
    const QStringList paths = numbered(count);
    f.page->setPictures(paths);
    f.select(selected);
    // The focus is put on the last entry first, so each row shows where it ends up.
    f.page->setFocusEntry(count - 1);
    f.desktop.answers.append(answer);
    f.page->Button10()->click();
    QCOMPARE(f.questions(), QStringList{kDeleteQuestion});
    QCOMPARE(f.page->pictures(), pick(paths, left));
    QCOMPARE(f.page->focusEntry(), focus);
    // A yes leaves nothing selected; a no keeps the selection exactly as it was.
    QCOMPARE(f.selectedRows(), answer == MessageAnswer::Yes ? Rows() : selected);
  }

  void deleteScatteredEntriesOfALongList() {
    Fixture f;
    // 10000 entries with two of every three selected leaves rows 0, 3, 6 ... 9999, which is 3334
    // entries.
    const QStringList paths = numbered(10000);
    f.page->setPictures(paths);
    QItemSelection every;
    Rows left;
    for (int row = 0; row < paths.size(); ++row) {
      if (row % 3 == 0) {
        left.append(row);
      } else {
        // The rows are gathered into one QItemSelection and applied with a single select call
        // rather than row by row.
        every.select(f.list().model()->index(row, 0), f.list().model()->index(row, 0));
      }
    }
    f.list().selectionModel()->select(every, QItemSelectionModel::Select);
    // No answer is scripted here, yet the deletion is expected to go through.
    f.page->Button10Click();
    QCOMPARE(f.page->pictures(), pick(paths, left));
  }

  void clearList_data() {
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<int>("left");
    // A yes empties the three-entry list; a no leaves all three.
    QTest::newRow("yes") << MessageAnswer::Yes << 0;
    QTest::newRow("no") << MessageAnswer::No << 3;
  }
  void clearList() {
    QFETCH(MessageAnswer, answer);
    QFETCH(int, left);
    Fixture f;
    f.page->setPictures(numbered(3));
    f.desktop.answers.append(answer);
    f.page->Button4()->click();
    QCOMPARE(f.questions(), QStringList{kClearQuestion});
    QCOMPARE(f.page->pictureCount(), left);
  }

  void move_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<Rows>("selected");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("clicks");  // 'u' up, 'd' down
    QTest::addColumn<Rows>("order");      // original positions in their new order
    QTest::addColumn<int>("newFocus");
    QTest::addColumn<Rows>("newSelected");
    // Only the focus entry moves, swapping with its neighbour, and the focus follows it while
    // every entry keeps its own selection state; a move off either end, or any click with no focus
    // entry, changes nothing.
    QTest::newRow("up at the top") << 3 << Rows{0} << 0 << u"u"_s << Rows{0, 1, 2} << 0 << Rows{0};
    QTest::newRow("down at the bottom")
        << 3 << Rows() << 2 << u"d"_s << Rows{0, 1, 2} << 2 << Rows();
    QTest::newRow("no focus entry")
        << 3 << Rows() << -1 << u"ud"_s << Rows{0, 1, 2} << -1 << Rows();
    // Entry 4, selected and focused, swaps with entry 3: order 0,1,2,4,3,5, focus 3, and the
    // selected entries 2 and 4 now sit at rows 2 and 3.
    QTest::newRow("selected focus up past an unselected one")
        << 6 << Rows{2, 4} << 4 << u"u"_s << Rows{0, 1, 2, 4, 3, 5} << 3 << Rows{2, 3};
    // Entry 2, unselected and focused, swaps with entry 3: order 0,1,3,2,4, focus 3, and the
    // selected entry 3 now sits at row 2, giving {1, 2}.
    QTest::newRow("unselected focus down past a selected one")
        << 5 << Rows{1, 3} << 2 << u"d"_s << Rows{0, 1, 3, 2, 4} << 3 << Rows{1, 2};
    // Three downs carry entry 1 from row 1 to the end: 0,2,3,4,1 with focus 4, while entry 0 stays
    // selected at row 0.
    QTest::newRow("repeated clicks move the same entry")
        << 5 << Rows{0} << 1 << u"ddd"_s << Rows{0, 2, 3, 4, 1} << 4 << Rows{0};
    // Up, down, down, up takes entry 1 through rows 0, 1, 2 and back to 1, restoring the first
    // order.
    QTest::newRow("there and back")
        << 4 << Rows{1} << 1 << u"uddu"_s << Rows{0, 1, 2, 3} << 1 << Rows{1};
  }
  void move() {
    QFETCH(int, count);
    QFETCH(Rows, selected);
    QFETCH(int, focus);
    QFETCH(QString, clicks);
    QFETCH(Rows, order);
    QFETCH(int, newFocus);
    QFETCH(Rows, newSelected);
    Fixture f;
    const QStringList paths = numbered(count);
    f.page->setPictures(paths);
    f.select(selected);
    f.page->setFocusEntry(focus);
    // 'u' clicks the up arrow and any other character the down arrow.
    for (const QChar click : clicks)
      (click == u'u' ? f.page->SpeedButton8() : f.page->SpeedButton9())->click();
    QCOMPARE(f.page->pictures(), pick(paths, order));
    QCOMPARE(f.page->focusEntry(), newFocus);
    QCOMPARE(f.selectedRows(), newSelected);
    // Moving never asks or reports anything.
    QVERIFY(f.desktop.messages.isEmpty());
  }

  void naturalCompare_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // Digit runs compare by value, even past 64 bits; case is ignored except as a last tie-break
    // with upper case first; leading zeros keep a run's value, so "img007b" follows "img7a"
    // because b follows a, and only when all else is equal does the run with zeros come first. A
    // prefix comes before the longer string.
    QTest::newRow("digit runs by value") << u"photo2"_s << u"photo10"_s << -1;
    QTest::newRow("runs beyond 64 bits")
        << u"x99999999999999999999999"_s << u"x100000000000000000000000"_s << -1;
    QTest::newRow("letter case ignored") << u"apple"_s << u"Banana"_s << -1;
    QTest::newRow("case alone decides last") << u"Photo"_s << u"photo"_s << -1;
    QTest::newRow("leading zeros equal in value") << u"img007b"_s << u"img7a"_s << 1;
    QTest::newRow("leading zeros alone decide last") << u"img01"_s << u"img1"_s << -1;
    QTest::newRow("prefix first") << u"photo"_s << u"photo1"_s << -1;
    QTest::newRow("name before its numbered copy") << u"photo.jpg"_s << u"photo1.jpg"_s << -1;
    QTest::newRow("several runs") << u"a1b20"_s << u"a1b3"_s << 1;
    QTest::newRow("Cyrillic case") << u"фото"_s << u"ФОТО2"_s << -1;
    QTest::newRow("equal") << u"same"_s << u"same"_s << 0;
  }
  void naturalCompare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(moravel::naturalCompare(a, b), order);
    // Swapping the arguments must give exactly the negated result, so each row checks both
    // directions.
    QCOMPARE(moravel::naturalCompare(b, a), -order);
  }

  void sortedByFileName_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("sorted");
    // Paths are ordered by file name alone in natural order; among equal names the folders decide
    // in the same natural order (B1, b9, b10), and a repeated path stays twice.
    QTest::newRow("names, not folders")
        << QStringList{u"/a/photo10.jpg"_s, u"/z/photo2.jpg"_s, u"/m/Photo1.jpg"_s}
        << QStringList{u"/m/Photo1.jpg"_s, u"/z/photo2.jpg"_s, u"/a/photo10.jpg"_s};
    QTest::newRow("equal names in different folders")
        << QStringList{u"/b10/x.jpg"_s, u"/b9/x.jpg"_s, u"/B1/x.jpg"_s}
        << QStringList{u"/B1/x.jpg"_s, u"/b9/x.jpg"_s, u"/b10/x.jpg"_s};
    QTest::newRow("the same path twice") << QStringList{u"/q.jpg"_s, u"/p.jpg"_s, u"/q.jpg"_s}
                                         << QStringList{u"/p.jpg"_s, u"/q.jpg"_s, u"/q.jpg"_s};
  }
  void sortedByFileName() {
    QFETCH(QStringList, paths);
    QFETCH(QStringList, sorted);
    QCOMPARE(moravel::sortedByFileName(paths), sorted);
  }

  void drop_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("added");
    // Local files are appended in the order given, without sorting; other URLs are skipped;
    // extensions are checked regardless of case, so plan.EMF is taken while notes.txt and
    // layers.psd are not; a drop that adds nothing is refused.
    QTest::newRow("local files in the order given")
        << QList<QUrl>{QUrl::fromLocalFile(u"/d/photo10.jpg"_s),
                       QUrl::fromLocalFile(u"/d/photo2.jpg"_s)}
        << true << QStringList{u"/d/photo10.jpg"_s, u"/d/photo2.jpg"_s};
    QTest::newRow("other addresses ignored")
        << QList<QUrl>{QUrl(u"https://example.com/a.jpg"_s), QUrl::fromLocalFile(u"/d/b.bmp"_s)}
        << true << QStringList{u"/d/b.bmp"_s};
    QTest::newRow("nothing local")
        << QList<QUrl>{QUrl(u"https://example.com/a.jpg"_s)} << false << QStringList();
    QTest::newRow("files of other kinds left out")
        << QList<QUrl>{QUrl::fromLocalFile(u"/d/notes.txt"_s), QUrl::fromLocalFile(u"/d/plan.EMF"_s),
                       QUrl::fromLocalFile(u"/d/photo.png"_s), QUrl::fromLocalFile(u"/d/layers.psd"_s)}
        << true << QStringList{u"/d/plan.EMF"_s, u"/d/photo.png"_s};
    QTest::newRow("no picture among them")
        << QList<QUrl>{QUrl::fromLocalFile(u"/d/notes.txt"_s)} << false << QStringList();
  }
  void drop() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, taken);
    QFETCH(QStringList, added);
    Fixture f;
    f.page->setPictures(numbered(2));
    // Row 1 is selected first so the checks below show that a drop leaves the selection alone.
    f.select({1});
    QCOMPARE(f.drop(urls), taken);
    QCOMPARE(f.page->pictures(), numbered(2) + added);
    // A taken drop sets the focus entry to 0; a refused one leaves it at -1.
    QCOMPARE(f.page->focusEntry(), taken ? 0 : -1);
    QCOMPARE(f.selectedRows(), Rows{1});
  }

  void deleteKey_data() {
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<Rows>("left");
    QTest::newRow("yes") << MessageAnswer::Yes << Rows{0, 2};
    QTest::newRow("no") << MessageAnswer::No << Rows{0, 1, 2};
  }
  void deleteKey() {
    QFETCH(MessageAnswer, answer);
    QFETCH(Rows, left);
    Fixture f;
    const QStringList paths = numbered(3);
    f.page->setPictures(paths);
    f.select({1});
    f.desktop.answers.append(answer);
    // The Delete key on the list asks the same question as the delete button and removes the
    // selected row 1 only on yes.
    QTest::keyClick(&f.list(), Qt::Key_Delete);
    QCOMPARE(f.questions(), QStringList{kDeleteQuestion});
    QCOMPARE(f.page->pictures(), pick(paths, left));
  }

  void lockedCommands() {
    Fixture f;
    const QList<QAbstractButton*> commands{f.page->Button1(), f.page->Button10(), f.page->Button4(),
                                           f.page->SpeedButton8(), f.page->SpeedButton9()};
    f.page->setPictures(numbered(3));
    f.select({1});
    f.page->setFocusEntry(1);
    // Locking disables the five command buttons but not the list, which stays browsable.
    f.page->setCommandsLocked(true);
    for (QAbstractButton* command : commands)
      QVERIFY2(!command->isEnabled(), qPrintable(command->objectName()));
    QVERIFY(f.list().isEnabled());
    // While locked, the Delete key and a drop are both ignored without any question, and the list
    // stays as it was.
    QTest::keyClick(&f.list(), Qt::Key_Delete);
    QVERIFY(!f.drop({QUrl::fromLocalFile(u"/d/a.jpg"_s)}));
    QVERIFY(f.desktop.messages.isEmpty());
    QCOMPARE(f.page->pictures(), numbered(3));
    QTest::keyClick(&f.list(), Qt::Key_Down);  // still browsable
    // Down moves the focus entry from 1 to 2, so focusEntry follows the list's current row even
    // when locked.
    QCOMPARE(f.page->focusEntry(), 2);

    f.page->setCommandsLocked(false);
    for (QAbstractButton* command : commands)
      QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));
    // Once unlocked, a drop is taken again and appends a fourth entry.
    QVERIFY(f.drop({QUrl::fromLocalFile(u"/d/a.jpg"_s)}));
    QCOMPARE(f.page->pictureCount(), 4);
  }
};

QTEST_MAIN(PicturesPageTest)
#include "tst_pictures_page.moc"

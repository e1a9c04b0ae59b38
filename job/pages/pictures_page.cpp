#include "job/pages/pictures_page.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <utility>
#include <vector>

#include "engine/picture/picture_kinds.h"
#include "job/desktop/messages.h"
#include "job/pages/duration_text.h"
#include "job/pages/natural_order.h"
#include "job/pages/thumbnail_cache.h"

namespace moravel {

namespace {

// Room for a thumbnail and a line of text, with a pixel above and below.
constexpr int kEntryHeight = ThumbnailCache::kBox.height() + 2;
constexpr int kTextGap = 6;  // between the thumbnail and the file name

// Every entry one fixed height: the picture's thumbnail (once made), the file name, then its
// folder in a quieter colour, cut off at the right when the list is too narrow; the whole
// path is in a tool tip.
class EntryDelegate final : public QStyledItemDelegate {
 public:
  EntryDelegate(ThumbnailCache& thumbnails, QObject* parent) : QStyledItemDelegate(parent), thumbnails_(thumbnails) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {1, kEntryHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QString path = item.text;
    item.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view != nullptr ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);

    const QRect box(item.rect.left() + 2, item.rect.top() + 1, ThumbnailCache::kBox.width(),
                    ThumbnailCache::kBox.height());
    const QImage thumbnail = thumbnails_.thumbnail(path);
    if (!thumbnail.isNull()) {
      QRect place(QPoint(), thumbnail.size());
      place.moveCenter(box.center());
      painter->drawImage(place, thumbnail);
    }

    const QFileInfo file(path);
    const QString name = file.fileName();
    const QString folder = QDir::toNativeSeparators(file.path());
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    const QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    QRect text = item.rect.adjusted(box.width() + 2 + kTextGap, 0, -2, 0);
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics metrics(item.font);
    const QString shownName = metrics.elidedText(name, Qt::ElideMiddle, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    text.setLeft(text.left() + metrics.horizontalAdvance(shownName) + kTextGap);
    if (text.width() > 0) {
      QColor quiet = painter->pen().color();
      quiet.setAlphaF(0.6);
      painter->setPen(quiet);
      painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(folder, Qt::ElideRight, text.width()));
    }
    painter->restore();
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
    return true;
  }

 private:
  ThumbnailCache& thumbnails_;
};

// A 16x16 arrow glyph in the given colour, pointing up or down.
QPixmap arrowPixmap(bool up, const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(8, 1);  // tip
  arrow.lineTo(15, 8);
  arrow.lineTo(10.5, 8);
  arrow.lineTo(10.5, 15);
  arrow.lineTo(5.5, 15);
  arrow.lineTo(5.5, 8);
  arrow.lineTo(1, 8);
  arrow.closeSubpath();
  if (!up) painter.setTransform(QTransform(1, 0, 0, -1, 0, 16));  // mirrored top to bottom
  painter.fillPath(arrow, colour);
  return pixmap;
}

// The move buttons' glyph; greyed out while the buttons are disabled (Qt's own greying
// leaves a black glyph black).
QIcon arrowIcon(bool up) {
  QIcon icon(arrowPixmap(up, QColor(0, 0, 0)));
  icon.addPixmap(arrowPixmap(up, QColor(160, 160, 160)), QIcon::Disabled);
  return icon;
}

QToolButton* arrowButton(QWidget* parent, const QString& name, const QString& accessible, bool up,
                         const QRect& place) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAccessibleName(accessible);
  button->setIcon(arrowIcon(up));
  button->setIconSize(QSize(16, 16));
  button->setGeometry(place);
  return button;
}

QPushButton* pushButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAccessibleName(caption);
  button->setGeometry(place);
  return button;
}

// The picture dialog's filters, from the table of picture kinds: all kinds first, then each
// kind that has an entry of its own.
QStringList pictureFilters() {
  QStringList patterns;
  for (const PictureKind& kind : pictureKinds()) patterns.append(u'*' + QString::fromLatin1(kind.extension));
  // Qt takes the last bracketed group as the space-separated pattern list, so the patterns
  // follow each description in a group of their own; the dialog hides that group again.
  QStringList filters;
  filters.append(QCoreApplication::translate("moravel::PicturesPage", "Все(%1)").arg(patterns.join(u';')) +
                 QStringLiteral(" (") + patterns.join(u' ') + u')');
  // A kind's entry covers its own extension and those of the rows after it of the same kind
  // that have no entry of their own (".tif" and ".tiff").
  const std::span<const PictureKind> kinds = pictureKinds();
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i].dialogFilter == nullptr) continue;
    QStringList own = {u'*' + QString::fromLatin1(kinds[i].extension)};
    for (std::size_t j = i + 1; j < kinds.size() && kinds[j].dialogFilter == nullptr &&
                                std::string(kinds[j].name) == kinds[i].name;
         ++j) {
      own.append(u'*' + QString::fromLatin1(kinds[j].extension));
    }
    filters.append(QString::fromLatin1(kinds[i].dialogFilter) + QStringLiteral(" (") + own.join(u' ') + u')');
  }
  return filters;
}

// The local picture files among dropped URLs, in the order given; other files are left out.
QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && pictureKindOf(url.toLocalFile().toStdString()) != nullptr) {
      files.append(url.toLocalFile());
    }
  }
  return files;
}

}  // namespace

PicturesPage::PicturesPage(QWidget* parent, Desktop& desktop, run::RecordingPlan& job)
    : JobPage(QStringLiteral("GroupBox3"), tr("Выбор и добавление картинок"), desktop,
              parent),
      job_(job),
      ListBox1_(new QListWidget(this)),
      SpeedButton8_(arrowButton(this, QStringLiteral("SpeedButton8"), tr("Вверх"), true,
                                QRect(467, 72, 25, 33))),
      SpeedButton9_(arrowButton(this, QStringLiteral("SpeedButton9"), tr("Вниз"), false,
                                QRect(467, 112, 25, 33))),
      Button1_(pushButton(this, QStringLiteral("Button1"), tr("Добавить картинки"),
                          QRect(72, 216, 137, 25))),
      Button10_(pushButton(this, QStringLiteral("Button10"), tr("Удалить выбранные"),
                           QRect(216, 216, 137, 25))),
      Button4_(pushButton(this, QStringLiteral("Button4"), tr("Очистить список"),
                          QRect(360, 216, 137, 25))),
      summary_(new QLabel(this)),
      thumbnails_(new ThumbnailCache(this)) {
  ListBox1_->setObjectName(QStringLiteral("ListBox1"));
  ListBox1_->setAccessibleName(tr("Список картинок"));
  ListBox1_->setGeometry(8, 22, 449, 168);
  // Under the list: how many pictures and how long the video lasts.
  summary_->setObjectName(QStringLiteral("PicturesSummary"));
  summary_->setGeometry(8, 192, 449, 17);
  summary_->setAccessibleName(tr("Картинок и длина видео"));
  ListBox1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox1_->setUniformItemSizes(true);  // lays out 10,000 entries without measuring each
  ListBox1_->setTextElideMode(Qt::ElideMiddle);
  ListBox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1_->setItemDelegate(new EntryDelegate(*thumbnails_, ListBox1_));
  // A thumbnail made shows at once; the list repaints only what is on screen.
  connect(thumbnails_, &ThumbnailCache::ready, ListBox1_->viewport(), qOverload<>(&QWidget::update));
  ListBox1_->setAcceptDrops(true);
  ListBox1_->viewport()->setAcceptDrops(true);
  ListBox1_->installEventFilter(this);
  ListBox1_->viewport()->installEventFilter(this);
  // A larger window gives the list the room; the arrows stay beside it, the buttons below its
  // right end.
  anchor(ListBox1_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  for (QWidget* arrow : {static_cast<QWidget*>(SpeedButton8_), static_cast<QWidget*>(SpeedButton9_)}) {
    anchor(arrow, Qt::RightEdge | Qt::TopEdge);
  }
  for (QWidget* button : {Button1_, Button10_, Button4_}) anchor(button, Qt::RightEdge | Qt::BottomEdge);
  anchor(summary_, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

  // However the list changes, the job follows.
  QAbstractItemModel* const model = ListBox1_->model();
  connect(model, &QAbstractItemModel::rowsInserted, this, &PicturesPage::takeIntoJob);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &PicturesPage::takeIntoJob);
  connect(model, &QAbstractItemModel::rowsMoved, this, &PicturesPage::takeIntoJob);
  connect(model, &QAbstractItemModel::modelReset, this, &PicturesPage::takeIntoJob);
  connect(model, &QAbstractItemModel::dataChanged, this, &PicturesPage::takeIntoJob);
  showJob();

  connect(Button1_, &QPushButton::clicked, this, [this] { handle([this] { Button1Click(); }); });
  connect(Button10_, &QPushButton::clicked, this, [this] { handle([this] { Button10Click(); }); });
  connect(Button4_, &QPushButton::clicked, this, [this] { handle([this] { Button4Click(); }); });
  connect(SpeedButton8_, &QToolButton::clicked, this,
          [this] { handle([this] { SpeedButton8Click(); }); });
  connect(SpeedButton9_, &QToolButton::clicked, this,
          [this] { handle([this] { SpeedButton9Click(); }); });
}

// The list's model goes with the page; its last signals must not reach a job that may be gone.
PicturesPage::~PicturesPage() { ListBox1_->model()->disconnect(this); }

void PicturesPage::Button1Click() {
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::OpenMany;
  request.filters = pictureFilters();
  request.mustExist = true;
  request.picturePreview = true;
  request.folderKind = QStringLiteral("pictures");
  const QStringList chosen = desktop().chooseFiles(window(), request);
  if (chosen.isEmpty()) return;
  // A dialog reports a choice of several files in no useful order; people expect theirs.
  appendPictures(sortedByFileName(chosen));
}

void PicturesPage::Button10Click() {
  if (ListBox1_->count() == 0) return;
  if (say(desktop(), window(), MessageKind::Question,
          tr("Вы уверены, что хотите удалить выделенные элементы?")) !=
      MessageAnswer::Yes) {
    return;
  }
  // Marks first, then whole runs of selected entries go at once, from the last run to the
  // first: a selection of thousands scattered entries costs one pass, not one per entry.
  std::vector<bool> selected(static_cast<std::size_t>(ListBox1_->count()), false);
  for (const QItemSelectionRange& range : ListBox1_->selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row)
      selected[static_cast<std::size_t>(row)] = true;
  }
  QAbstractItemModel* const model = ListBox1_->model();
  for (int end = ListBox1_->count(); end > 0;) {
    if (!selected[static_cast<std::size_t>(end - 1)]) {
      --end;
      continue;
    }
    int start = end - 1;
    while (start > 0 && selected[static_cast<std::size_t>(start - 1)]) --start;
    model->removeRows(start, end - start);
    end = start;
  }
  if (ListBox1_->count() > 0) setFocusEntry(0);
}

void PicturesPage::Button4Click() {
  if (ListBox1_->count() == 0) return;
  if (say(desktop(), window(), MessageKind::Question,
          tr("Вы уверены, что хотите очистить список?")) != MessageAnswer::Yes) {
    return;
  }
  ListBox1_->clear();
}

void PicturesPage::SpeedButton8Click() {
  const int c = focusEntry();
  if (c <= 0) return;
  moveEntry(c, c - 1);
}

void PicturesPage::SpeedButton9Click() {
  const int c = focusEntry();
  if (c < 0 || c + 1 >= ListBox1_->count()) return;
  moveEntry(c, c + 1);
}

void PicturesPage::moveEntry(int from, int to) {
  // A model move carries the selection along: the moved entry keeps its own mark and every
  // other entry keeps its mark.
  ListBox1_->model()->moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to);
  setFocusEntry(to);
}

QStringList PicturesPage::pictures() const {
  QStringList list;
  list.reserve(static_cast<qsizetype>(job_.job.pictures.size()));
  for (const std::string& picture : job_.job.pictures) list.append(QString::fromStdString(picture));
  return list;
}

int PicturesPage::pictureCount() const { return static_cast<int>(job_.job.pictures.size()); }

void PicturesPage::takeIntoJob() {
  std::vector<std::string>& pictures = job_.job.pictures;
  const int count = ListBox1_->count();
  pictures.clear();
  pictures.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) pictures.push_back(ListBox1_->item(i)->text().toStdString());
  showSummary();
}

void PicturesPage::showSummary() {
  const auto count = static_cast<std::int64_t>(job_.job.pictures.size());
  const std::int64_t frameMs = job_.job.frameTimeMs;
  summary_->setText(frameMs > 0 ? tr("Картинок: %1, длина видео: %2").arg(count).arg(durationText(count * frameMs))
                                : tr("Картинок: %1").arg(count));
}

void PicturesPage::showEvent(QShowEvent* event) {
  // The frame time is set on another page; the length follows it whenever this page shows.
  showSummary();
  JobPage::showEvent(event);
}

void PicturesPage::showJob() { setPictures(pictures()); }

void PicturesPage::setPictures(const QStringList& paths) {
  ListBox1_->clear();
  ListBox1_->addItems(paths);  // one insertion for the whole list
}

void PicturesPage::appendPictures(const QStringList& paths) {
  ListBox1_->addItems(paths);
  if (ListBox1_->count() > 0) setFocusEntry(0);
}

int PicturesPage::focusEntry() const {
  return ListBox1_->currentRow();
}

void PicturesPage::setFocusEntry(int position) {
  ListBox1_->setCurrentRow(position, QItemSelectionModel::NoUpdate);
}

void PicturesPage::setCommandsLocked(bool locked) {
  locked_ = locked;
  for (QWidget* command : {static_cast<QWidget*>(Button1_), static_cast<QWidget*>(Button10_),
                           static_cast<QWidget*>(Button4_), static_cast<QWidget*>(SpeedButton8_),
                           static_cast<QWidget*>(SpeedButton9_)}) {
    command->setEnabled(!locked);
  }
}

bool PicturesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox1_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    if (!locked_) handle([this] { Button10Click(); });
    return true;
  }
  if (watched == ListBox1_->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!locked_ && !droppedFiles(drag->mimeData()).isEmpty() &&
            (drag->possibleActions() & Qt::CopyAction)) {
          drag->setDropAction(Qt::CopyAction);  // the files stay where they are
          drag->accept();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::DragLeave:
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = droppedFiles(drop->mimeData());
        if (locked_ || files.isEmpty()) {
          drop->ignore();
          return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        handle([this, &files] { appendPictures(files); });
        return true;
      }
      default:
        break;
    }
  }
  return JobPage::eventFilter(watched, event);
}

}  // namespace moravel

#include "job/pages/settings_page.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <vector>

#include "engine/codecs/compressor.h"
#include "job/desktop/desktop.h"
#include "job/pages/compressor_options_dialog.h"
#include "job/pages/frame_time_box.h"
#include "job/run/setting_positions.h"

namespace moravel {

namespace {

// The depth list's texts carry their blanks: they line the digits up in the box.
const char16_t* const kDepthTexts[] = {u"  1 Bit ", u"  4 Bit  ", u"  8 Bit", u"24 Bit", u"32 Bit"};
const char* const kQualityTexts[] = {
    QT_TRANSLATE_NOOP("moravel::SettingsPage", "Самое высокое"), QT_TRANSLATE_NOOP("moravel::SettingsPage", "Очень высокое"),
    QT_TRANSLATE_NOOP("moravel::SettingsPage", "Высокое"), QT_TRANSLATE_NOOP("moravel::SettingsPage", "Среднее"),
    QT_TRANSLATE_NOOP("moravel::SettingsPage", "Низкое")};

template <class Control>
Control* placed(Control* control, const char* name, const QRect& place) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(place);
  return control;
}

QSpinBox* sizeBox(QWidget* page, const char* name, int maximum, int start, const QRect& place) {
  auto* box = placed(new QSpinBox(page), name, place);
  box->setRange(0, maximum);
  box->setValue(start);
  box->setSingleStep(1);
  box->setAccelerated(false);
  box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  return box;
}

QComboBox* listBox(QWidget* page, const char* name, const QRect& place) {
  auto* box = placed(new QComboBox(page), name, place);
  box->setEditable(false);
  box->setMaxVisibleItems(16);
  return box;
}

// What the compressor list shows for an entry: its code and name, the name alone for entry 0.
QString entryText(const run::CompressorChoice& choice) {
  if (choice.code.empty()) return QString::fromStdString(choice.name);
  return QString::fromStdString(choice.code + ' ' + choice.name);
}

void showPosition(QComboBox* box, int position) {
  // A number outside the list leaves no entry selected.
  box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

// A key that types a character (Backspace and Enter included); Tab still moves the focus.
bool typesCharacter(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) return false;
  return !key.text().isEmpty();
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent, Desktop& desktop, run::RecordingPlan& job)
    : JobPage(QStringLiteral("GroupBox5"), tr("Настройки видео"), desktop, parent),
      job_(job),
      SpinEdit1_(sizeBox(this, "SpinEdit1", 1024, 800, {8, 40, 89, 24})),
      SpinEdit2_(sizeBox(this, "SpinEdit2", 768, 600, {104, 40, 89, 24})),
      SpinEdit3_(placed(new FrameTimeBox(this), "SpinEdit3", {208, 40, 89, 24})),
      ComboBox1_(listBox(this, "ComboBox1", {320, 40, 81, 23})),
      ComboBox2_(listBox(this, "ComboBox2", {8, 91, 249, 23})),
      ComboBox3_(listBox(this, "ComboBox3", {272, 91, 129, 23})),
      Button3_(placed(new QPushButton(tr("Опции сжатия(настройка кодека)"), this), "Button3",
                      {168, 120, 233, 25})) {
  for (const char16_t* text : kDepthTexts) ComboBox1_->addItem(QString::fromUtf16(text));
  for (const char* text : kQualityTexts) ComboBox3_->addItem(tr(text));

  // Each box has its label above it; the label names the box for assistive tools too.
  const struct {
    const char* name;
    const char* text;
    QPoint at;
    QWidget* box;
  } labels[] = {
      {"Label4", QT_TR_NOOP("Ширина кадра"), {8, 16}, SpinEdit1_},
      {"Label5", QT_TR_NOOP("Высота кадра"), {104, 16}, SpinEdit2_},
      {"Label7", QT_TR_NOOP("Время кадра(сек)"), {208, 16}, SpinEdit3_},
      {"Label6", QT_TR_NOOP("Фомат пикселей"), {320, 16}, ComboBox1_},
      {"Label8", QT_TR_NOOP("Сжатие(кодек)"), {8, 72}, ComboBox2_},
      {"Label12", QT_TR_NOOP("Уровень сжатия"), {296, 72}, ComboBox3_},
  };
  for (const auto& each : labels) {
    auto* label = new QLabel(tr(each.text), this);
    label->setObjectName(QString::fromLatin1(each.name));
    label->move(each.at);
    label->resize(label->sizeHint().width(), 15);
    label->setBuddy(each.box);
    each.box->setAccessibleName(label->text());
    labels_.append(label);
  }
  Button3_->setAccessibleName(Button3_->text());
  showJob();

  for (QWidget* box : {static_cast<QWidget*>(SpinEdit1_), static_cast<QWidget*>(SpinEdit2_),
                       static_cast<QWidget*>(ComboBox1_), static_cast<QWidget*>(ComboBox2_),
                       static_cast<QWidget*>(ComboBox3_)}) {
    box->installEventFilter(this);
  }
  // activated is the user's choice only; setting a position from the program does not emit it.
  connect(ComboBox1_, &QComboBox::activated, this, [this] { handle([this] { ComboBox1Change(); }); });
  connect(ComboBox2_, &QComboBox::activated, this, [this] { handle([this] { ComboBox2Change(); }); });
  connect(ComboBox3_, &QComboBox::activated, this, [this] { handle([this] { ComboBox3Change(); }); });
  connect(Button3_, &QPushButton::clicked, this, [this] { handle([this] { Button3Click(); }); });

  // The frame size and time reach the job whoever changes them; a new size refills the list.
  connect(SpinEdit1_, &QSpinBox::valueChanged, this, [this](int value) {
    job_.job.width = value;
    handle([this] { RefreshCompressorList(); });
  });
  connect(SpinEdit2_, &QSpinBox::valueChanged, this, [this](int value) {
    job_.job.height = value;
    handle([this] { RefreshCompressorList(); });
  });
  connect(SpinEdit3_, &FrameTimeBox::textChanged, this, [this] { job_.job.frameTimeMs = SpinEdit3_->value(); });
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && typesCharacter(*static_cast<QKeyEvent*>(event))) {
    return true;  // the number boxes step with their buttons and arrows; the lists do not jump to letters
  }
  return JobPage::eventFilter(watched, event);
}

void SettingsPage::ComboBox1Change() {
  if (const auto depth = run::pixelFormatAt(ComboBox1_->currentIndex())) job_.pixelFormat = *depth;
  RefreshCompressorList();
}

void SettingsPage::ComboBox2Change() {
  job_.compressor = shownCompressorCode();
  job_.compressorPosition.reset();
}

void SettingsPage::ComboBox3Change() { job_.quality = shownQuality(); }

void SettingsPage::Button3Click() {
  const std::string code = shownCompressorCode();
  if (code.empty()) return;
  codecs::Compressor* compressor = codecs::CompressorTable::instance().find(code);
  if (compressor == nullptr || compressor->settings().items().empty()) return;
  // The dialog edits a copy; the compressor takes the choices once the user said OK.
  codecs::CompressorSettings edited = compressor->settings();
  CompressorOptionsDialog dialog(window(), QString::fromStdString(compressor->shortName()), edited);
  if (desktop().runModal(dialog) != QDialog::Accepted) return;
  dialog.applyTo(edited);
  compressor->settings().takeChoices(edited);
}

void SettingsPage::RefreshCompressorList() {
  compressors_ = run::compressorChoices(job_.job.width, job_.job.height, job_.pixelFormat);
  fillCompressorList(ComboBox2_->currentIndex());
}

void SettingsPage::fillCompressorList(int position) {
  ComboBox2_->clear();
  for (const run::CompressorChoice& choice : compressors_) ComboBox2_->addItem(entryText(choice));
  ComboBox2_->setCurrentIndex(position >= 0 && position < ComboBox2_->count() ? position : 0);
  // The entry now shown is what the next recording uses, even when it names another
  // compressor than before.
  ComboBox2Change();
}

void SettingsPage::showJob() {
  const QSignalBlocker width(SpinEdit1_);
  const QSignalBlocker height(SpinEdit2_);
  SpinEdit1_->setValue(job_.job.width);
  SpinEdit2_->setValue(job_.job.height);
  // A size beyond the boxes is recorded as the boxes show it.
  job_.job.width = SpinEdit1_->value();
  job_.job.height = SpinEdit2_->value();
  SpinEdit3_->setValue(job_.job.frameTimeMs);
  showPosition(ComboBox1_, run::depthPositionOf(job_.pixelFormat).value_or(-1));
  showPosition(ComboBox3_, run::qualityPositionOf(job_.quality).value_or(-1));
  compressors_ = run::compressorChoices(job_.job.width, job_.job.height, job_.pixelFormat);
  const int position = job_.compressor.empty() && job_.compressorPosition
                           ? *job_.compressorPosition
                           : run::compressorPositionOf(compressors_, job_.compressor).value_or(0);
  fillCompressorList(position);
}

std::int32_t SettingsPage::frameWidth() const { return SpinEdit1_->value(); }
std::int32_t SettingsPage::frameHeight() const { return SpinEdit2_->value(); }
std::int32_t SettingsPage::frameTime() const { return SpinEdit3_->value(); }

std::string SettingsPage::shownCompressorCode() const {
  return run::compressorCodeAt(compressors_, ComboBox2_->currentIndex());
}

std::int32_t SettingsPage::shownQuality() const { return run::qualityAt(ComboBox3_->currentIndex()); }

int SettingsPage::depthPosition() const { return ComboBox1_->currentIndex(); }
int SettingsPage::compressorPosition() const { return ComboBox2_->currentIndex(); }
int SettingsPage::qualityPosition() const { return ComboBox3_->currentIndex(); }

void SettingsPage::setCommandsLocked(bool locked) {
  for (QWidget* control : std::initializer_list<QWidget*>{SpinEdit1_, SpinEdit2_, SpinEdit3_, ComboBox1_,
                                                          ComboBox2_, ComboBox3_, Button3_}) {
    control->setEnabled(!locked);
  }
}

}  // namespace moravel

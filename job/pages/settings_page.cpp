/*
 * Builds the video-settings page and keeps its controls and the job's RecordingPlan in step. Each
 * control writes its value into the plan when the user changes it, and showJob writes the plan
 * back into the controls. The lists react only to activated, so positions set by the program are
 * not written back. The size boxes write on every value change and refill the compressor list
 * through RefreshCompressorList and fillCompressorList, which ends by storing the shown compressor
 * through ComboBox2Change. showFormatRules enables the depth list, the options button, the
 * transition time and the rate list from the container kind, the transition, animated() and
 * locked_; setCommandsLocked sets locked_ before calling it.
 */
#include "job/pages/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QSpinBox>
#include <iterator>
#include <vector>

#include "engine/codecs/compressor.h"
#include "engine/container/container_kind.h"
#include "job/desktop/desktop.h"
#include "job/pages/compressor_options_dialog.h"
#include "job/pages/frame_time_box.h"
#include "job/run/setting_positions.h"

namespace moravel {

namespace {

// The depth list's texts carry their blanks: they line the digits up in the box.
const char16_t* const kDepthTexts[] = {u"  1 Bit ", u"  4 Bit  ", u"  8 Bit", u"24 Bit", u"32 Bit"};
// QT_TRANSLATE_NOOP only marks these texts; tr() translates them when the list is filled, so the
// context string must match the class's tr context.
const char* const kQualityTexts[] = {
    QT_TRANSLATE_NOOP("moravel::SettingsPage", "Самое высокое"), QT_TRANSLATE_NOOP("moravel::SettingsPage", "Очень высокое"),
    QT_TRANSLATE_NOOP("moravel::SettingsPage", "Высокое"), QT_TRANSLATE_NOOP("moravel::SettingsPage", "Среднее"),
    QT_TRANSLATE_NOOP("moravel::SettingsPage", "Низкое")};

// The frame sizes the size list offers; its last entry stands for any other size.
const QSize kFrameSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}, {3840, 2160}};
// The size list's last entry, added after kFrameSizes; showFrameSize selects it by the position
// one past the table.
const char* const kOwnSize = QT_TRANSLATE_NOOP("moravel::SettingsPage", "своё");

// The framing list, in its order.
const struct {
  // A table position is the same as a ComboBox6 position, which both ComboBox6Change and showJob
  // rely on.
  Framing framing;
  const char* text;
} kFramings[] = {
    {Framing::Fit, QT_TRANSLATE_NOOP("moravel::SettingsPage", "Вписать целиком")},
    {Framing::Fill, QT_TRANSLATE_NOOP("moravel::SettingsPage", "Заполнить кадр")},
    {Framing::Stretch, QT_TRANSLATE_NOOP("moravel::SettingsPage", "Растянуть")},
    {Framing::Center, QT_TRANSLATE_NOOP("moravel::SettingsPage", "По центру")},
};

// The transition list, in its order.
const struct {
  // A table position is the same as a ComboBox7 position, for ComboBox7Change and showJob.
  Transition transition;
  const char* text;
} kTransitions[] = {
    {Transition::None, QT_TRANSLATE_NOOP("moravel::SettingsPage", "Нет")},
    {Transition::Crossfade, QT_TRANSLATE_NOOP("moravel::SettingsPage", "Наплыв")},
    {Transition::Black, QT_TRANSLATE_NOOP("moravel::SettingsPage", "Через чёрное")},
    {Transition::Slide, QT_TRANSLATE_NOOP("moravel::SettingsPage", "Сдвиг")},
};

// The largest width and height the boxes take, as a job may have them.
constexpr int kMaxFrameSide = run::PlanLimits{}.maxFrameSide;

// Sets the name and geometry and returns the same pointer with its own type, so it can be used in
// constructor initialisers.
template <class Control>
Control* placed(Control* control, const char* name, const QRect& place) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(place);
  return control;
}

// The range starts at 0; with CorrectToNearestValue, a typed value above maximum becomes maximum
// when editing ends.
QSpinBox* sizeBox(QWidget* page, const char* name, int maximum, int start, const QRect& place) {
  auto* box = placed(new QSpinBox(page), name, place);
  box->setRange(0, maximum);
  box->setValue(start);
  box->setSingleStep(1);
  box->setAccelerated(false);
  box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  return box;
}

// Non-editable lists that show up to 16 entries before scrolling.
QComboBox* listBox(QWidget* page, const char* name, const QRect& place) {
  auto* box = placed(new QComboBox(page), name, place);
  box->setEditable(false);
  box->setMaxVisibleItems(16);
  return box;
}

// What the compressor list shows for an entry: its code and name for an AVI compressor, the
// name alone for "No Compression" and the encoders of the other kinds.
QString entryText(const run::CompressorChoice& choice, ContainerKind container) {
  // An empty code marks the no-compression entry; an AVI entry with a code shows the code and the
  // name joined by one blank.
  if (choice.code.empty() || container != ContainerKind::Avi) return QString::fromStdString(choice.name);
  return QString::fromStdString(choice.code + ' ' + choice.name);
}

void showPosition(QComboBox* box, int position) {
  // A number outside the list leaves no entry selected.
  box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

// A key that types a character (Backspace and Enter included); Tab still moves the focus.
bool typesCharacter(const QKeyEvent& key) {
  // Tab and Backtab also carry text, so they are excluded first to keep moving the focus.
  if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) return false;
  return !key.text().isEmpty();
}

}  // namespace

// The controls inside the group box take GroupBox8_ as their parent, so it must already be made
// when they are initialised; their start values are replaced by showJob.
SettingsPage::SettingsPage(QWidget* parent, Desktop& desktop, run::RecordingPlan& job)
    : JobPage(QStringLiteral("GroupBox5"), tr("Настройки видео"), desktop, parent),
      job_(job),
      SpinEdit1_(sizeBox(this, "SpinEdit1", kMaxFrameSide, 800, {8, 40, 89, 24})),
      SpinEdit2_(sizeBox(this, "SpinEdit2", kMaxFrameSide, 600, {104, 40, 89, 24})),
      SpinEdit3_(placed(new FrameTimeBox(this), "SpinEdit3", {208, 40, 89, 24})),
      ComboBox1_(listBox(this, "ComboBox1", {320, 40, 81, 23})),
      ComboBox2_(listBox(this, "ComboBox2", {8, 91, 249, 23})),
      ComboBox3_(listBox(this, "ComboBox3", {272, 91, 129, 23})),
      Button3_(placed(new QPushButton(tr("Опции сжатия(настройка кодека)"), this), "Button3",
                      {168, 120, 233, 25})),
      ComboBox4_(listBox(this, "ComboBox4", {8, 171, 89, 23})),
      ComboBox5_(listBox(this, "ComboBox5", {104, 171, 121, 23})),
      GroupBox8_(placed(new QGroupBox(tr("Показ картинок"), this), "GroupBox8", {240, 150, 257, 95})),
      ComboBox6_(listBox(GroupBox8_, "ComboBox6", {8, 32, 121, 23})),
      ComboBox7_(listBox(GroupBox8_, "ComboBox7", {136, 32, 113, 23})),
      SpinEdit4_(sizeBox(GroupBox8_, "SpinEdit4", run::PlanLimits{}.maxFrameTimeMs, 1000, {8, 70, 121, 23})),
      ComboBox8_(listBox(GroupBox8_, "ComboBox8", {136, 70, 113, 23})),
      SpinEdit5_(sizeBox(this, "SpinEdit5", run::PlanLimits{}.maxFrameTimeMs, 0, {408, 40, 89, 24})),
      SpinEdit6_(sizeBox(this, "SpinEdit6", run::PlanLimits{}.maxFrameTimeMs, 0, {408, 91, 89, 23})),
      CheckBox1_(placed(new QCheckBox(tr("Движение"), this), "CheckBox1", {408, 122, 89, 23})) {
  // Each list is filled in its table's order, so a list position indexes the same table.
  for (const auto& each : kTransitions) ComboBox7_->addItem(tr(each.text));
  for (const int rate : run::kFrameRates) ComboBox8_->addItem(QString::number(rate));
  GroupBox8_->setAccessibleName(GroupBox8_->title());
  for (const auto& each : kFramings) ComboBox6_->addItem(tr(each.text));
  // The depth texts are shown untranslated.
  for (const char16_t* text : kDepthTexts) ComboBox1_->addItem(QString::fromUtf16(text));
  for (const char* text : kQualityTexts) ComboBox3_->addItem(tr(text));
  // ComboBox4's positions follow containerKinds(); ComboBox4Change and showJob index it the same
  // way.
  for (const ContainerDescription& kind : containerKinds()) ComboBox4_->addItem(QString::fromStdString(kind.name));
  for (const QSize& size : kFrameSizes) ComboBox5_->addItem(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
  // The own-size entry sits at position std::size(kFrameSizes), which is 6 here.
  ComboBox5_->addItem(tr(kOwnSize));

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
      {"Label17", QT_TR_NOOP("Формат файла"), {8, 152}, ComboBox4_},
      {"Label18", QT_TR_NOOP("Размер кадра"), {104, 152}, ComboBox5_},
      {"Label19", QT_TR_NOOP("Картинка в кадре"), {8, 16}, ComboBox6_},
      {"Label20", QT_TR_NOOP("Переход"), {136, 16}, ComboBox7_},
      {"Label22", QT_TR_NOOP("Время перехода(мс)"), {8, 54}, SpinEdit4_},
      {"Label23", QT_TR_NOOP("Кадров в секунду"), {136, 54}, ComboBox8_},
      {"Label24", QT_TR_NOOP("Нарастание(мс)"), {408, 16}, SpinEdit5_},
      {"Label25", QT_TR_NOOP("Затухание(мс)"), {408, 72}, SpinEdit6_},
  };
  for (const auto& each : labels) {
    // Each label is parented to its box's parent, so the four inside GroupBox8 are placed relative
    // to the group box; this is why {8, 16} appears twice.
    auto* label = new QLabel(tr(each.text), each.box->parentWidget());
    label->setObjectName(QString::fromLatin1(each.name));
    label->move(each.at);
    // The width comes from the translated text's size hint, and the height is fixed at 15.
    label->resize(label->sizeHint().width(), 15);
    label->setBuddy(each.box);
    each.box->setAccessibleName(label->text());
    labels_.append(label);
  }
  Button3_->setAccessibleName(Button3_->text());
  CheckBox1_->setAccessibleName(CheckBox1_->text());
  // showJob runs before any connection exists, so no connected handler fires on this first fill;
  // showJob still writes the clamped size and the shown compressor itself.
  showJob();

  // The width and height boxes take typed digits; the lists do not jump to letters.
  for (QComboBox* box : {ComboBox1_, ComboBox2_, ComboBox3_, ComboBox4_, ComboBox5_, ComboBox6_, ComboBox7_, ComboBox8_}) {
    box->installEventFilter(this);
  }
  // activated is the user's choice only; setting a position from the program does not emit it.
  connect(ComboBox1_, &QComboBox::activated, this, [this] { handle([this] { ComboBox1Change(); }); });
  connect(ComboBox2_, &QComboBox::activated, this, [this] { handle([this] { ComboBox2Change(); }); });
  connect(ComboBox3_, &QComboBox::activated, this, [this] { handle([this] { ComboBox3Change(); }); });
  connect(Button3_, &QPushButton::clicked, this, [this] { handle([this] { Button3Click(); }); });
  connect(ComboBox4_, &QComboBox::activated, this, [this] { handle([this] { ComboBox4Change(); }); });
  connect(ComboBox5_, &QComboBox::activated, this, [this] { handle([this] { ComboBox5Change(); }); });
  connect(ComboBox6_, &QComboBox::activated, this, [this] { handle([this] { ComboBox6Change(); }); });
  connect(ComboBox7_, &QComboBox::activated, this, [this] { handle([this] { ComboBox7Change(); }); });
  connect(ComboBox8_, &QComboBox::activated, this, [this] { handle([this] { ComboBox8Change(); }); });
  // The transition and fade times are written on every value change, program changes included;
  // showJob blocks these boxes' signals while it sets them.
  connect(SpinEdit4_, &QSpinBox::valueChanged, this, [this](int value) { job_.job.transitionMs = value; });
  // clicked is the user's change only.
  connect(CheckBox1_, &QCheckBox::clicked, this, [this](bool on) {
    job_.job.motion = on;
    // showFormatRules re-evaluates which controls are enabled; it reads job_.job.animated().
    showFormatRules();
  });
  connect(SpinEdit5_, &QSpinBox::valueChanged, this, [this](int value) { job_.job.fadeInMs = value; });
  connect(SpinEdit6_, &QSpinBox::valueChanged, this, [this](int value) { job_.job.fadeOutMs = value; });

  // The frame size and time reach the job whoever changes them; a new size refills the list.
  connect(SpinEdit1_, &QSpinBox::valueChanged, this, [this](int value) {
    // A preset from ComboBox5 sets both boxes, so the compressor list is refilled once for each
    // side whose value actually changes.
    job_.job.width = value;
    showFrameSize();
    handle([this] { RefreshCompressorList(); });
  });
  connect(SpinEdit2_, &QSpinBox::valueChanged, this, [this](int value) {
    job_.job.height = value;
    showFrameSize();
    handle([this] { RefreshCompressorList(); });
  });
  // The value is read on each text change of the frame-time box.
  connect(SpinEdit3_, &FrameTimeBox::textChanged, this, [this] { job_.job.frameTimeMs = SpinEdit3_->value(); });
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses that produce a character are swallowed; arrows, Tab and every other event go
  // on to JobPage::eventFilter.
  if (event->type() == QEvent::KeyPress && typesCharacter(*static_cast<QKeyEvent*>(event))) {
    return true;  // the lists do not jump to letters
  }
  return JobPage::eventFilter(watched, event);
}

void SettingsPage::ComboBox1Change() {
  // A position that pixelFormatAt does not map keeps the job's format; the list is refilled either
  // way, since its choices depend on the format.
  if (const auto depth = run::pixelFormatAt(ComboBox1_->currentIndex())) job_.pixelFormat = *depth;
  RefreshCompressorList();
}

void SettingsPage::ComboBox2Change() {
  job_.compressor = shownCompressorCode();
  // With a code stored, the position is cleared, so showJob later finds the compressor by its
  // code.
  job_.compressorPosition.reset();
}

void SettingsPage::ComboBox3Change() { job_.quality = shownQuality(); }

void SettingsPage::ComboBox4Change() {
  const int position = ComboBox4_->currentIndex();
  if (position < 0 || position >= static_cast<int>(containerKinds().size())) return;
  const ContainerKind kind = containerKinds()[static_cast<std::size_t>(position)].kind;
  // Picking the current kind again changes nothing.
  if (kind == job_.container) return;
  job_.container = kind;
  showFormatRules();
  // Another kind of file has another list: its first entry is what the next recording uses.
  compressors_ = run::compressorChoices(job_.job.width, job_.job.height, job_.pixelFormat, job_.container);
  // Position 0 is forced, and fillCompressorList stores that entry's code in the job.
  fillCompressorList(0);
  // A chosen target takes the new kind's extension.
  if (!job_.job.target.empty()) {
    job_.job.target = withContainerExtension(job_.job.target, containerDescription(kind));
    // The scratch name is derived again from the renamed target, as the save dialog does.
    job_.job.scratchFile = run::scratchNameFor(job_.job.target);
  }
  emit formatChanged();
}

void SettingsPage::ComboBox5Change() {
  const int position = ComboBox5_->currentIndex();
  // The own-size entry (position 6) lies past the table, so choosing it leaves the size as it is.
  if (position < 0 || position >= static_cast<int>(std::size(kFrameSizes))) return;
  // The boxes hand the size to the job and refill the compressor list.
  SpinEdit1_->setValue(kFrameSizes[position].width());
  SpinEdit2_->setValue(kFrameSizes[position].height());
}

void SettingsPage::ComboBox6Change() {
  const int position = ComboBox6_->currentIndex();
  // Positions outside the table are ignored.
  if (position >= 0 && position < static_cast<int>(std::size(kFramings))) job_.job.framing = kFramings[position].framing;
}

void SettingsPage::ComboBox7Change() {
  const int position = ComboBox7_->currentIndex();
  if (position >= 0 && position < static_cast<int>(std::size(kTransitions))) {
    job_.job.transition = kTransitions[position].transition;
  }
  // The rules are refreshed even when the position was out of range.
  showFormatRules();
}

void SettingsPage::ComboBox8Change() {
  const int position = ComboBox8_->currentIndex();
  if (position >= 0 && position < static_cast<int>(std::size(run::kFrameRates))) {
    job_.job.framesPerSecond = run::kFrameRates[position];
  }
}

void SettingsPage::showFrameSize() {
  const QSize shown(SpinEdit1_->value(), SpinEdit2_->value());
  // Starts at the own-size position, and a match in the table replaces it: 1280 x 720 selects
  // position 3, while 1000 x 700 stays at 6.
  int position = static_cast<int>(std::size(kFrameSizes));  // "own size"
  for (int i = 0; i < static_cast<int>(std::size(kFrameSizes)); ++i) {
    if (kFrameSizes[i] == shown) position = i;
  }
  ComboBox5_->setCurrentIndex(position);
}

void SettingsPage::showFormatRules() {
  // The media writer takes its frames at full depth and its encoders have no options dialog.
  const bool avi = job_.container == ContainerKind::Avi;
  ComboBox1_->setEnabled(!locked_ && avi);
  Button3_->setEnabled(!locked_ && avi);
  const bool animated = job_.job.animated();
  // The transition time can be edited only with a transition, and the rate list only while the job
  // is animated().
  SpinEdit4_->setEnabled(!locked_ && job_.job.transition != Transition::None);
  ComboBox8_->setEnabled(!locked_ && animated);
}

void SettingsPage::Button3Click() {
  // Nothing happens when there is no compression, when the code is unknown, or when the compressor
  // has no settings items.
  const std::string code = shownCompressorCode();
  if (code.empty()) return;
  codecs::Compressor* compressor = codecs::CompressorTable::instance().find(code);
  if (compressor == nullptr || compressor->settings().items().empty()) return;
  // The dialog edits a copy; the compressor takes the choices once the user said OK.
  codecs::CompressorSettings edited = compressor->settings();
  CompressorOptionsDialog dialog(window(), QString::fromStdString(compressor->shortName()), edited);
  if (desktop().runModal(dialog) != QDialog::Accepted) return;
  // applyTo writes the dialog's values into the copy and takeChoices hands them to the compressor;
  // cancelling leaves the compressor untouched.
  dialog.applyTo(edited);
  compressor->settings().takeChoices(edited);
}

void SettingsPage::RefreshCompressorList() {
  compressors_ = run::compressorChoices(job_.job.width, job_.job.height, job_.pixelFormat, job_.container);
  // The current position is read before fillCompressorList clears the list; if the new list is
  // shorter, fillCompressorList falls back to 0.
  fillCompressorList(ComboBox2_->currentIndex());
}

void SettingsPage::fillCompressorList(int position) {
  // Clearing and adding entries moves the position without emitting activated, so ComboBox2Change
  // is called directly at the end.
  ComboBox2_->clear();
  for (const run::CompressorChoice& choice : compressors_) ComboBox2_->addItem(entryText(choice, job_.container));
  ComboBox2_->setCurrentIndex(position >= 0 && position < ComboBox2_->count() ? position : 0);
  // The entry now shown is what the next recording uses, even when it names another
  // compressor than before.
  ComboBox2Change();
}

void SettingsPage::showJob() {
  // The size boxes' signals are blocked so their handlers do not refill the compressor list
  // partway through; the list is built once, at the end.
  const QSignalBlocker width(SpinEdit1_);
  const QSignalBlocker height(SpinEdit2_);
  SpinEdit1_->setValue(job_.job.width);
  SpinEdit2_->setValue(job_.job.height);
  // A size beyond the boxes is recorded as the boxes show it.
  job_.job.width = SpinEdit1_->value();
  job_.job.height = SpinEdit2_->value();
  showFrameSize();
  SpinEdit3_->setValue(job_.job.frameTimeMs);
  // A value with no list position shows no entry (-1).
  showPosition(ComboBox1_, run::depthPositionOf(job_.pixelFormat).value_or(-1));
  showPosition(ComboBox3_, run::qualityPositionOf(job_.quality).value_or(-1));
  for (std::size_t i = 0; i < containerKinds().size(); ++i) {
    // If no kind, framing or transition matches, that list keeps its previous position.
    if (containerKinds()[i].kind == job_.container) ComboBox4_->setCurrentIndex(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < std::size(kFramings); ++i) {
    if (kFramings[i].framing == job_.job.framing) ComboBox6_->setCurrentIndex(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < std::size(kTransitions); ++i) {
    if (kTransitions[i].transition == job_.job.transition) ComboBox7_->setCurrentIndex(static_cast<int>(i));
  }
  {
    const QSignalBlocker time(SpinEdit4_);
    SpinEdit4_->setValue(job_.job.transitionMs);
    const QSignalBlocker fadeIn(SpinEdit5_);
    const QSignalBlocker fadeOut(SpinEdit6_);
    SpinEdit5_->setValue(job_.job.fadeInMs);
    SpinEdit6_->setValue(job_.job.fadeOutMs);
  }
  // setChecked does not emit clicked, so the job's motion is not written back.
  CheckBox1_->setChecked(job_.job.motion);
  // A rate the list lacks (a hand-edited project) shows no entry; the check names it.
  ComboBox8_->setCurrentIndex(-1);
  for (std::size_t i = 0; i < std::size(run::kFrameRates); ++i) {
    if (run::kFrameRates[i] == job_.job.framesPerSecond) ComboBox8_->setCurrentIndex(static_cast<int>(i));
  }
  showFormatRules();
  compressors_ = run::compressorChoices(job_.job.width, job_.job.height, job_.pixelFormat, job_.container);
  // A stored position is used only when the job has no compressor code; otherwise the code is
  // looked up in the new list, with the first entry as fallback when it is absent.
  const int position = job_.compressor.empty() && job_.compressorPosition
                           ? *job_.compressorPosition
                           : run::compressorPositionOf(compressors_, job_.compressor).value_or(0);
  // fillCompressorList then writes the shown entry's code into the job and clears the stored
  // position.
  fillCompressorList(position);
}

// Read from the controls, not from the job.
std::int32_t SettingsPage::frameWidth() const { return SpinEdit1_->value(); }
std::int32_t SettingsPage::frameHeight() const { return SpinEdit2_->value(); }
std::int32_t SettingsPage::frameTime() const { return SpinEdit3_->value(); }

std::string SettingsPage::shownCompressorCode() const {
  // compressors_ must be the list ComboBox2 was filled from; fillCompressorList always refills
  // ComboBox2 from it.
  return run::compressorCodeAt(compressors_, ComboBox2_->currentIndex());
}

std::int32_t SettingsPage::shownQuality() const { return run::qualityAt(ComboBox3_->currentIndex()); }

int SettingsPage::depthPosition() const { return ComboBox1_->currentIndex(); }
int SettingsPage::compressorPosition() const { return ComboBox2_->currentIndex(); }
int SettingsPage::qualityPosition() const { return ComboBox3_->currentIndex(); }

void SettingsPage::setCommandsLocked(bool locked) {
  locked_ = locked;
  // ComboBox1, Button3, SpinEdit4 and ComboBox8 are left out here, because showFormatRules sets
  // them from locked_ and the job.
  for (QWidget* control : std::initializer_list<QWidget*>{SpinEdit1_, SpinEdit2_, SpinEdit3_, ComboBox2_,
                                                          ComboBox3_, ComboBox4_, ComboBox5_, ComboBox6_,
                                                          ComboBox7_, SpinEdit5_, SpinEdit6_, CheckBox1_}) {
    control->setEnabled(!locked);
  }
  // locked_ is set first because showFormatRules reads it.
  showFormatRules();
}

}  // namespace moravel

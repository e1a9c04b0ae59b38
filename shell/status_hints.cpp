/*
 * Shows a hint in the window's status panel while the pointer moves over named controls. A table
 * gives each control name an effect: show a translated hint, clear the panel, or leave it. The
 * constructor binds the names to widgets once and filters all application events. Each mouse move
 * in the window walks from the widget under the pointer up its parents to the first bound control,
 * whose effect is applied. No event is consumed.
 */
#include "shell/status_hints.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace moravel {

namespace {

// What moving over a control does to the panel.
enum class Effect { Show, Clear, Leave };

// Each control named in a row gets the row's effect; hint is null except in Show rows.
struct HintRow {
  Effect effect;
  const char* hint;  // the text shown (Effect::Show only)
  std::initializer_list<const char*> controls;
};

// Lookup stops at the first row naming a control; a name in no row acts like Leave.
const HintRow kRows[] = {
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Добавить картинки..."), {"Button1"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Удалить выбранные картинки..."), {"Button10"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Очистить список..."), {"Button4"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Выбрать звуковой файл..."), {"Button2"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Опции сжатия видео..."), {"Button3"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Формат видео-файла: AVI, MP4, WebM или MKV..."), {"ComboBox4"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Выбрать размер кадра из списка..."), {"ComboBox5"}},
    {Effect::Show,
     QT_TRANSLATE_NOOP("moravel::StatusHints", "Как картинка ложится в кадр: целиком, заполняя кадр, растянутой или по центру..."),
     {"ComboBox6"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Переход между картинками: наплыв, через чёрное или сдвиг..."),
     {"ComboBox7"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Время перехода в миллисекундах..."), {"SpinEdit4"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Кадров в секунду видео с переходами или движением..."),
     {"ComboBox8"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Нарастание звука в начале, в миллисекундах..."),
     {"SpinEdit5"}},
    {Effect::Show,
     QT_TRANSLATE_NOOP("moravel::StatusHints", "Затухание звука к последнему кадру, в миллисекундах..."),
     {"SpinEdit6"}},
    {Effect::Show,
     QT_TRANSLATE_NOOP("moravel::StatusHints", "Медленное приближение и сдвиг по каждой картинке..."),
     {"CheckBox1"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Сохранить как..."), {"Button5"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Начать запись в файл..."), {"Button6"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Выбор аудио..."), {"SpeedButton2"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Настройки видео..."), {"SpeedButton3"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Запись в файл..."), {"SpeedButton4"}},
    {Effect::Show, QT_TRANSLATE_NOOP("moravel::StatusHints", "Просмотр созданного видео..."), {"SpeedButton5"}},
    {Effect::Clear,
     nullptr,
     {"MainForm", "ClientArea", "TreeView1", "GroupBox1", "Image1", "Image2", "Label14", "Label15", "Label16", "Image3",
      "GroupBox2", "GroupBox3", "ListBox1", "GroupBox4", "Label1", "Label21", "pathedit", "Button8", "GroupBox5",
      "Label4", "Label5", "Label6", "Label7", "Label8", "Label12", "Label17", "Label18", "Label19", "Label20", "Label22", "Label23", "Label24", "Label25", "GroupBox8", "GroupBox6", "GroupBox7", "ProgressBar1"}},
    {Effect::Leave,
     nullptr,
     {"StatusBar1", "MainMenu1", "SpeedButton1", "Bevel1", "Bevel2", "SpeedButton8", "SpeedButton9", "Bevel3",
      "MediaPlayer1", "SpinEdit1", "SpinEdit2", "SpinEdit3", "ComboBox1", "ComboBox2", "ComboBox3", "Label10",
      "Label11", "Button11", "Button12"}},
};

}  // namespace

// Names are bound only here, so widgets created or renamed later are not seen. The filter sits on
// the application because mouse moves arrive at child widgets, not at the window.
StatusHints::StatusHints(QWidget& window, QLabel& panel) : QObject(&window), window_(window), panel_(panel) {
  for (const QString& name : controlNames()) bind(name);
  qApp->installEventFilter(this);
}

StatusHints::~StatusHints() { qApp->removeEventFilter(this); }

// A Show row gives its hint translated in the context QT_TRANSLATE_NOOP marked, a Clear row gives
// an empty string, and a Leave row or an unknown name gives no value.
std::optional<QString> StatusHints::hintFor(const QString& controlName) {
  for (const HintRow& row : kRows) {
    for (const char* control : row.controls) {
      if (controlName != QLatin1String(control)) continue;
      switch (row.effect) {
        case Effect::Show: return tr(row.hint);
        case Effect::Clear: return QString();
        case Effect::Leave: return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

// Leave names are bound too, so the parent walk stops at them instead of taking an ancestor's
// effect.
QStringList StatusHints::controlNames() {
  QStringList names;
  for (const HintRow& row : kRows) {
    for (const char* control : row.controls) names.append(QString::fromLatin1(control));
  }
  return names;
}

// The window itself is checked by name since findChild searches only descendants; a name with no
// widget is skipped, so moves there fall to the nearest bound ancestor.
void StatusHints::bind(const QString& name) {
  const QWidget* control =
      window_.objectName() == name ? &window_ : window_.findChild<QWidget*>(name, Qt::FindChildrenRecursively);
  if (control != nullptr) controls_.insert(control, name);
}

bool StatusHints::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseMove || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != &window_) return false;
  // The event travels up from the control under the pointer when that control ignores it;
  // only its first stop, the control itself, counts.
  const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
  if (widget->childAt(at) != nullptr) return false;
  // A move over an unbound child of GroupBox3 takes GroupBox3's Clear effect; if no ancestor is
  // bound, the panel is left alone.
  for (const QWidget* control = widget; control != nullptr; control = control->parentWidget()) {
    const auto found = controls_.constFind(control);
    if (found == controls_.constEnd()) continue;
    // Moving within one control repeats the same text; the panel repaints only on a change.
    const std::optional<QString> hint = hintFor(found.value());
    // No value leaves the text as it is; an empty string clears it.
    if (hint && panel_.text() != *hint) panel_.setText(*hint);
    break;
  }
  return false;
}

}  // namespace moravel

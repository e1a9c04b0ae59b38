#include "shell/status_hints.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace moravel {

namespace {

const char* const kQuiet[] = {
    "StatusBar1", "MainMenu1", "SpeedButton1", "Bevel1",    "Bevel2",    "SpeedButton8", "SpeedButton9",
    "Bevel3",     "MediaPlayer1", "SpinEdit1", "SpinEdit2", "SpinEdit3", "ComboBox1",    "ComboBox2",
    "ComboBox3",  "Label10",      "Label11",   "Button11",  "Button12",
};

}  // namespace

StatusHints::StatusHints(QWidget& window, QLabel& panel) : QObject(&window), window_(window), panel_(panel) {
  const struct {
    Handler handler;
    std::initializer_list<const char*> names;
  } table[] = {
      {&StatusHints::Button1MouseMove, {"Button1"}},
      {&StatusHints::Button10MouseMove, {"Button10"}},
      {&StatusHints::Button4MouseMove, {"Button4"}},
      {&StatusHints::Button2MouseMove, {"Button2"}},
      {&StatusHints::Button3MouseMove, {"Button3"}},
      {&StatusHints::Button5MouseMove, {"Button5"}},
      {&StatusHints::Button6MouseMove, {"Button6"}},
      {&StatusHints::SpeedButton2MouseMove, {"SpeedButton2"}},
      {&StatusHints::SpeedButton3MouseMove, {"SpeedButton3"}},
      {&StatusHints::SpeedButton4MouseMove, {"SpeedButton4"}},
      {&StatusHints::SpeedButton5MouseMove, {"SpeedButton5"}},
      {&StatusHints::FormMouseMove, {"MainForm", "ClientArea"}},
      {&StatusHints::TreeView1MouseMove, {"TreeView1"}},
      {&StatusHints::GroupBox1MouseMove, {"GroupBox1"}},
      {&StatusHints::Image2MouseMove, {"Image1", "Image2", "Label14", "Label15", "Label16"}},
      {&StatusHints::Image3MouseMove, {"Image3"}},
      {&StatusHints::GroupBox2MouseMove, {"GroupBox2"}},
      {&StatusHints::GroupBox3MouseMove, {"GroupBox3"}},
      {&StatusHints::ListBox1MouseMove, {"ListBox1"}},
      {&StatusHints::GroupBox4MouseMove, {"GroupBox4"}},
      {&StatusHints::Label21MouseMove, {"Label1", "Label21", "pathedit"}},
      {&StatusHints::Button8MouseMove, {"Button8"}},
      {&StatusHints::GroupBox5MouseMove, {"GroupBox5"}},
      {&StatusHints::Label8MouseMove, {"Label4", "Label5", "Label6", "Label7", "Label8", "Label12"}},
      {&StatusHints::GroupBox6MouseMove, {"GroupBox6"}},
      {&StatusHints::GroupBox7MouseMove, {"GroupBox7"}},
      {&StatusHints::ProgressBar1MouseMove, {"ProgressBar1"}},
  };
  for (const auto& row : table) {
    for (const char* name : row.names) bind(name, row.handler);
  }
  for (const char* name : kQuiet) bind(name, nullptr);
  qApp->installEventFilter(this);
}

StatusHints::~StatusHints() { qApp->removeEventFilter(this); }

QStringList StatusHints::quietNames() {
  QStringList names;
  for (const char* name : kQuiet) names.append(QString::fromLatin1(name));
  return names;
}

void StatusHints::bind(const char* name, Handler handler) {
  const QString objectName = QString::fromLatin1(name);
  const QWidget* control = window_.objectName() == objectName
                               ? &window_
                               : window_.findChild<QWidget*>(objectName, Qt::FindChildrenRecursively);
  if (control != nullptr) controls_.insert(control, handler);
}

bool StatusHints::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseMove || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != &window_) return false;
  // The event travels up from the control under the pointer when that control ignores it;
  // only its first stop, the control itself, counts.
  const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
  if (widget->childAt(at) != nullptr) return false;
  for (const QWidget* control = widget; control != nullptr; control = control->parentWidget()) {
    const auto found = controls_.constFind(control);
    if (found == controls_.constEnd()) continue;
    if (const Handler handler = found.value()) (this->*handler)();
    break;
  }
  return false;
}

void StatusHints::show(const QString& text) {
  // Moving within one control repeats the same text; the panel repaints only on a change.
  if (panel_.text() != text) panel_.setText(text);
}

void StatusHints::Button1MouseMove() { show(tr("Добавить картинки...")); }
void StatusHints::Button10MouseMove() { show(tr("Удалить выбранные картинки...")); }
void StatusHints::Button4MouseMove() { show(tr("Очистить список...")); }
void StatusHints::Button2MouseMove() { show(tr("Выбрать звуковой файл...")); }
void StatusHints::Button3MouseMove() { show(tr("Опции сжатия видео...")); }
void StatusHints::Button5MouseMove() { show(tr("Сохранить как...")); }
void StatusHints::Button6MouseMove() { show(tr("Начать запись в файл...")); }
void StatusHints::SpeedButton2MouseMove() { show(tr("Выбор аудио...")); }
void StatusHints::SpeedButton3MouseMove() { show(tr("Настройки видео...")); }
void StatusHints::SpeedButton4MouseMove() { show(tr("Запись в файл...")); }
void StatusHints::SpeedButton5MouseMove() { show(tr("Просмотр созданного видео...")); }
void StatusHints::FormMouseMove() { show({}); }
void StatusHints::TreeView1MouseMove() { show({}); }
void StatusHints::GroupBox1MouseMove() { show({}); }
void StatusHints::Image2MouseMove() { show({}); }
void StatusHints::Image3MouseMove() { show({}); }
void StatusHints::GroupBox2MouseMove() { show({}); }
void StatusHints::GroupBox3MouseMove() { show({}); }
void StatusHints::ListBox1MouseMove() { show({}); }
void StatusHints::GroupBox4MouseMove() { show({}); }
void StatusHints::Label21MouseMove() { show({}); }
void StatusHints::Button8MouseMove() { show({}); }
void StatusHints::GroupBox5MouseMove() { show({}); }
void StatusHints::Label8MouseMove() { show({}); }
void StatusHints::GroupBox6MouseMove() { show({}); }
void StatusHints::GroupBox7MouseMove() { show({}); }
void StatusHints::ProgressBar1MouseMove() { show({}); }

}  // namespace moravel

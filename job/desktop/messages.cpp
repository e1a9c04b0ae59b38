#include "job/desktop/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace moravel {

namespace {
int handlerDepth = 0;  // the user-interface thread is the only one that runs handlers
}  // namespace

int runningHandlers() { return handlerDepth; }

detail::HandlerScope::HandlerScope() noexcept { ++handlerDepth; }
detail::HandlerScope::~HandlerScope() { --handlerDepth; }

QString applicationTitle() { return QString::fromUtf16(kApplicationTitle); }

MessageAnswer say(Desktop& desktop, QWidget* owner, MessageKind kind, const QString& text) {
  return desktop.message(owner, applicationTitle(), text, kind);
}

void openOrSay(Desktop& desktop, QWidget* owner, const QString& path) {
  if (desktop.openPath(path)) return;
  const QString shown = QDir::toNativeSeparators(path);
  const QString text =
      QFileInfo::exists(path)
          ? QCoreApplication::translate("moravel::Messages", "Нет программы, которая открывает \"%1\".").arg(shown)
          : QCoreApplication::translate("moravel::Messages", "Файл \"%1\" не найден.").arg(shown);
  say(desktop, owner, MessageKind::Warning, text);
}

QString withFullStop(const QString& message) {
  if (message.isEmpty() || message.back() <= QChar(u'.')) return message;
  return message + u'.';
}

void showStandardError(Desktop& desktop, QWidget* owner, const QString& message) noexcept {
  try {
    say(desktop, owner, MessageKind::Error, withFullStop(message));
  } catch (...) {
    // Nothing more can be shown when showing the box itself fails; the program goes on.
  }
}

}  // namespace moravel

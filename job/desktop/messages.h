// The program's own message boxes and the standard error box. Every box carries the
// application title as caption; the kind picks the icon and the buttons.
#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "job/desktop/desktop.h"

namespace moravel {

// The task-bar text, the main window's caption and the caption of every box of the program.
inline constexpr char16_t kApplicationTitle[] = u"Moravel";
QString applicationTitle();

// A box with the application title as caption.
MessageAnswer say(Desktop& desktop, QWidget* owner, MessageKind kind, const QString& text);

// Opens a local file or folder with the desktop's program for it; when there is none (or
// the file is gone) a warning naming the file says so.
void openOrSay(Desktop& desktop, QWidget* owner, const QString& path);

// The standard error box's text: a full stop is appended unless the message is empty or
// already ends in a character that sorts at or below ".".
QString withFullStop(const QString& message);

// Shows a failure in the standard error box: application title, error icon, OK.
void showStandardError(Desktop& desktop, QWidget* owner, const QString& message) noexcept;

// How many handlers are running right now, nested ones included (a handler that lets pending
// events run can be re-entered).
int runningHandlers();

namespace detail {
struct HandlerScope {
  HandlerScope() noexcept;
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
};
}  // namespace detail

// Runs one event handler. A failure that escapes it ends that handler only: it is shown in
// the standard error box and the program goes on. Nothing escapes into Qt's event loop.
template <class Body>
void guarded(Desktop& desktop, QWidget* owner, Body&& body) noexcept {
  const detail::HandlerScope scope;
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& failure) {
    showStandardError(desktop, owner, QString::fromUtf8(failure.what()));
  } catch (...) {
    showStandardError(desktop, owner, QStringLiteral("Unknown failure"));
  }
}

}  // namespace moravel

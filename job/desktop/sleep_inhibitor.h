// Keeps the desktop from going to sleep or blanking the screen while it lives, through the
// session's org.freedesktop.ScreenSaver service (Inhibit, then UnInhibit with its cookie).
// Without a session bus, or a service there, it does nothing and says nothing: a recording
// never fails for it.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace moravel {

class SleepInhibitor {
 public:
  // Asks the service on bus (the session bus by default) not to sleep, for reason.
  explicit SleepInhibitor(const QString& reason, const QDBusConnection& bus = QDBusConnection::sessionBus());
  ~SleepInhibitor();
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // True while the service holds our request.
  bool active() const { return cookie_.has_value(); }

  // How long a call to the service may take before it is given up.
  static constexpr int kCallTimeoutMs = 1000;

 private:
  QDBusConnection bus_;
  std::optional<uint> cookie_;
};

}  // namespace moravel

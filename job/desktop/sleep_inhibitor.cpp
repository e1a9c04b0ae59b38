/*
 * Asks the screen-saver service on the given bus not to sleep when constructed, and withdraws the
 * request when destroyed. The cookie from the Inhibit reply links the two calls; without one, the
 * destructor sends nothing.
 */
#include "job/desktop/sleep_inhibitor.h"

#include <QCoreApplication>
#include <QDBusMessage>

namespace moravel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

}  // namespace

SleepInhibitor::SleepInhibitor(const QString& reason, const QDBusConnection& bus) : bus_(bus) {
  if (!bus_.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
  const QString application =
      QCoreApplication::applicationName().isEmpty() ? QStringLiteral("moravel") : QCoreApplication::applicationName();
  call << application << reason;
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
  // Only a normal reply with exactly one argument readable as an unsigned number counts. Errors,
  // timeouts and an absent service leave the inhibitor inactive.
  if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
    bool ok = false;
    const uint cookie = reply.arguments().front().toUInt(&ok);
    if (ok) cookie_ = cookie;
  }
}

SleepInhibitor::~SleepInhibitor() {
  if (!cookie_) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
  call << *cookie_;
  // No answer awaited: the service forgets the request anyway once our connection closes.
  bus_.send(call);
}

}  // namespace moravel

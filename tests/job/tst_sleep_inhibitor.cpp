// Keeping the desktop awake during a recording: the request made and withdrawn on a session
// bus of the test's own (a private dbus-daemon with a stand-in screen saver), and nothing
// at all, quietly, without a bus.
#include <QtTest>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QProcess>

#include "job/desktop/sleep_inhibitor.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

// The screen saver's two calls, recorded.
class ScreenSaver final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  QStringList calls;

 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    calls.append(u"Inhibit %1: %2"_s.arg(application, reason));
    return 42;
  }
  void UnInhibit(uint cookie) { calls.append(u"UnInhibit %1"_s.arg(cookie)); }
};

}  // namespace

class SleepInhibitorTest : public QObject {
  Q_OBJECT
 private slots:
  void inhibitsUntilItGoes() {
    QProcess daemon;
    daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
    if (!daemon.waitForStarted(5000)) QSKIP("dbus-daemon cannot be started");
    QVERIFY(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    const auto stop = qScopeGuard([&daemon] {
      daemon.kill();
      daemon.waitForFinished();
    });
    {
      QDBusConnection service = QDBusConnection::connectToBus(address, u"service"_s);
      QVERIFY(service.isConnected());
      ScreenSaver saver;
      QVERIFY(service.registerObject(u"/org/freedesktop/ScreenSaver"_s, &saver, QDBusConnection::ExportAllSlots));
      QVERIFY(service.registerService(u"org.freedesktop.ScreenSaver"_s));
      QDBusConnection client = QDBusConnection::connectToBus(address, u"client"_s);
      QVERIFY(client.isConnected());
      // The service answers from this thread's event loop while the call waits on another.
      std::optional<SleepInhibitor> awake;
      QThread* caller = QThread::create([&] { awake.emplace(u"Recording a video"_s, client); });
      caller->start();
      QTRY_VERIFY(caller->isFinished());
      delete caller;
      QVERIFY(awake->active());
      QCOMPARE(saver.calls, QStringList{u"Inhibit %1: Recording a video"_s.arg(QCoreApplication::applicationName())});
      awake.reset();
      QTRY_COMPARE(saver.calls.size(), 2);
      QCOMPARE(saver.calls.last(), u"UnInhibit 42"_s);
      QDBusConnection::disconnectFromBus(u"client"_s);
      QDBusConnection::disconnectFromBus(u"service"_s);
    }
  }

  void quietWithoutABusOrAService() {
    const SleepInhibitor none(u"Recording a video"_s, QDBusConnection(u"never connected"_s));
    QVERIFY(!none.active());
  }
};

QTEST_MAIN(SleepInhibitorTest)
#include "tst_sleep_inhibitor.moc"

// The window and the desktop session's bus (a private one of dbus-run-session): the system is kept
// awake during a run and let sleep after it, through whichever service the desktop offers, and a run
// that ends while the window is not the active one is told by a desktop notification. Small services
// in this test stand in for the desktop's; they answer from a thread and a connection of their own.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QMutex>
#include <QThread>
#include <QtTest>

#include "WindowFixture.h"

namespace {

constexpr int RunTimeoutMs = 120000;

QString Clip(const char* name) { return QString::fromStdString(testmedia::CatalogueClip(name)); }

// What the stand-in services were asked, readable from the test's thread.
struct TAsked {
  QMutex Lock;
  int Held = 0;   // inhibitors taken and not released
  int Taken = 0;  // inhibitors taken in all
  QStringList Calls;
  void Add(const QString& call, int held) {
    QMutexLocker locker(&Lock);
    Calls << call;
    Held += held;
    if (held > 0) ++Taken;
  }
  int HeldNow() {
    QMutexLocker locker(&Lock);
    return Held;
  }
  QStringList CallsNow() {
    QMutexLocker locker(&Lock);
    return Calls;
  }
};

}  // namespace

class TFakePowerManagement : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PowerManagement.Inhibit")
 public:
  explicit TFakePowerManagement(TAsked& asked) : FAsked(asked) {}
 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    FAsked.Add("Inhibit " + application + ": " + reason, 1);
    return 71;
  }
  void UnInhibit(uint cookie) { FAsked.Add(QString("UnInhibit %1").arg(cookie), cookie == 71 ? -1 : 0); }

 private:
  TAsked& FAsked;
};

class TFakeGnomeSession : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
 public:
  explicit TFakeGnomeSession(TAsked& asked) : FAsked(asked) {}
 public slots:
  uint Inhibit(const QString& application, uint, const QString& reason, uint flags) {
    FAsked.Add(QString("Inhibit %1: %2 (%3)").arg(application, reason).arg(flags), 1);
    return 93;
  }
  void Uninhibit(uint cookie) { FAsked.Add(QString("Uninhibit %1").arg(cookie), cookie == 93 ? -1 : 0); }

 private:
  TAsked& FAsked;
};

class TFakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  explicit TFakeNotifications(TAsked& asked) : FAsked(asked) {}
 public slots:
  uint Notify(const QString& application, uint, const QString& icon, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    FAsked.Add(QString("Notify %1 [%2] %3: %4").arg(application, icon, summary, body), 0);
    return 1;
  }

 private:
  TAsked& FAsked;
};

// One stand-in service on a bus connection of its own, answering on its own thread.
class TStandIn {
 public:
  template <class TService>
  TStandIn(TService* service, const char* name, const char* path)
      : FName(name), FConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
    FThread.start();
    service->moveToThread(&FThread);
    FService.reset(service);
    if (!FConnection.registerObject(path, service, QDBusConnection::ExportAllSlots) ||
        !FConnection.registerService(name))
      qFatal("cannot offer %s: %s", name, qPrintable(FConnection.lastError().message()));
  }
  ~TStandIn() {
    FConnection.unregisterService(FName);
    QDBusConnection::disconnectFromBus(FName);
    QMetaObject::invokeMethod(
        FService.get(), [this] { FService->moveToThread(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
  }

 private:
  QString FName;
  QDBusConnection FConnection;
  QThread FThread;
  std::unique_ptr<QObject> FService;
};

class DesktopSessionTest : public QObject {
  Q_OBJECT

  // A run of the files into a folder of its own, with the quickest profile; returns when it is over.
  static void Run(TWindowUnderTest& window, const QStringList& files, const std::function<void()>& whileRunning = {}) {
    testmedia::TTempFolder output;
    window.Child<QLineEdit>("EditOutputFolder")->setText(QString::fromStdString(output.Path().string()));
    window.Pick("ComboOutputFormat", "AVI - Audio Video Interleave (*.avi)");
    window.AddThroughDialog(files);
    window.Child<QPushButton>("ButtonConvert")->click();
    if (whileRunning) whileRunning();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Dialogs.Texts().filter("All Conversions Completed").isEmpty(), RunTimeoutMs);
  }

 private slots:
  void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session"); }

  // The inhibitor is held while the run goes and released at its end, with whichever service is there.
  void keptAwakeDuringARun_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("released");
    QTest::newRow("freedesktop") << "org.freedesktop.PowerManagement"
                                 << "Inhibit Clipvane: Converting video files"
                                 << "UnInhibit 71";
    QTest::newRow("GNOME") << "org.gnome.SessionManager"
                           << "Inhibit Clipvane: Converting video files (12)"
                           << "Uninhibit 93";
  }

  void keptAwakeDuringARun() {
    QFETCH(QString, service);
    QFETCH(QString, taken);
    QFETCH(QString, released);
    TAsked asked;
    std::unique_ptr<TStandIn> standIn;
    if (service == "org.gnome.SessionManager")
      standIn = std::make_unique<TStandIn>(new TFakeGnomeSession(asked), "org.gnome.SessionManager",
                                           "/org/gnome/SessionManager");
    else
      standIn = std::make_unique<TStandIn>(new TFakePowerManagement(asked), "org.freedesktop.PowerManagement",
                                           "/org/freedesktop/PowerManagement/Inhibit");
    TWindowUnderTest window;
    int heldDuringRun = -1;
    Run(window, {Clip("avi_mpeg4_mp3"), Clip("mp3_only")}, [&] { heldDuringRun = asked.HeldNow(); });
    QCOMPARE(heldDuringRun, 1);
    QCOMPARE(asked.HeldNow(), 0);
    QCOMPARE(asked.CallsNow(), QStringList({taken, released}));
  }

  // No service to keep the system awake: the run goes on without one.
  void aRunWithoutAnyService() {
    TWindowUnderTest window;
    Run(window, {Clip("avi_mpeg4_mp3")});
    QCOMPARE(window.Cell(0, ColumnProgress), "Done");
  }

  // The notification comes only when the user is in another window, with the run's counts.
  void notifiedWhenTheWindowIsInactive() {
    TAsked asked;
    TStandIn standIn(new TFakeNotifications(asked), "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
    {
      TWindowUnderTest window;
      window.Form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&window.Form));
      Run(window, {Clip("avi_mpeg4_mp3")});
      QTest::qWait(300);
      QCOMPARE(asked.CallsNow(), QStringList());
    }
    TWindowUnderTest window;
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(elsewhere.isActiveWindow());
    QVERIFY(!window.Form.isActiveWindow());
    Run(window, {Clip("avi_mpeg4_mp3"), NotMediaFile(), Clip("mp3_only")});
    QTRY_COMPARE(asked.CallsNow(),
                 QStringList({"Notify Clipvane [clipvane] All Conversions Completed: 2 done, 1 failed"}));
  }
};

QTEST_MAIN(DesktopSessionTest)
#include "DesktopSessionTest.moc"

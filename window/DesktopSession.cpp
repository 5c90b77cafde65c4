/*
 * Talks to the desktop session's message bus through Qt's D-Bus classes. KeepAwake asks the first
 * inhibit service it finds, freedesktop power management before GNOME's session manager, to hold
 * off sleep, and keeps the cookie from the reply together with the service that gave it.
 * AllowSleep hands that cookie back to the same service's release method. Notify sends a desktop
 * notification without waiting for it. A missing bus or service, an error reply, a timeout or an
 * empty reply leaves the object not keeping awake.
 */
#include "DesktopSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

constexpr int CallMilliseconds = 2000;
const char* const ProgramName = "Clipvane";

struct TService {
  const char* Name;
  const char* Path;
  const char* Interface;
  const char* Inhibit;
  const char* Release;
};
// The release method is spelled "UnInhibit" here and "Uninhibit" for GNOME; bus method names are
// case-sensitive, so each spelling must stay as it is.
const TService PowerManagement = {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
                                  "org.freedesktop.PowerManagement.Inhibit", "Inhibit", "UnInhibit"};
const TService GnomeSession = {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
                               "Inhibit", "Uninhibit"};
constexpr uint GnomeInhibitSuspendAndIdle = 4 | 8;

bool Present(const QDBusConnection& bus, const TService& service) {
  QDBusConnectionInterface* names = bus.interface();
  return names && names->isServiceRegistered(service.Name).value();
}

QDBusMessage Call(const TService& service, const char* method) {
  return QDBusMessage::createMethodCall(service.Name, service.Path, service.Interface, method);
}

}  // namespace

void TDesktopSession::KeepAwake(const QString& reason) {
  if (KeepingAwake()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage request;
  TInhibitor inhibitor = TInhibitor::None;
  if (Present(bus, PowerManagement)) {
    request = Call(PowerManagement, PowerManagement.Inhibit) << QString(ProgramName) << reason;
    inhibitor = TInhibitor::PowerManagement;
  } else if (Present(bus, GnomeSession)) {
    // GNOME's Inhibit takes four arguments: the program name, 0u for no top-level window, the
    // reason, and the flags (12).
    request = Call(GnomeSession, GnomeSession.Inhibit)
              << QString(ProgramName) << 0u << reason << GnomeInhibitSuspendAndIdle;
    inhibitor = TInhibitor::GnomeSession;
  } else {
    return;
  }
  const QDBusMessage reply = bus.call(request, QDBus::Block, CallMilliseconds);
  // An error reply, a timeout or a reply with no arguments returns here with FInhibitor still
  // None, so nothing is held.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  FCookie = reply.arguments().front().toUInt();
  FInhibitor = inhibitor;
}

void TDesktopSession::AllowSleep() {
  if (!KeepingAwake()) return;
  const TService& service = FInhibitor == TInhibitor::PowerManagement ? PowerManagement : GnomeSession;
  // Cleared before the release is sent, so a missing bus or a failed call still leaves the object
  // released, and the destructor's AllowSleep does nothing.
  FInhibitor = TInhibitor::None;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) bus.call(Call(service, service.Release) << FCookie, QDBus::Block, CallMilliseconds);
}

bool TDesktopSession::Notify(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage notify = QDBusMessage::createMethodCall(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
  // The freedesktop Notify arguments in order: program name, 0u to ask for a new notification,
  // icon, summary, body, no actions, no hints, and -1 for the server's default expiry.
  notify << QString(ProgramName) << 0u << QString("clipvane") << summary << body << QStringList() << QVariantMap()
         << -1;
  // send only queues the message; true does not mean that a notification was shown.
  return bus.send(notify);
}

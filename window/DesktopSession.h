// The desktop session's services on its message bus: keeping the system awake while a run converts,
// and telling the user, by a desktop notification, that a run has ended. Where there is no session
// bus, or no service answers, nothing happens and nothing fails.
#pragma once

#include <QString>

class TDesktopSession {
 public:
  ~TDesktopSession() { AllowSleep(); }

  // Asks the session not to suspend or idle until AllowSleep: through the freedesktop power
  // management service, or GNOME's session manager where that is the one present.
  void KeepAwake(const QString& reason);
  void AllowSleep();
  bool KeepingAwake() const { return FInhibitor != TInhibitor::None; }

  // A desktop notification from the program; false when none could be sent.
  static bool Notify(const QString& summary, const QString& body);

 private:
  enum class TInhibitor { None, PowerManagement, GnomeSession };
  TInhibitor FInhibitor = TInhibitor::None;
  uint FCookie = 0;
};

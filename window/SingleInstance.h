// One window per user and desktop: a later start of the program hands its files to the window that is
// already running, through a local socket, and ends. A socket left by a window that crashed is
// replaced by the next start.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;
class TForm1;

class TSingleInstance : public QObject {
 public:
  // The socket of this user (in XDG_RUNTIME_DIR, or the temporary folder with the user's id in the
  // name) and of this desktop session (its display's name).
  static QString SocketName();

  // Hands the files to the window already running; true once it has taken them.
  static bool HandOver(const QStringList& files);

  // Listens for later starts and passes each one's files on, on this thread. False when another
  // window answers on the socket already, or no socket can be made.
  bool Listen(std::function<void(const QStringList&)> onFiles);

 private:
  QLocalServer* FServer = nullptr;
};

// The window takes files handed over by a later start: they go through its intake, and it comes to
// the front.
void TakeHandedOverFiles(TForm1& window, const QStringList& files);

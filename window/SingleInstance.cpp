#include "SingleInstance.h"

#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTimer>

#include "MainForm.h"

namespace {

constexpr int ConnectMilliseconds = 1000;
constexpr int AnswerMilliseconds = 5000;
const QByteArray Taken = "taken";

bool Answers(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  return socket.waitForConnected(ConnectMilliseconds);
}

// The user's own folder for sockets: XDG_RUNTIME_DIR, or a folder of the temporary folder that only
// the user may enter.
QString UserSocketFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
  const QString folder = QDir(QDir::tempPath()).filePath(QString("clipvane-%1").arg(getuid()));
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder;
}

}  // namespace

QString TSingleInstance::SocketName() {
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
  display.replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
  return QDir(UserSocketFolder()).filePath(QString("clipvane%1.socket").arg(display.isEmpty() ? "" : "-" + display));
}

bool TSingleInstance::HandOver(const QStringList& files) {
  QLocalSocket socket;
  socket.connectToServer(SocketName());
  if (!socket.waitForConnected(ConnectMilliseconds)) return false;
  QDataStream out(&socket);
  out << files;
  if (!socket.waitForBytesWritten(AnswerMilliseconds)) return false;
  while (socket.bytesAvailable() < Taken.size())
    if (!socket.waitForReadyRead(AnswerMilliseconds)) return false;
  return socket.read(Taken.size()) == Taken;
}

bool TSingleInstance::Listen(std::function<void(const QStringList&)> onFiles) {
  const QString name = SocketName();
  FServer = new QLocalServer(this);
  if (!FServer->listen(name)) {
    // A socket file without a window behind it was left by one that ended abnormally.
    if (FServer->serverError() != QAbstractSocket::AddressInUseError || Answers(name)) return false;
    QLocalServer::removeServer(name);
    if (!FServer->listen(name)) return false;
  }
  connect(FServer, &QLocalServer::newConnection, this, [this, onFiles] {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, socket, [socket, onFiles] {
        QDataStream in(socket);
        in.startTransaction();
        QStringList files;
        in >> files;
        if (!in.commitTransaction()) return;  // the rest is still on its way
        socket->write(Taken);
        socket->flush();
        onFiles(files);
      });
    }
  });
  return true;
}

void TakeHandedOverFiles(TForm1& window, const QStringList& files) {
  // After the socket's handler has returned: the intake processes events while it probes.
  QTimer::singleShot(0, &window, [&window, files] {
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
    if (!files.isEmpty()) window.AddFiles(files);  // during a run they wait for its end
  });
}

#include "desktop/instance_socket.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <sys/un.h>

namespace dv {

std::string InstanceSocketPath(const std::string& stateDir) {
  return stateDir + "/" + INSTANCE_SOCKET_FILE_NAME;
}

namespace {

bool PathFits(const std::string& path, std::string& error) {
  // A local socket's address holds at most this many bytes, its terminator included.
  if (path.size() < sizeof(sockaddr_un::sun_path)) return true;
  error = "the socket path " + path + " is too long for a local socket";
  return false;
}

}  // namespace

bool CInstanceServer::Listen(const std::string& stateDir, std::string& error) {
  const std::string path = InstanceSocketPath(stateDir);
  if (!PathFits(path, error)) return false;
  const QString name = QString::fromStdString(path);
  // Left by a copy that crashed: the lock says no monitor listens on it any more.
  QLocalServer::removeServer(name);
  // The state directory is the user's own (mode 0700); the socket is the user's alone too.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(name)) {
    error = "cannot listen on " + path + ": " + server_.errorString().toStdString();
    return false;
  }
  connect(&server_, &QLocalServer::newConnection, this, &CInstanceServer::Accept);
  return true;
}

void CInstanceServer::Accept() {
  while (QLocalSocket* connection = server_.nextPendingConnection()) {
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    QPointer<QLocalSocket> guarded(connection);
    connect(connection, &QLocalSocket::readyRead, this, [this, guarded] {
      if (!guarded || !guarded->canReadLine()) return;
      const QByteArray request = guarded->readLine(64);
      if (request != OPEN_REQUEST) {
        guarded->disconnectFromServer();
        return;
      }
      guarded->write(OPEN_ANSWER);
      guarded->flush();
      guarded->disconnectFromServer();
      // Later: the window runs modally for as long as the user keeps it open.
      QTimer::singleShot(0, this, [this] {
        if (onOpenRequest) onOpenRequest();
      });
    });
  }
}

bool AskRunningCopyToOpen(const std::string& stateDir, int timeoutMs, std::string& error) {
  const std::string path = InstanceSocketPath(stateDir);
  if (!PathFits(path, error)) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(timeoutMs)) {
    error = socket.errorString().toStdString();
    return false;
  }
  socket.write(OPEN_REQUEST);
  if (!socket.waitForBytesWritten(timeoutMs)) {
    error = socket.errorString().toStdString();
    return false;
  }
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) {
      error = "the running copy did not answer: " + socket.errorString().toStdString();
      return false;
    }
  }
  if (socket.readLine(64) != OPEN_ANSWER) {
    error = "the running copy gave an unexpected answer";
    return false;
  }
  return true;
}

}  // namespace dv

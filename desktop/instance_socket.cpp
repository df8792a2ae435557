/*
 * Carries a second start's request over a nonblocking Unix stream socket. Listen binds and watches
 * the listener, and Accept gives each pending connection its own read notifier, kept in callers_
 * under its descriptor. Read gathers bytes until a line feed and answers only OPEN_REQUEST, and
 * Drop closes the caller. AskRunningCopyToOpen is the blocking client side. The destructor closes
 * every caller and the listener, and removes the socket file only when Listen succeeded.
 */
#include "desktop/instance_socket.h"

#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dv {

namespace {

// A request is one short line; anything longer is not one.
constexpr std::size_t MAX_REQUEST = 64;

// Where sun_path holds 108 bytes, as on Linux, a 107-byte path fits and a 108-byte one is refused.
// The copy includes the terminator.
bool Address(const std::string& path, sockaddr_un& address, std::string& error) {
  // A local socket's address holds at most this many bytes, its terminator included.
  if (path.size() >= sizeof(address.sun_path)) {
    error = "the socket path " + path + " is too long for a local socket";
    return false;
  }
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads errno, so it must run before any other call can change it.
std::string Why(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::string InstanceSocketPath(const std::string& stateDir) {
  return stateDir + "/" + INSTANCE_SOCKET_FILE_NAME;
}

CInstanceServer::~CInstanceServer() {
  for (auto& [fd, caller] : callers_) ::close(fd);
  if (listener_ >= 0) {
    ::close(listener_);
    ::unlink(path_.c_str());
  }
}

bool CInstanceServer::Listen(const std::string& stateDir, std::string& error) {
  path_ = InstanceSocketPath(stateDir);
  sockaddr_un address{};
  if (!Address(path_, address, error)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = Why("cannot make a local socket");
    return false;
  }
  // Left by a copy that crashed: the lock says no monitor listens on it any more.
  ::unlink(path_.c_str());
  // The chmod to owner read and write limits connecting to the owner. A failure in any of the
  // three steps closes the descriptor and gives one message.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(path_.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 4) != 0) {
    error = Why("cannot listen on " + path_);
    ::close(fd);
    return false;
  }
  listener_ = fd;
  incoming_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(incoming_.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
  return true;
}

// The listener is nonblocking, so the loop takes every queued connection and stops at the first
// failing accept4, normally once the queue is empty.
void CInstanceServer::Accept() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    Caller& caller = callers_[fd];
    caller.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(caller.readable.get(), &QSocketNotifier::activated, this, [this, fd] { Read(fd); });
  }
}

// EAGAIN and EINTR wait for the next wakeup, while end of stream or another error drops the
// caller. Without a line feed the caller is kept until 64 bytes pile up; "op" then "en\n" matches
// on the second read.
void CInstanceServer::Read(int fd) {
  auto found = callers_.find(fd);
  if (found == callers_.end()) return;
  std::string& received = found->second.received;
  char buffer[MAX_REQUEST];
  const ssize_t got = ::read(fd, buffer, sizeof(buffer));
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) return Drop(fd);
  received.append(buffer, static_cast<std::size_t>(got));
  const std::size_t end = received.find('\n');
  if (end == std::string::npos) {
    if (received.size() >= MAX_REQUEST) Drop(fd);
    return;
  }
  // Only the text up to the first line feed counts, so bytes after it are ignored. Any other line
  // is dropped without an answer.
  const bool open = received.substr(0, end + 1) == OPEN_REQUEST;
  if (open) {
    const std::size_t length = std::strlen(OPEN_ANSWER);
    if (::send(fd, OPEN_ANSWER, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
      // The caller gave up; the request stands all the same.
    }
  }
  Drop(fd);
  if (!open) return;
  // Later: the window runs modally for as long as the user keeps it open.
  QTimer::singleShot(0, this, [this] {
    if (onOpenRequest) onOpenRequest();
  });
}

void CInstanceServer::Drop(int fd) {
  auto found = callers_.find(fd);
  if (found == callers_.end()) return;
  // Disabled first so that nothing fires for a descriptor that is about to be closed and may be
  // reused.
  found->second.readable->setEnabled(false);
  // Deleted later: this may run inside the notifier's own signal.
  found->second.readable.release()->deleteLater();
  callers_.erase(found);
  ::close(fd);
}

// Each poll waits up to timeoutMs, so an answer that arrives in several pieces can take longer in
// all. Only an exact OPEN_ANSWER is success.
bool AskRunningCopyToOpen(const std::string& stateDir, int timeoutMs, std::string& error) {
  sockaddr_un address{};
  if (!Address(InstanceSocketPath(stateDir), address, error)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = Why("cannot make a local socket");
    return false;
  }
  auto fail = [&](const std::string& what) {
    error = Why(what);
    ::close(fd);
    return false;
  };
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return fail("cannot reach " + InstanceSocketPath(stateDir));
  const std::size_t length = std::strlen(OPEN_REQUEST);
  if (::send(fd, OPEN_REQUEST, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length))
    return fail("cannot send the request");
  std::string answer;
  while (answer.find('\n') == std::string::npos && answer.size() < MAX_REQUEST) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // A poll timeout sets no errno, so ETIMEDOUT is set for Why to report.
      errno = ready == 0 ? ETIMEDOUT : errno;
      return fail("the running copy did not answer");
    }
    char buffer[MAX_REQUEST];
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got <= 0) {
      // End of stream sets no errno, so ECONNRESET is set for the message.
      if (got == 0) errno = ECONNRESET;
      return fail("the running copy did not answer");
    }
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (answer != OPEN_ANSWER) {
    error = "the running copy gave an unexpected answer";
    return false;
  }
  return true;
}

}  // namespace dv

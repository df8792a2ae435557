// The running monitor's answer to a second start: a local socket in the state directory, on
// which a copy started while the monitor runs asks it to open its window, and then ends. The
// instance lock decides which copy is the monitor; the socket only carries the request. Plain
// Unix sockets watched by the event loop: the monitor needs no network library for this.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace dv {

inline constexpr const char* INSTANCE_SOCKET_FILE_NAME = "monitor.socket";
// What a second start sends, and what the monitor answers once it has taken the request.
inline constexpr const char* OPEN_REQUEST = "open\n";
inline constexpr const char* OPEN_ANSWER = "ok\n";

// The socket's path for `stateDir`.
std::string InstanceSocketPath(const std::string& stateDir);

class CInstanceServer : public QObject {
  Q_OBJECT

 public:
  CInstanceServer() = default;
  ~CInstanceServer() override;

  // Listens on the socket of `stateDir`, replacing one that a copy left behind (only the holder
  // of the instance lock listens). False, with `error` set, when it cannot.
  bool Listen(const std::string& stateDir, std::string& error);

  // Called, from the event loop, for each request to open the window.
  std::function<void()> onOpenRequest;

 private:
  struct Caller {
    std::unique_ptr<QSocketNotifier> readable;
    std::string received;
  };
  void Accept();
  void Read(int fd);
  void Drop(int fd);

  int listener_ = -1;
  std::string path_;
  std::unique_ptr<QSocketNotifier> incoming_;
  std::map<int, Caller> callers_;
};

// For a second start: asks the monitor running on `stateDir` to open its window and waits up to
// `timeoutMs` for its answer. False, with `error` set, when it could not be asked.
bool AskRunningCopyToOpen(const std::string& stateDir, int timeoutMs, std::string& error);

}  // namespace dv

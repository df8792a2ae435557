#include "platform/linux/ata_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/sg_ata_channel.h"

namespace dv::linuxdev {

using platform::DeviceFault;
using platform::FaultKind;
using platform::UniqueFd;

namespace {

// The helper gives up on a drive after the command timeout; a helper that has not answered well
// after that is hung, and is stopped.
constexpr auto HELPER_TIMEOUT = std::chrono::milliseconds(ATA_COMMAND_TIMEOUT_MS + 5000);
// An idle helper ends as soon as its input does; one that has not after this is stopped.
constexpr auto HELPER_END_WAIT = std::chrono::milliseconds(2000);

// Waits until the child `pid` has ended, at most `wait`; true when it has (it is then reaped,
// its status in `status`). Woken by the child's end itself where the kernel offers a process
// descriptor, so an idle helper that ends at once costs no polling delay.
bool AwaitEnd(pid_t pid, std::chrono::milliseconds wait, int& status) {
  UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid) return true;
    if (waited < 0 && errno != EINTR) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (process) {
      pollfd watch{process.get(), POLLIN, 0};
      ::poll(&watch, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// Stops the child `pid` for good and reaps it; false when its status was collected elsewhere.
bool Kill(pid_t pid, int& status) {
  ::kill(pid, SIGKILL);
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return waited == pid;
}

const char* kInstallHint =
    "run as root, or install the helper with its capabilities (cmake --install as root)";

// A descriptor above the standard ones, so that handing it to the helper as its stdin and stdout
// cannot overwrite another, even in a process started with those closed.
bool AboveStandard(UniqueFd& fd) {
  if (fd.get() > STDERR_FILENO) return true;
  fd = UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  return static_cast<bool>(fd);
}

// The helper's reason as one printable line.
std::string ReasonLine(const std::vector<uint8_t>& payload) {
  std::string text(payload.begin(), payload.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

// Whether the helper goes on after answering with `status`: only a drive's answer to a command
// leaves it serving; a refusal, a broken frame or a failed open ends it.
bool ServesOn(int status) {
  return status == static_cast<int>(HelperExit::Done) || FaultKindOf(status).has_value();
}

}  // namespace

AtaHelper::AtaHelper(std::string program, std::string launcher)
    : program_(std::move(program)), launcher_(std::move(launcher)) {}

std::variant<std::unique_ptr<HelperSession>, DeviceFault> AtaHelper::Start(
    const std::string& device) const {
  auto noHelper = [&](const std::string& what) {
    return DeviceFault{FaultKind::PermissionRefusedNoHelper, device,
                       program_ + " " + what + "; " + kInstallHint};
  };
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return noHelper("cannot be started (" + std::string(std::strerror(errno)) + ")");
  UniqueFd mine(ends[0]), theirs(ends[1]);
  if (!AboveStandard(mine) || !AboveStandard(theirs))
    return noHelper("cannot be started (" + std::string(std::strerror(errno)) + ")");

  std::vector<std::string> words;
  if (!launcher_.empty()) words.push_back(launcher_);
  words.push_back(program_);
  words.push_back(device);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The helper needs no environment, and gets none.
  char* envp[] = {nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // Whatever this process blocks or ignores (a desktop may ignore SIGPIPE) is not the helper's.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  theirs.Reset();
  if (spawned == ENOENT)
    return noHelper(launcher_.empty() ? "is missing" : "or " + launcher_ + " is missing");
  if (spawned != 0)
    return noHelper("cannot be started (" + std::string(std::strerror(spawned)) + ")");

  std::unique_ptr<HelperSession> session(new HelperSession(*this, device, pid, std::move(mine)));
  int status = 0;
  auto opened = session->Await(status);
  if (auto* fault = std::get_if<DeviceFault>(&opened)) return *fault;
  if (status != static_cast<int>(HelperExit::Done))
    return session->FaultOf(status, ReasonLine(std::get<std::vector<uint8_t>>(opened)));
  return session;
}

HelperSession::HelperSession(const AtaHelper& helper, std::string device, pid_t pid,
                             UniqueFd socket)
    : helper_(helper), device_(std::move(device)), pid_(pid), socket_(std::move(socket)) {}

HelperSession::~HelperSession() {
  Stop();
}

void HelperSession::Stop() {
  if (pid_ <= 0) return;
  socket_.Reset();  // the helper's input ends, and so does an idle helper
  int status = 0;
  if (!AwaitEnd(pid_, HELPER_END_WAIT, status)) Kill(pid_, status);
  pid_ = -1;
}

DeviceFault HelperSession::FaultOf(int status, const std::string& reason) const {
  auto noHelper = [&](const std::string& what) {
    return DeviceFault{FaultKind::PermissionRefusedNoHelper, device_,
                       helper_.program() + " " + what + "; " + kInstallHint};
  };
  std::optional<FaultKind> kind = FaultKindOf(status);
  if (kind == FaultKind::PermissionRefused) return noHelper("cannot stand in: " + reason);
  if (kind) return {*kind, device_, reason};
  switch (static_cast<HelperExit>(status)) {
    case HelperExit::DeviceRefused:
      return {FaultKind::PermissionRefused, device_, ATA_HELPER_NAME + std::string(": ") + reason};
    case HelperExit::CommandRefused:
      return {FaultKind::BadRequest, device_, ATA_HELPER_NAME + std::string(": ") + reason};
    default:
      return noHelper("failed (status " + std::to_string(status) + ")" +
                      (reason.empty() ? "" : ": " + reason));
  }
}

// The helper gave no answer: it is stopped (if it has not ended by itself), and what became of
// it is the fault.
DeviceFault HelperSession::Ended(const std::string& what, bool tellExitCode) {
  auto noHelper = [&](const std::string& why) {
    return DeviceFault{FaultKind::PermissionRefusedNoHelper, device_,
                       helper_.program() + " " + why + "; " + kInstallHint};
  };
  int status = 0;
  bool reaped = false, killed = false;
  if (pid_ > 0) {
    socket_.Reset();
    // A helper whose output ended is on its way out; one that stays is stopped.
    reaped = AwaitEnd(pid_, std::chrono::milliseconds(500), status);
    if (!reaped) {
      killed = true;
      reaped = Kill(pid_, status);
    }
    pid_ = -1;
  }
  if (!reaped) return noHelper(what + ", and its exit status was collected elsewhere");
  if (WIFSIGNALED(status) && !killed)
    return noHelper("ended with signal " + std::to_string(WTERMSIG(status)));
  if (WIFEXITED(status) && tellExitCode)
    return noHelper(what + " (exit code " + std::to_string(WEXITSTATUS(status)) + ")");
  return noHelper(what);
}

std::variant<std::vector<uint8_t>, DeviceFault> HelperSession::Await(int& status) {
  auto deadline = std::chrono::steady_clock::now() + HELPER_TIMEOUT;
  for (;;) {
    std::size_t used = 0;
    auto decoded = DecodeHelperAnswers(pending_, used);
    if (std::holds_alternative<std::string>(decoded))
      return Ended("wrote more than a helper answers");
    auto& answers = std::get<std::vector<HelperAnswer>>(decoded);
    if (!answers.empty()) {
      // The helper answers one frame per request; the first one is this request's.
      std::size_t first = HELPER_ANSWER_HEADER_SIZE + answers.front().payload.size();
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(first));
      status = static_cast<int>(answers.front().status);
      return std::move(answers.front().payload);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      Ended("did not answer in time");
      return DeviceFault{FaultKind::Timeout, device_,
                         ATA_HELPER_NAME + std::string(" did not finish")};
    }
    pollfd watch{socket_.get(), POLLIN, 0};
    int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return Ended("cannot be read from");
    if (ready <= 0) continue;
    uint8_t buffer[1024];
    ssize_t got = ::read(socket_.get(), buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return Ended("ended without answering", true);
    pending_.insert(pending_.end(), buffer, buffer + got);
  }
}

std::variant<std::vector<uint8_t>, DeviceFault> HelperSession::Exchange(
    const std::vector<uint8_t>& frame, std::size_t expected) {
  if (ended_) return *ended_;
  auto end = [this](DeviceFault fault) {
    ended_ = fault;
    Stop();
    return fault;
  };
  std::size_t sent = 0;
  while (sent < frame.size()) {
    ssize_t n = ::send(socket_.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return end(Ended("stopped taking requests"));
    sent += static_cast<std::size_t>(n);
  }
  int status = 0;
  auto answer = Await(status);
  if (auto* fault = std::get_if<DeviceFault>(&answer)) return end(*fault);
  std::vector<uint8_t>& payload = std::get<std::vector<uint8_t>>(answer);
  if (status != static_cast<int>(HelperExit::Done)) {
    DeviceFault fault = FaultOf(status, ReasonLine(payload));
    if (!ServesOn(status)) return end(fault);
    return fault;
  }
  if (payload.size() != expected)
    return end(DeviceFault{FaultKind::PermissionRefusedNoHelper, device_,
                           helper_.program() + " answered " + std::to_string(payload.size()) +
                               " bytes instead of " + std::to_string(expected) + "; " +
                               kInstallHint});
  return std::move(payload);
}

std::optional<DeviceFault> HelperSession::Send(const platform::AtaCommand& command, Sector& sector,
                                               platform::AtaRegisters& returned) {
  const bool dataIn = command.data == platform::AtaData::In;
  auto answer =
      Exchange(EncodeHelperRequest(command), HELPER_REGISTERS_SIZE + (dataIn ? SECTOR_SIZE : 0));
  if (auto* fault = std::get_if<DeviceFault>(&answer)) return *fault;
  const std::vector<uint8_t>& payload = std::get<std::vector<uint8_t>>(answer);
  returned = {payload[0], payload[1], payload[2], payload[3], payload[4], payload[5], payload[6]};
  if (dataIn) std::copy(payload.begin() + HELPER_REGISTERS_SIZE, payload.end(), sector.begin());
  return std::nullopt;
}

std::optional<DeviceFault> HelperSession::Send(const platform::NvmeAdminCommand& command,
                                               std::span<uint8_t> data, uint32_t& result) {
  if (data.size() < command.dataLength)
    return DeviceFault{FaultKind::BadRequest, device_, "no room for the command's data",
                       platform::Protocol::Nvme};
  auto answer =
      Exchange(EncodeHelperRequest(command), HELPER_NVME_RESULT_SIZE + command.dataLength);
  if (auto* fault = std::get_if<DeviceFault>(&answer)) {
    fault->protocol = platform::Protocol::Nvme;
    return *fault;
  }
  const std::vector<uint8_t>& payload = std::get<std::vector<uint8_t>>(answer);
  result = payload[0] | (payload[1] << 8) | (payload[2] << 16) |
           (static_cast<uint32_t>(payload[3]) << 24);
  std::copy(payload.begin() + HELPER_NVME_RESULT_SIZE, payload.end(), data.begin());
  return std::nullopt;
}

}  // namespace dv::linuxdev

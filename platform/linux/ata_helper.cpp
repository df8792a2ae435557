#include "platform/linux/ata_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/ata_pass_through.h"
#include "platform/linux/sg_ata_channel.h"
#include "platform/unique_fd.h"

namespace dv::linuxdev {

using platform::UniqueFd;

namespace {

// The helper gives up on a drive after the command timeout; a helper still running well after
// that is hung, and is stopped.
constexpr auto HELPER_TIMEOUT = std::chrono::milliseconds(ATA_COMMAND_TIMEOUT_MS + 5000);
// The longest answer is 528 bytes and a reason one line: more is not the helper talking.
constexpr std::size_t MAX_OUTPUT = 4096;

const char* kInstallHint =
    "run as root, or install the helper with its capabilities (cmake --install as root)";

// A pipe whose ends lie above the standard descriptors, so that handing them to the helper as
// its stdin and stdout cannot overwrite one another, even in a process started with those closed.
bool MakePipe(UniqueFd& read, UniqueFd& write) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  UniqueFd ends[2] = {UniqueFd(fds[0]), UniqueFd(fds[1])};
  for (UniqueFd& end : ends)
    if (end.get() <= STDERR_FILENO) {
      end = UniqueFd(::fcntl(end.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
      if (!end) return false;
    }
  read = std::move(ends[0]);
  write = std::move(ends[1]);
  return true;
}

// The helper's reason as one printable line.
std::string ReasonLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace

struct AtaHelper::Outcome {
  int spawnError = 0;  // errno of starting the helper; 0 when it started
  bool timedOut = false;
  bool overflow = false;
  bool statusLost = false;  // someone else collected the helper's exit status
  int exitCode = -1;        // -1 unless it exited normally
  int signal = 0;           // the signal that ended it
  std::string out;
};

AtaHelper::AtaHelper(std::string program, std::string launcher)
    : program_(std::move(program)), launcher_(std::move(launcher)) {}

AtaHelper::Outcome AtaHelper::Run(const std::vector<std::string>& arguments,
                                  std::span<const uint8_t> input) const {
  Outcome outcome;
  // The request goes into the pipe before the helper starts: it fits the pipe's buffer, and a
  // helper that ends without reading it cannot raise SIGPIPE in this process.
  UniqueFd inRead, inWrite, outRead, outWrite;
  if (!MakePipe(inRead, inWrite)) {
    outcome.spawnError = errno;
    return outcome;
  }
  if (!input.empty() &&
      ::write(inWrite.get(), input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    outcome.spawnError = errno ? errno : EIO;
    return outcome;
  }
  inWrite.Reset();
  if (!MakePipe(outRead, outWrite)) {
    outcome.spawnError = errno;
    return outcome;
  }

  std::vector<std::string> words;
  if (!launcher_.empty()) words.push_back(launcher_);
  words.push_back(program_);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The helper needs no environment, and gets none.
  char* envp[] = {nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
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
  inRead.Reset();
  outWrite.Reset();
  if (spawned != 0) {
    outcome.spawnError = spawned;
    return outcome;
  }

  auto deadline = std::chrono::steady_clock::now() + HELPER_TIMEOUT;
  bool stop = false;
  while (!stop) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = stop = true;
      break;
    }
    pollfd watch{outRead.get(), POLLIN, 0};
    int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) stop = true;
    if (ready <= 0) continue;
    char buffer[1024];
    ssize_t got = ::read(outRead.get(), buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    if (outcome.out.size() + static_cast<std::size_t>(got) > MAX_OUTPUT) {
      outcome.overflow = stop = true;
      break;
    }
    outcome.out.append(buffer, static_cast<std::size_t>(got));
  }
  if (stop) ::kill(pid, SIGKILL);
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) {
    outcome.statusLost = true;
  } else if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

DeviceFault AtaHelper::FaultOf(const Outcome& outcome, const std::string& device) const {
  auto noHelper = [&](const std::string& what) {
    return DeviceFault{FaultKind::PermissionRefusedNoHelper, device,
                       program_ + " " + what + "; " + kInstallHint};
  };
  if (outcome.spawnError == ENOENT)
    return noHelper(launcher_.empty() ? "is missing" : "or " + launcher_ + " is missing");
  if (outcome.spawnError != 0)
    return noHelper("cannot be started (" + std::string(std::strerror(outcome.spawnError)) + ")");
  if (outcome.timedOut)
    return {FaultKind::Timeout, device, ATA_HELPER_NAME + std::string(" did not finish")};
  if (outcome.overflow) return noHelper("wrote more than a helper answers");
  if (outcome.statusLost) return noHelper("ended, but its exit status was collected elsewhere");
  if (outcome.signal != 0) return noHelper("ended with signal " + std::to_string(outcome.signal));

  std::string reason = ReasonLine(outcome.out);
  std::optional<FaultKind> kind = FaultKindOf(outcome.exitCode);
  if (kind == FaultKind::PermissionRefused) return noHelper("cannot stand in: " + reason);
  if (kind) return {*kind, device, reason};
  switch (static_cast<HelperExit>(outcome.exitCode)) {
    case HelperExit::DeviceRefused:
      return {FaultKind::PermissionRefused, device, ATA_HELPER_NAME + std::string(": ") + reason};
    case HelperExit::CommandRefused:
      return {FaultKind::BadRequest, device, ATA_HELPER_NAME + std::string(": ") + reason};
    default:
      return noHelper("failed (exit code " + std::to_string(outcome.exitCode) + ")" +
                      (reason.empty() ? "" : ": " + reason));
  }
}

std::optional<DeviceFault> AtaHelper::Open(const std::string& device) const {
  if (opened_.count(device)) return std::nullopt;
  Outcome outcome = Run({ATA_HELPER_OPEN_OPTION, device}, {});
  if (outcome.spawnError != 0 || outcome.exitCode != 0 || outcome.overflow)
    return FaultOf(outcome, device);
  opened_.insert(device);
  return std::nullopt;
}

std::optional<DeviceFault> AtaHelper::Send(const std::string& device, uint32_t controlCode,
                                           std::span<const uint8_t> in,
                                           std::span<uint8_t> out) const {
  // Planned here as the direct path plans it: the same refusals, and the answer's length.
  auto planned = PlanPassThrough(controlCode, in, out.size());
  if (auto* fault = std::get_if<DeviceFault>(&planned)) {
    fault->device = device;
    return *fault;
  }
  std::size_t answerLength = std::get<PassThroughPlan>(planned).answerLength;
  auto request = EncodeHelperRequest(controlCode, in.first(SENDCMDIN_HEADER_SIZE));
  Outcome outcome = Run({device}, request);
  std::optional<DeviceFault> fault;
  if (outcome.spawnError != 0 || outcome.exitCode != 0 || outcome.overflow)
    fault = FaultOf(outcome, device);
  else if (outcome.out.size() != answerLength)
    fault =
        DeviceFault{FaultKind::PermissionRefusedNoHelper, device,
                    program_ + " answered " + std::to_string(outcome.out.size()) +
                        " bytes instead of " + std::to_string(answerLength) + "; " + kInstallHint};
  if (fault) {
    // Gone, or no longer served: the next open asks the helper again.
    if (fault->kind == FaultKind::NoSuchDevice || fault->kind == FaultKind::PermissionRefused ||
        fault->kind == FaultKind::PermissionRefusedNoHelper)
      opened_.erase(device);
    return fault;
  }
  std::memcpy(out.data(), outcome.out.data(), answerLength);
  return std::nullopt;
}

}  // namespace dv::linuxdev

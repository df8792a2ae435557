#include "history/history_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace dv {
namespace {

// Repeats a positioned read or write, which may move fewer bytes than asked, until `size` bytes
// have moved, it fails or it reaches the end of the file; the number of bytes moved.
template <typename Transfer>
std::size_t TransferWhole(std::size_t size, Transfer transfer) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = transfer(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

bool IsHistoryFileName(std::string_view name) {
  if (name.size() != 8 || name.substr(0, 2) != "Dr" || name[2] < 'a' || name[2] > 'z') return false;
  for (char c : name.substr(3))
    if (c < '0' || c > '9') return false;
  return true;
}

std::string HistoryFileName(char letter, long threadId) {
  char name[16];
  std::snprintf(name, sizeof name, "Dr%c%05ld", letter, threadId % 100000);
  return name;
}

bool LockFile(int fd, int operation, std::chrono::milliseconds wait) {
  // flock has no timeout of its own: poll, backing off, until the deadline.
  auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

int AppendRecord(int fd, const char* bytes, std::size_t size) {
  struct stat info {};
  if (size == 0) return EINVAL;
  if (::fstat(fd, &info) != 0) return errno;
  // A torn tail left by an append that was killed mid-write is overwritten, so that it never
  // shifts the records after it.
  const off_t end = info.st_size - static_cast<off_t>(static_cast<uint64_t>(info.st_size) % size);
  errno = 0;
  std::size_t written = TransferWhole(size, [&](std::size_t done) {
    return ::pwrite(fd, bytes + done, size - done, end + static_cast<off_t>(done));
  });
  if (written == size) return 0;
  const int error = errno ? errno : EIO;  // a write of nothing without an error is no write
  while (::ftruncate(fd, end) != 0 && errno == EINTR) {
  }
  return error;
}

uint64_t RecordCount(int fd, std::size_t size) {
  struct stat info {};
  if (size == 0 || ::fstat(fd, &info) != 0 || info.st_size < 0) return 0;
  return static_cast<uint64_t>(info.st_size) / size;
}

std::size_t ReadRecord(int fd, std::size_t size, uint64_t n, char* buffer) {
  const auto start = static_cast<off_t>(n * size);
  return TransferWhole(size, [&](std::size_t done) {
    return ::pread(fd, buffer + done, size - done, start + static_cast<off_t>(done));
  });
}

}  // namespace dv

// One drive's failure history on disk: a headerless file of fixed-size records, record k at byte
// size × k. A record is written whole or not at all; a tail shorter than a record is what an
// interrupted append left behind and is not a record.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dv {

// "Dr", a lower-case letter and five digits: the only names a history file is given.
bool IsHistoryFileName(std::string_view name);

// "Dr", `letter` and the last five decimal digits of `threadId`, with leading zeros.
std::string HistoryFileName(char letter, long threadId);

// Takes the advisory lock `operation` (LOCK_EX or LOCK_SH) on `fd`, waiting at most `wait`
// while another process holds a conflicting one. The lock goes with the descriptor. False with
// errno set (EWOULDBLOCK when the wait ran out) when it was not taken.
bool LockFile(int fd, int operation, std::chrono::milliseconds wait);

// Writes one record right after the last whole record, completing short writes. Returns 0, or on
// failure the error (an errno value), with the file cut back to its whole records. The caller
// holds LOCK_EX.
int AppendRecord(int fd, const char* bytes, std::size_t size);

// The number of whole records of `size` bytes in the file.
uint64_t RecordCount(int fd, std::size_t size);

// Reads record `n` into `buffer`; the number of bytes read.
std::size_t ReadRecord(int fd, std::size_t size, uint64_t n, char* buffer);

}  // namespace dv

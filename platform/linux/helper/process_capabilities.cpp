/*
 * Narrows and raises the process's Linux capabilities through the raw capget and capset system
 * calls. Each change reads both 32-bit words of every set, edits them and writes them back.
 * KeepOnlyCapabilities cuts the permitted set down once and clears the others. RaisedCapability
 * then puts one still-permitted capability in effect for a scope, and CapabilityPermitted tells
 * beforehand whether that can work.
 */
#include "platform/linux/helper/process_capabilities.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace dv::linuxdev {
namespace {

// The kernel's two 32-bit words per set (version 3), without a library in between.
struct CapabilitySets {
  __user_cap_data_struct data[2]{};
};

bool Get(CapabilitySets& sets) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, sets.data) == 0;
}

bool Set(CapabilitySets& sets) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, sets.data) == 0;
}

// The bit within its 32-bit word; the word itself is capability / 32, so capability 33 is bit 1 of
// word 1.
uint32_t Bit(int capability) {
  return 1u << (capability % 32);
}

}  // namespace

bool KeepOnlyCapabilities(std::initializer_list<int> keep) {
  CapabilitySets sets;
  if (!Get(sets)) return false;
  uint32_t wanted[2] = {0, 0};
  for (int capability : keep) wanted[capability / 32] |= Bit(capability);
  for (int word = 0; word < 2; ++word) {
    sets.data[word].permitted &= wanted[word];
    // Effective is cleared as well, so nothing stays in force after the drop until a
    // RaisedCapability puts one back.
    sets.data[word].effective = 0;
    sets.data[word].inheritable = 0;
  }
  if (!Set(sets)) return false;
  // Ambient capabilities would survive an exec; the helper execs nothing, but holds none either.
  return ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 || errno == EINVAL;
}

bool CapabilityPermitted(int capability) {
  CapabilitySets sets;
  return Get(sets) && (sets.data[capability / 32].permitted & Bit(capability)) != 0;
}

RaisedCapability::RaisedCapability(int capability) : capability_(capability) {
  CapabilitySets sets;
  if (!Get(sets) || !(sets.data[capability / 32].permitted & Bit(capability))) return;
  sets.data[capability / 32].effective |= Bit(capability);
  raised_ = Set(sets);
}

RaisedCapability::~RaisedCapability() {
  if (!raised_) return;
  CapabilitySets sets;
  // The sets are read afresh rather than saved from the constructor, so only this one effective
  // bit changes.
  if (!Get(sets)) return;
  sets.data[capability_ / 32].effective &= ~Bit(capability_);
  Set(sets);
}

}  // namespace dv::linuxdev

// The helper's privilege, held as narrowly as the kernel allows: of whatever capabilities the
// helper was started with (a file capability, or root through a launcher) it keeps only the ones
// its job needs, and has each in effect only around the one call that needs it.
#pragma once

#include <initializer_list>

namespace dv::linuxdev {

// Drops every capability but `keep` from the permitted set, empties the effective, inheritable
// and ambient sets. False when the kernel refuses.
bool KeepOnlyCapabilities(std::initializer_list<int> keep);

// Whether `capability` is permitted, so that it can be raised.
bool CapabilityPermitted(int capability);

// Puts a permitted capability in effect for its own lifetime; does nothing for one that is not
// permitted (the call it guards then fails as it would for any user).
class RaisedCapability {
 public:
  explicit RaisedCapability(int capability);
  ~RaisedCapability();
  RaisedCapability(const RaisedCapability&) = delete;
  RaisedCapability& operator=(const RaisedCapability&) = delete;

 private:
  int capability_;
  bool raised_ = false;
};

}  // namespace dv::linuxdev

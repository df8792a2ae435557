/*
 * Linux gettid gives the kernel's thread id; the main thread's id equals the process id.
 */
#include "platform/thread_id.h"

#include <unistd.h>

namespace dv::platform {

long CurrentThreadId() {
  return static_cast<long>(::gettid());
}

}  // namespace dv::platform

// The identifier of the calling thread, as the kernel numbers it; history file names carry its
// last digits.
#pragma once

namespace dv::platform {

long CurrentThreadId();

}  // namespace dv::platform

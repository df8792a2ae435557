// Whether a character device is an NVMe controller, the one kind of character device the helper
// opens: its admin commands are how an NVMe drive's health is read.
#pragma once

#include <sys/types.h>

namespace dv::linuxdev {

// True when the kernel files the character device `device` under the nvme class.
bool IsNvmeControllerDevice(dev_t device);

}  // namespace dv::linuxdev

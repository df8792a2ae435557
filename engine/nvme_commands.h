// The NVMe admin commands the engine sends: the two identify commands that describe a drive and
// the read of its SMART / Health Information log. All three only read.
#pragma once

#include "platform/nvme_command.h"

namespace dv {

// Identify Controller (CNS 1): model, serial number and firmware revision.
platform::NvmeAdminCommand IdentifyControllerCommand(int index);
// Identify Namespace (CNS 0) of namespace 1: its size and block format.
platform::NvmeAdminCommand IdentifyNamespaceCommand(int index);
// Get Log Page of the SMART / Health Information log (log 2) of the whole controller, 512 bytes.
platform::NvmeAdminCommand HealthLogCommand(int index);

}  // namespace dv

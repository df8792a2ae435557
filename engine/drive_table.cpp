/*
 * Constructs the drive table around the platform that opens its channels.
 */
#include "engine/drive_table.h"

namespace dv {

CDriveTable::CDriveTable(platform::DevicePlatform& devices) : devices_(devices) {}

}  // namespace dv

// Where the monitor finds diskvigil-ata: beside its own executable (a build tree, an unpacked
// bundle), else where the install step put it.
#pragma once

#include <string>

#include "platform/linux/ata_helper.h"

namespace dv::linuxdev {

// The installed path, fixed when the program is built (LIBEXECDIR/diskvigil/diskvigil-ata).
std::string InstalledAtaHelperProgram();

// The helper beside the running executable when there is one, else the installed path (which
// may be missing; using it then says so).
std::string FindAtaHelperProgram();

// The helper as this build runs it: found as above, started through the launcher chosen when the
// program was built (none: the helper carries its own file capability).
AtaHelper DefaultAtaHelper();

}  // namespace dv::linuxdev

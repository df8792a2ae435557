// Where the monitor finds diskvigil-ata: beside its own executable (the build tree), else where
// the install step puts it, LIBEXECDIR/diskvigil, found from the executable's own directory in
// BINDIR so that an installation under any prefix finds its own helper.
#pragma once

#include <string>

#include "platform/linux/ata_helper.h"

namespace dv::linuxdev {

// The helper beside the running executable when there is one, else the installed path (which
// may be missing; using it then says so).
std::string FindAtaHelperProgram();

// The helper as this build runs it: found as above, started through the launcher chosen when the
// program was built (none: the helper carries its own file capability).
AtaHelper DefaultAtaHelper();

}  // namespace dv::linuxdev

// Writes a whole file so that a reader sees either the old contents or the new, never a part:
// the text goes to a temporary file beside it, which then takes the file's name.
#pragma once

#include <string>

namespace dv::platform {

// False, with the reason in `error`, when the file could not be written; the old file (if any)
// is then left as it was. A new file gets mode 0644 less the umask.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error);

}  // namespace dv::platform

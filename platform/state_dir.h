// The state directory: where the registry store and the history files live. Chosen by the
// --state-dir option, else DISKVIGIL_STATE_DIR, else a per-system or per-user default.
#pragma once

#include <optional>
#include <string>

namespace dv::platform {

// Everything the choice depends on, so that it can be made without touching the environment.
struct StateDirInputs {
  std::string option;        // --state-dir, empty when not given
  std::string envStateDir;   // DISKVIGIL_STATE_DIR, empty when unset
  bool isRoot = false;       // effective user id 0
  std::string xdgStateHome;  // XDG_STATE_HOME, empty when unset
  std::string home;          // the user's home directory
};

// The directory the inputs name, made absolute and free of "." and ".." components. Empty when
// nothing usable is given (a non-root user without a home directory).
std::string ChooseStateDir(const StateDirInputs& inputs);

// ChooseStateDir on this process's environment and user.
std::string ResolveStateDir(const std::string& option);

// Where the demonstration on the bundled simulated bay keeps its state: the option when given,
// else `diskvigil-demo` beside the user's own state directories, so that trying the demo never
// touches the real settings and histories (DISKVIGIL_STATE_DIR and the system directory of root
// name those). Empty when nothing usable is given.
std::string ChooseDemoStateDir(const StateDirInputs& inputs);
std::string ResolveDemoStateDir(const std::string& option);

// Makes the directory ready for use: creates it when it is missing, with mode 0700 (and any missing
// parent the same way), and resolves any symbolic link in its path once, since where it lies is
// the user's choice (a home directory linked to another disk is common). Returns the resolved
// directory. Nothing, with a message that names the directory and says how to mend it, when it
// cannot be created, is no directory, belongs to another user than this one (or root), or may be
// written by others: a file planted there by another user could redirect or stop what this
// program, perhaps run by root, reads and writes.
std::optional<std::string> PrepareStateDir(const std::string& dir, std::string& error);

}  // namespace dv::platform

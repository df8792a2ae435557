// Runs a piece of a test as an unprivileged user (nobody), as a desktop user would run the
// monitor, and makes a copy of the privileged helper that carries its file capabilities. Both
// need root; callers skip where they cannot be had.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "support/sim_fixture.h"

namespace dv::test {

inline constexpr unsigned NOBODY = 65534;

// Runs `work` in a child process that has become nobody (no supplementary groups) and returns
// what it returned, or a line starting with "child:" when the child did not finish.
std::string RunAsNobody(const std::function<std::string()>& work);

// Runs `work` in a child process, as nobody when `asNobody`, and returns what it returned, or a
// line starting with "child:" when the child did not finish, also when it was still running after
// `timeoutMs` (it is killed then), so that work that must not hang fails a test, not hangs it.
std::string RunInChild(const std::function<std::string()>& work, bool asNobody, int timeoutMs);

// Copies the helper built in this tree into `dir` (made reachable for nobody) and gives the copy
// the capabilities the install step gives: its path, or nothing with `problem` set when the
// filesystem or this process cannot do that.
std::optional<std::string> PrivilegedHelperCopy(const TempDir& dir, std::string& problem);

}  // namespace dv::test

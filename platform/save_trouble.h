// What a run could not save in its state directory: every setting, history registration or
// failure record that did not reach the disk, and why, one line each, and why the store as a
// whole cannot be used where that is so. The stores report here; whoever runs them (the probe,
// the monitor) tells the user. Lines reported before anyone listens are kept and handed over when
// a listener is set, so that what is found while the stores open is told all the same.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace dv::platform {

class SaveTrouble {
 public:
  using Listener = std::function<void(const std::string& line)>;

  void Report(const std::string& line);
  // Hands every line kept so far to `listener`, then each new one as it is reported.
  void Listen(Listener listener);
  // Lines reported so far, told or not.
  std::size_t Count() const { return count_; }

 private:
  Listener listener_;
  std::vector<std::string> waiting_;
  std::size_t count_ = 0;
};

}  // namespace dv::platform

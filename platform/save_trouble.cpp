/*
 * Counts each reported line and hands it to the listener if one is set, otherwise keeps it; Listen
 * passes kept lines on in order, keeping them again if the listener is empty.
 */
#include "platform/save_trouble.h"

namespace dv::platform {

void SaveTrouble::Report(const std::string& line) {
  ++count_;
  if (listener_)
    listener_(line);
  else
    waiting_.push_back(line);
}

void SaveTrouble::Listen(Listener listener) {
  listener_ = std::move(listener);
  std::vector<std::string> waiting = std::move(waiting_);
  waiting_.clear();
  for (const std::string& line : waiting) {
    if (listener_)
      listener_(line);
    else
      waiting_.push_back(line);
  }
}

}  // namespace dv::platform

#include "cli/batch_inputs.h"

namespace bmpf_tool {

std::shared_ptr<const Input> BatchInputs::Get(const std::string& name, std::string* why) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if (it->first != name) continue;
    recent_.splice(recent_.begin(), recent_, it);
    return recent_.front().second;
  }
  // Opened under the lock: the pages of one input, converted side by side,
  // then wait for the one open rather than each reading the file.
  auto input = std::make_shared<Input>();
  *why = input->Open(name);
  if (!why->empty()) return nullptr;
  recent_.emplace_front(name, input);
  if (recent_.size() > keep_) recent_.pop_back();
  return input;
}

}  // namespace bmpf_tool

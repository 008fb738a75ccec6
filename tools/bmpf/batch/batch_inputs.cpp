#include "batch/batch_inputs.h"

namespace bmpf_tool {

std::shared_ptr<const Input> BatchInputs::Find(const std::string& name) {
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if (it->first != name) continue;
    recent_.splice(recent_.begin(), recent_, it);
    return recent_.front().second;
  }
  return nullptr;
}

std::shared_ptr<const Input> BatchInputs::Get(const std::string& name, std::string* why) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::shared_ptr<const Input> kept = Find(name)) return kept;
  }
  // Opened outside the lock, so that other inputs open side by side; of
  // two threads that open the same input, the first to keep it wins.
  auto input = std::make_shared<Input>();
  *why = input->Open(name);
  if (!why->empty()) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::shared_ptr<const Input> kept = Find(name)) return kept;
  recent_.emplace_front(name, input);
  if (recent_.size() > keep_) recent_.pop_back();
  return input;
}

}  // namespace bmpf_tool

// The inputs a batch holds open, shared by the conversions of their pages:
// an icon of many pages (--page all) is opened and its directory read once,
// not once a page. The few used last stay open; the rest are closed.
#pragma once

#include <stddef.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "read/input_image.h"

namespace bmpf_tool {

class BatchInputs {
 public:
  // Keeps at most `keep` inputs open beside those in use.
  explicit BatchInputs(size_t keep) : keep_(keep) {}

  // The input `name`, opened now or earlier; nullptr with the reason in
  // *why when it cannot be opened. Safe to call from many threads.
  std::shared_ptr<const Input> Get(const std::string& name, std::string* why);

 private:
  // The input kept under `name`, made the last used; nullptr when none is.
  // The caller holds the mutex.
  std::shared_ptr<const Input> Find(const std::string& name);

  std::mutex mutex_;
  const size_t keep_;
  std::list<std::pair<std::string, std::shared_ptr<const Input>>> recent_;  // the last used first
};

}  // namespace bmpf_tool

#pragma once

#include <atomic>

namespace vesk {

// A process-wide service: the built-in one, or the one a test installed in its place (installing
// null puts the built-in one back).
template <typename Service>
class Replaceable {
 public:
  explicit constexpr Replaceable(Service& builtIn) : builtIn_(builtIn) {}

  Service& Current() const {
    Service* installed = installed_.load(std::memory_order_acquire);
    return installed ? *installed : builtIn_;
  }
  void Install(Service* service) { installed_.store(service, std::memory_order_release); }

 private:
  Service& builtIn_;
  std::atomic<Service*> installed_{nullptr};
};

}  // namespace vesk

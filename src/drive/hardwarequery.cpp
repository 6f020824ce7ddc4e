/*
 * Collects the names of devices whose class text contains a filter, then hands them out one at a
 * time. Filters have to be added before First, which does the whole scan; Next only steps through
 * the stored list and answers null at its end. Without a filter nothing is found.
 */
#include "drive/hardwarequery.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "drive/hardwareinventory.h"

namespace vesk {

namespace {

constexpr uint32_t kMaxFilters = 16;
constexpr uint32_t kMaxNames = 128;

// Changes ASCII letters only, whatever the locale.
std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

class Vesk2kHardwareQuery : public I_VeskHardwareQuery {
 public:
  explicit Vesk2kHardwareQuery(const SystemRoots& roots) : roots_(roots) { names_.reserve(kMaxNames); }

  void AddClass(const char* className) override {
    if (filters_.size() >= kMaxFilters || !className) return;
    filters_.push_back(UpperCase(className));
  }

  // Rescans on each call, which ends the validity of names returned earlier. PCI devices come
  // first, so they also take the limited places first.
  const char* First(int withAcpi) override {
    names_.clear();
    iterator_ = 0;
    Scan(ListPciDevices(roots_));
    if (withAcpi) Scan(ListAcpiDevices(roots_));
    return Next();
  }

  const char* Next() override {
    if (iterator_ >= names_.size()) return nullptr;
    return names_[iterator_++].c_str();
  }

 private:
  void Scan(const std::vector<InventoryDevice>& devices) {
    for (const InventoryDevice& device : devices) {
      std::string classText = UpperCase(device.classText);
      for (const std::string& filter : filters_) {
        // A substring match: the filter "scsi" finds the class "SCSIAdapter".
        if (classText.find(filter) == std::string::npos) continue;
        const std::string& name = device.friendlyName.empty() ? device.description : device.friendlyName;
        if (name.empty()) continue;
        // Drops equal names of different devices, and the repeat when a second filter matches the
        // same device.
        if (std::find(names_.begin(), names_.end(), name) != names_.end()) continue;
        // The names already handed out stay valid: the list never grows beyond its reserve.
        if (names_.size() < kMaxNames) names_.push_back(name);
      }
    }
  }

  SystemRoots roots_;
  std::vector<std::string> filters_;
  std::vector<std::string> names_;
  uint32_t iterator_ = 0;
};

}  // namespace

std::unique_ptr<I_VeskHardwareQuery> NewHardwareQuery(const SystemRoots& roots) {
  return std::make_unique<Vesk2kHardwareQuery>(roots);
}

std::unique_ptr<I_VeskHardwareQuery> NewHardwareQuery() {
  return NewHardwareQuery(SystemRoots{});
}

}  // namespace vesk

#pragma once

#include <map>
#include <string>
#include <vector>

#include "drive/hardwarequery.h"

namespace vesk::testing {

// Installed devices by the classes asked for (their names run together in the order added);
// records every question, with " acpi" where the ACPI branch was included.
class FakeHardwareQuery : public I_VeskHardwareQuery {
 public:
  FakeHardwareQuery(const std::map<std::string, std::vector<std::string>>& devices,
                    std::vector<std::string>& asked)
      : devices_(devices), asked_(asked) {}
  void AddClass(const char* className) override { class_ += className; }
  const char* First(int withAcpi) override {
    asked_.push_back(class_ + (withAcpi ? " acpi" : ""));
    next_ = 0;
    return Next();
  }
  const char* Next() override {
    auto found = devices_.find(class_);
    if (found == devices_.end() || next_ >= found->second.size()) return nullptr;
    return found->second[next_++].c_str();
  }

 private:
  const std::map<std::string, std::vector<std::string>>& devices_;
  std::vector<std::string>& asked_;
  std::string class_;
  size_t next_ = 0;
};

}  // namespace vesk::testing

#pragma once

#include <memory>

namespace vesk {

// Names of installed devices whose class text contains one of up to 16 filters (compared
// upper-cased), in discovery order, without duplicates, at most 128.
class I_VeskHardwareQuery {
 public:
  virtual ~I_VeskHardwareQuery() = default;
  virtual void AddClass(const char* className) = 0;
  virtual const char* First(int withAcpi) = 0;
  virtual const char* Next() = 0;
};

std::unique_ptr<I_VeskHardwareQuery> NewHardwareQuery();

}  // namespace vesk

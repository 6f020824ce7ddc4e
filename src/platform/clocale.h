#pragma once

#include <locale.h>

namespace vesk {

// Formats numbers of the calling thread in the C locale for its lifetime, whatever LC_NUMERIC the
// process runs with, so "%.3f" never writes a decimal comma into a comma-separated file.
class CNumericScope {
 public:
  CNumericScope();
  ~CNumericScope();
  CNumericScope(const CNumericScope&) = delete;
  CNumericScope& operator=(const CNumericScope&) = delete;

 private:
  locale_t own_ = locale_t(0);
  locale_t previous_ = locale_t(0);
};

}  // namespace vesk

#include "platform/clocale.h"

namespace vesk {

CNumericScope::CNumericScope() {
  // The thread's other categories stay as they are; only the numbers change.
  locale_t base = duplocale(uselocale(locale_t(0)));
  if (base == locale_t(0)) return;
  own_ = newlocale(LC_NUMERIC_MASK, "C", base);
  if (own_ == locale_t(0)) {
    freelocale(base);
    return;
  }
  previous_ = uselocale(own_);
}

CNumericScope::~CNumericScope() {
  if (own_ == locale_t(0)) return;
  uselocale(previous_);
  freelocale(own_);
}

}  // namespace vesk

#pragma once

#include <cstdint>

namespace vesk {

// A fault that the code detects itself where the original platform raised an operating-system
// exception (an integer division by zero, an access outside a buffer). It deliberately does not
// derive from std::exception: thread frames and handlers log it with the exception code, as the
// system logs structured exceptions.
struct SystemFault {
  int32_t code;
};

constexpr int32_t kAccessViolation = int32_t(0xC0000005u);      // -1073741819
constexpr int32_t kIntegerDivideByZero = int32_t(0xC0000094u);  // -1073741676
// The code logged for a thrown object that is neither a std::exception nor a SystemFault.
constexpr int32_t kForeignExceptionCode = int32_t(0xE06D7363u);

// Integer division that raises SystemFault{kIntegerDivideByZero} for a zero divisor.
template <typename T>
T CheckedDivide(T dividend, T divisor) {
  if (divisor == 0) throw SystemFault{kIntegerDivideByZero};
  return dividend / divisor;
}

}  // namespace vesk

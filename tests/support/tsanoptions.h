#pragma once

// The ThreadSanitizer build's default options (VESK_TSAN_OPTIONS, set by tests/CMakeLists.txt):
// the suppressions of tests/support/tsan.supp, and a report ends the process at once with an error,
// so the test fails. Included once by each test main. TSAN_OPTIONS in the environment still adds
// to these and overrides them.
#ifdef VESK_TSAN_OPTIONS
extern "C" const char* __tsan_default_options() {
  return VESK_TSAN_OPTIONS;
}
#endif

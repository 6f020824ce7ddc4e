#pragma once

namespace vesk {

// One round of waiting for a transfer.
void SleepAndProcessEvents();

// Waits until a network worker (I_VeskHttpGet, I_VeskSendBenchEmail) is done, sleeping a few
// milliseconds on the program's clock between rounds of processing the pending window messages.
// The worker posts no events, so waiting for events would not see it end.
template <typename Worker>
void AwaitTransfer(Worker& worker) {
  while (!worker.IsDone()) SleepAndProcessEvents();
}

}  // namespace vesk

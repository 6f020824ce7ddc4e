// What the write test pays for the watch over its disk: the full write test through a drive that
// watches its disk, as a test run writes, against the same build's drive without the watch.
//
// Two loop devices of one size, each opened once as a test run opens its drive (a 512 KiB buffer,
// the event log) and kept open with writes enabled, so the watched drive's watch runs in its steady
// state (a check a second, and one on each block-device event) as it does through a test run.
// Each round runs the full write test on both, their order alternating; the round's ratio is the
// watched drive's rate over the unwatched one's, a rate being the median of the zones' rates. Half
// of the rounds watch the first device, half the second, so a difference between the devices
// cancels: the figure is the geometric mean of the two halves' median ratios. Prints each half and
// the figure.
//
// Every thread of the program runs on one processor: what the watch's thread does is taken from
// the writer's processor, so the figure bounds the cost from above, and the writer's placement
// (which moves its rate by a tenth from one test to the next when threads roam) stays the same.
//
// Usage: perf_write_watch <loop device name> <loop device name> [rounds per half]   (perf/write-watch)
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchmark.h"
#include "bench/zonelayout.h"
#include "drive/eventlog.h"
#include "drive/win2kdisk.h"
#include "drive/win2kdisk_impl.h"
#include "perf/quantile.h"
#include "platform/drivecatalogue.h"

namespace {

using namespace vesk;

constexpr uint32_t kRunIoBufferBytes = 524288;
constexpr uint32_t kBlockBytes = 65536;

// A drive opened for the rounds of one half, with room in its event log for all of their transfers.
struct OpenDrive {
  std::unique_ptr<I_VeskEventLog> log;
  std::unique_ptr<I_VeskDevice> device;
};

bool Open(uint32_t number, bool watched, uint64_t transfers, OpenDrive* drive) {
  drive->log = NewMemoryEventLog(uint32_t(std::min<uint64_t>(transfers, UINT32_MAX)));
  drive->device = NewWin2kDisk(number, drive->log.get(), kRunIoBufferBytes);
  if (!drive->device) return false;
  if (!watched) static_cast<Win2kDisk*>(drive->device.get())->WriteUnwatchedForMeasuring();
  return drive->device->EnableWrite(1, drive->device->GetBytesPerSector(), 0) == 1;
}

uint64_t Capacity(I_VeskDevice* device) {
  return device->GetSectorCount() * device->GetBytesPerSector();
}

// One full write test; the median of its zones' rates in bytes per second, 0 when it failed.
double FullWriteRate(I_VeskDevice* device) {
  std::unique_ptr<I_Benchmark> write(
      NewDiskRwBenchmark({1, 0, kBlockBytes, 0, 0, FullTestZoneBytes(Capacity(device)), 0}));
  write->Start(device);
  uint32_t state;
  while ((state = write->GetState()) == kRunning) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (state != kDone || write->GetResultCount() == 0) return 0;
  std::vector<double> rates;
  for (uint32_t zone = 0; zone < write->GetResultCount(); ++zone) {
    uint64_t rate = 0;
    write->GetResult(kAverage, zone, &rate);
    rates.push_back(double(rate));
  }
  return perf::Quantile(rates, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s <loop device name> <loop device name> [rounds per half]\n", argv[0]);
    return 2;
  }
  const int roundCount = argc > 3 ? std::max(1, std::atoi(argv[3])) : 150;
  // Only the named devices can be opened, and so written: drives 0 and 1.
  SetDriveAllowList({argv[1], argv[2]});
  // Threads inherit the affinity of the thread that starts them.
  const int processor = sched_getcpu();
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  if (processor < 0 || sched_setaffinity(0, sizeof one, &one) != 0) {
    std::perror("sched_setaffinity");
    return 1;
  }
  std::printf("every thread on processor %d\n", processor);

  uint64_t transfers = 0;
  {
    std::unique_ptr<I_VeskDevice> probe(NewWin2kDisk(0, nullptr, kRunIoBufferBytes));
    if (!probe) {
      std::fprintf(stderr, "cannot open %s\n", argv[1]);
      return 1;
    }
    transfers = uint64_t(roundCount + 1) * (Capacity(probe.get()) / kBlockBytes + 1);
  }
  double halves[2];
  for (uint32_t watchedNumber = 0; watchedNumber < 2; ++watchedNumber) {
    OpenDrive watched, unwatched;
    if (!Open(watchedNumber, true, transfers, &watched) ||
        !Open(1 - watchedNumber, false, transfers, &unwatched) ||
        Capacity(watched.device.get()) != Capacity(unwatched.device.get())) {
      std::fprintf(stderr, "cannot enable writes on both devices, or they differ in size\n");
      return 1;
    }
    std::vector<double> ratios, watchedRates, unwatchedRates;
    for (int round = 0; round < roundCount; ++round) {
      double watchedRate, unwatchedRate;
      if (round % 2 == 0) {
        watchedRate = FullWriteRate(watched.device.get());
        unwatchedRate = FullWriteRate(unwatched.device.get());
      } else {
        unwatchedRate = FullWriteRate(unwatched.device.get());
        watchedRate = FullWriteRate(watched.device.get());
      }
      if (watchedRate == 0 || unwatchedRate == 0) {
        std::fprintf(stderr, "round %d: a write test did not complete\n", round + 1);
        return 1;
      }
      ratios.push_back(watchedRate / unwatchedRate);
      watchedRates.push_back(watchedRate);
      unwatchedRates.push_back(unwatchedRate);
    }
    halves[watchedNumber] = perf::Quantile(ratios, 0.5);
    std::printf(
        "watching %s, %d rounds: median %.1f MB/s watched, %.1f MB/s unwatched; ratio %.4f [quartiles "
        "%.4f, %.4f]\n",
        argv[1 + watchedNumber], roundCount, perf::Quantile(watchedRates, 0.5) / 1e6,
        perf::Quantile(unwatchedRates, 0.5) / 1e6, halves[watchedNumber], perf::Quantile(ratios, 0.25),
        perf::Quantile(ratios, 0.75));
    std::fflush(stdout);
  }
  std::printf("write rate ratio watched / unwatched: %.4f (target >= 0.99)\n",
              std::sqrt(halves[0] * halves[1]));
  return 0;
}

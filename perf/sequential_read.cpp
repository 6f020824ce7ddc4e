// Sequential 64 KiB reads of one block device, through the drive's ReadSectors (with an event
// log, as a test run reads) and through a bare pread loop into the same buffer. The two alternate
// in short runs over the same stretch of the device, so both meet the same device, cache and load;
// what differs is only what lies around pread. Prints the throughput of each, their ratio and the
// CPU time per transfer.
//
//   perf_sequential_read <kernel name of a loop device> [MiB to read per pass] [passes]

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "drive/eventlog.h"
#include "drive/win2kdisk.h"
#include "drive/win2kdisk_impl.h"
#include "platform/drivecatalogue.h"

namespace {

constexpr uint32_t kBlockBytes = 64 * 1024;
constexpr uint32_t kBufferBytes = 524288;  // the test run's I/O buffer
constexpr uint64_t kRunTransfers = 64;     // 4 MiB, then the other way reads the same stretch

struct Totals {
  double seconds = 0;
  double cpuSeconds = 0;
  uint64_t transfers = 0;
};

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Times transfers first .. first + count - 1; false when one failed.
template <typename Transfer>
bool Run(uint64_t first, uint64_t count, Totals* totals, Transfer transfer) {
  double wall = Now(CLOCK_MONOTONIC_RAW), cpu = Now(CLOCK_THREAD_CPUTIME_ID);
  for (uint64_t n = first; n < first + count; ++n) {
    if (!transfer(n)) return false;
  }
  totals->seconds += Now(CLOCK_MONOTONIC_RAW) - wall;
  totals->cpuSeconds += Now(CLOCK_THREAD_CPUTIME_ID) - cpu;
  totals->transfers += count;
  return true;
}

double Report(const char* what, const Totals& totals) {
  double rate = double(totals.transfers) * kBlockBytes / totals.seconds / 1e6;
  std::printf("%-24s %9.1f MB/s  %7.2f us CPU per transfer\n", what, rate,
              totals.cpuSeconds / double(totals.transfers) * 1e6);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LOOP-NAME [MIB-PER-PASS] [PASSES]\n", argv[0]);
    return 2;
  }
  std::string name = argv[1];
  uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 512;
  int passes = argc > 3 ? std::atoi(argv[3]) : 5;
  uint64_t transfers = mib * 1024 * 1024 / kBlockBytes / kRunTransfers * kRunTransfers;

  // Only the named device can be opened.
  vesk::SetDriveAllowList({name});
  std::string path = "/dev/" + name;
  // Opened as the drive opens it.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECT | O_NONBLOCK);
  if (fd < 0) {
    std::perror(path.c_str());
    return 1;
  }

  Totals viaDrive, viaPread;
  for (int pass = 0; pass < passes; ++pass) {
    std::unique_ptr<vesk::I_VeskEventLog> log(vesk::NewMemoryEventLog(uint32_t(transfers + 16)));
    std::unique_ptr<vesk::I_VeskDevice> device(vesk::NewWin2kDisk(0, log.get(), kBufferBytes));
    auto* drive = static_cast<vesk::Win2kDisk*>(device.get());
    if (!drive) {
      std::fprintf(stderr, "cannot open %s as a drive\n", name.c_str());
      return 1;
    }
    uint32_t sectorsPerBlock = kBlockBytes / drive->GetBytesPerSector();
    if (drive->GetSectorCount() < transfers * sectorsPerBlock) {
      std::fprintf(stderr, "%s is smaller than %llu MiB\n", name.c_str(), (unsigned long long)mib);
      return 1;
    }
    drive->ReadSectors(0, 0, nullptr);  // the first transfer asks the sector size: not timed
    void* buffer = drive->IoBuffer();
    auto throughDrive = [&](uint64_t n) {
      return drive->ReadSectors(n * sectorsPerBlock, sectorsPerBlock, nullptr) == 1;
    };
    auto throughPread = [&](uint64_t n) {
      return pread(fd, buffer, kBlockBytes, off_t(n * kBlockBytes)) == ssize_t(kBlockBytes);
    };
    for (uint64_t first = 0; first < transfers; first += kRunTransfers) {
      // Each goes first in every other run.
      bool ok = (first / kRunTransfers + pass) % 2 ? Run(first, kRunTransfers, &viaPread, throughPread) &&
                                                         Run(first, kRunTransfers, &viaDrive, throughDrive)
                                                   : Run(first, kRunTransfers, &viaDrive, throughDrive) &&
                                                         Run(first, kRunTransfers, &viaPread, throughPread);
      if (!ok) {
        std::fprintf(stderr, "a read failed\n");
        return 1;
      }
    }
    if (drive->SeekCount() != 0) std::fprintf(stderr, "the sequential reads moved the position\n");
  }
  close(fd);

  std::printf("sequential %u KiB reads of %s, %llu MiB x %d passes each way\n", kBlockBytes / 1024,
              path.c_str(), (unsigned long long)mib, passes);
  double drives = Report("Win2kDisk::ReadSectors", viaDrive);
  double preads = Report("bare pread", viaPread);
  std::printf("throughput ratio ReadSectors / pread: %.3f (target >= 0.99)\n", drives / preads);
  return 0;
}

// Measures Vesk beside fio on one block device, the same reads on both sides:
// - the quick test's sequential zones: Vesk runs the test; fio replays its timed halves, all zones
//   in one replay, and is timed over them as Vesk times them (the sum of the zones' timed parts);
// - the random-access test: fio replays the sectors Vesk read in its timed loop;
// - the full test's read step: fio replays every transfer of every zone; both take wall time.
// fio replays an iolog (version 2, no waits, replay_no_stall, direct I/O, psync) at its default
// scheduling, as a user runs it; a second fio under SCHED_FIFO 1 (chrt) is printed for reference.
// Processor time: Vesk's is the process's own usage over the test (getrusage, microseconds); fio's
// is what wait4 reports for the fio process less that of a replay of a single read (fio's start,
// set-up and report). Vesk runs as the test run does: its drive opened with a 512 KiB buffer and
// the event log. Each round runs both programs test by test, their order alternating; the summary
// is the median of the per-round ratios, with their quartiles.
//
// Usage: perf_compare_fio <block device> <work folder> [rounds] [random reads]   (perf/compare-fio)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchmark.h"
#include "bench/zonelayout.h"
#include "drive/eventlog.h"
#include "drive/vesk_device.h"
#include "drive/win2kdisk.h"
#include "perf/fioreplay.h"
#include "perf/quantile.h"
#include "platform/drivecatalogue.h"
#include "platform/littleendian.h"
#include "results/collection.h"

extern char** environ;

namespace {

using namespace vesk;
using perf::Quantile;
using perf::Read;

// The test run's parameters.
constexpr perf::ZoneSizes kQuickSizes = {65536, 4194304, 4194304};
constexpr uint32_t kQuickZones = 64;
constexpr uint32_t kRunIoBufferBytes = 524288;
constexpr uint32_t kEventLogEntries = 49152;

double Seconds(const timeval& t) {
  return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double CpuSeconds(const rusage& usage) {
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return bool(file.flush());
}

// Holds the records a benchmark saves, so the raw tick counts of its result block can be read.
class BlockCollection final : public I_VeskCollection {
 public:
  std::map<std::string, std::vector<uint8_t>> blocks;
  uint32_t Count() override { return uint32_t(blocks.size()); }
  int Select(uint32_t) override { return 0; }
  int Put(const char* key, const char*, uint32_t length, const void* binary) override {
    auto* bytes = static_cast<const uint8_t*>(binary);
    blocks[key] = std::vector<uint8_t>(bytes, bytes + length);
    return 1;
  }
  int Get(const char*, uint32_t*, char*, uint32_t*, void*) override { return 0; }
  int FirstKey(char*) override { return 0; }
  int NextKey(char*) override { return 0; }
  int Close() override { return 1; }
  int Discard() override { return 1; }
};

struct Timing {
  double seconds = 0;     // wall time
  double cpuSeconds = 0;  // processor time
};

// One Vesk test as the test run makes it: the drive opened with the event log, the benchmark
// started and polled to its end. The event file goes to eventFile when one is named.
class VeskTest {
 public:
  explicit VeskTest(std::unique_ptr<I_Benchmark> benchmark) : benchmark_(std::move(benchmark)) {}

  std::optional<Timing> Run(const std::string& eventFile) {
    std::unique_ptr<I_VeskEventLog> log(NewMemoryEventLog(kEventLogEntries));
    std::unique_ptr<I_VeskDevice> drive(NewWin2kDisk(0, log.get(), kRunIoBufferBytes));
    if (!drive) return std::nullopt;
    const uint32_t bytesPerSector = drive->GetBytesPerSector();
    Timing timing;
    const double cpu = OwnCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    benchmark_->Start(drive.get());
    uint32_t state;
    // Often enough to end the wall time within a few milliseconds, seldom enough to cost nothing.
    while ((state = benchmark_->GetState()) == kRunning)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpuSeconds = OwnCpuSeconds() - cpu;
    drive.reset();
    if (!eventFile.empty()) log->WriteToFile(eventFile.c_str(), 0, nullptr, bytesPerSector);
    if (state != kDone) return std::nullopt;
    return timing;
  }

  I_Benchmark* operator->() const { return benchmark_.get(); }

 private:
  std::unique_ptr<I_Benchmark> benchmark_;
};

// A replay's figures from fio's JSON report: its reads, its bytes and its runtime (whole ms).
struct FioReport {
  uint64_t ios = 0;
  uint64_t bytes = 0;
  double seconds = 0;
};

std::optional<FioReport> ParseFioReport(const std::string& json) {
  const size_t read = json.find("\"read\" : {");
  if (read == std::string::npos) return std::nullopt;
  auto number = [&](const char* name) -> std::optional<double> {
    const size_t found = json.find(std::string("\"") + name + "\" :", read);
    if (found == std::string::npos) return std::nullopt;
    return std::strtod(json.c_str() + json.find(':', found) + 1, nullptr);
  };
  auto ios = number("total_ios"), bytes = number("io_bytes"), runtimeMs = number("runtime");
  if (!ios || !bytes || !runtimeMs) return std::nullopt;
  return FioReport{uint64_t(*ios), uint64_t(*bytes), *runtimeMs / 1000};
}

class Fio {
 public:
  explicit Fio(std::string folder) : folder_(std::move(folder)) {}

  // Replays an iolog; the runtime fio reports and the processor time of the whole fio process.
  std::optional<std::pair<FioReport, double>> Replay(const std::string& iolog, bool realtime) {
    const std::string output = folder_ + "/fio.json";
    std::vector<std::string> all;
    if (realtime) all = {"chrt", "-f", "1"};
    for (const char* option : {"fio", "--name=replay", "--ioengine=psync", "--direct=1",
                               "--replay_no_stall=1", "--output-format=json"})
      all.push_back(option);
    all.push_back("--read_iolog=" + iolog);
    all.push_back("--output=" + output);
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return std::nullopt;
    auto report = ParseFioReport(ReadText(output));
    if (!report) return std::nullopt;
    return std::make_pair(*report, CpuSeconds(usage));
  }

  // A replay of reads, checked to have read them all; its processor time is net of fio's own
  // fixed cost, measured by a replay of one read.
  std::optional<Timing> Run(const std::string& iolog, const std::vector<Read>& reads,
                            const std::string& single, bool realtime) {
    auto fixed = Replay(single, realtime);
    auto run = Replay(iolog, realtime);
    if (!fixed || !run) return std::nullopt;
    uint64_t bytes = 0;
    for (const Read& read : reads) bytes += read.bytes;
    if (run->first.ios != reads.size() || run->first.bytes != bytes) {
      std::fprintf(stderr, "fio read %llu of %zu transfers\n", (unsigned long long)run->first.ios,
                   reads.size());
      return std::nullopt;
    }
    const double perRead = (run->second - fixed->second) / double(reads.size() - 1);
    return Timing{run->first.seconds, perRead * double(reads.size())};
  }

 private:
  std::string folder_;
};

// What both programs read, worked out before either runs.
struct Plan {
  uint32_t bytesPerSector = 0;
  uint64_t sectorCount = 0;
  std::vector<uint64_t> quickStarts, fullStarts;
  perf::ZoneSizes fullSizes{};
  std::vector<Read> quickAll, quickTimed, access, fullAll;
  std::string quickLog, accessLog, fullLog, singleLog;
};

std::optional<Plan> MakePlan(const std::string& device, const std::string& folder, uint32_t accessReads) {
  Plan plan;
  {
    std::unique_ptr<I_VeskDevice> drive(NewWin2kDisk(0, nullptr, kRunIoBufferBytes));
    if (!drive) return std::nullopt;
    plan.bytesPerSector = drive->GetBytesPerSector();
    plan.sectorCount = drive->GetSectorCount();
  }
  ZoneLayoutRequest request;
  request.bytesPerSector = plan.bytesPerSector;
  request.sectorCount = plan.sectorCount;
  request.maxZones = kQuickZones;
  request.zoneBytes = kQuickSizes.preBytes + kQuickSizes.measuredBytes;
  auto quick = LayOutZones(request);
  plan.fullSizes = {kQuickSizes.blockBytes, 0, FullTestZoneBytes(plan.sectorCount * plan.bytesPerSector)};
  request.sampled = false;
  request.zoneBytes = plan.fullSizes.measuredBytes;
  auto full = LayOutZones(request);
  if (!quick || !full || full->starts.empty()) return std::nullopt;
  plan.quickStarts = quick->starts;
  plan.fullStarts = full->starts;
  plan.quickAll = perf::ZoneReads(plan.quickStarts, kQuickSizes, false);
  plan.quickTimed = perf::ZoneReads(plan.quickStarts, kQuickSizes, true);
  plan.access = perf::AccessReads(plan.sectorCount, plan.bytesPerSector, accessReads);
  plan.fullAll = perf::ZoneReads(plan.fullStarts, plan.fullSizes, false);
  plan.quickLog = folder + "/quick.iolog";
  plan.accessLog = folder + "/access.iolog";
  plan.fullLog = folder + "/full.iolog";
  plan.singleLog = folder + "/single.iolog";
  if (!WriteText(plan.quickLog, perf::FioIolog(device, plan.quickTimed)) ||
      !WriteText(plan.accessLog, perf::FioIolog(device, plan.access)) ||
      !WriteText(plan.fullLog, perf::FioIolog(device, plan.fullAll)) ||
      !WriteText(plan.singleLog, perf::FioIolog(device, {plan.quickTimed.front()})))
    return std::nullopt;
  return plan;
}

// The event file of Vesk's run must list the planned reads (all of them, or the first ones when
// the log filled up), so fio replays what Vesk did.
bool DidAsPlanned(const char* test, const std::string& eventFile, const std::vector<Read>& planned,
                  uint32_t bytesPerSector) {
  auto done = perf::EventFileReads(ReadText(eventFile), bytesPerSector);
  const bool same = done && !done->empty() && done->size() <= planned.size() &&
                    std::equal(done->begin(), done->end(), planned.begin()) &&
                    (done->size() == planned.size() || done->size() == kEventLogEntries);
  if (!same) std::fprintf(stderr, "%s: Vesk's event file does not list the reads fio replays\n", test);
  return same;
}

struct Round {
  double seqVesk = 0, seqFio = 0, seqFioFifo = 0;           // bytes per second
  double accessVesk = 0, accessFio = 0, accessFioFifo = 0;  // seconds per read
  double fullVesk = 0, fullFio = 0;                         // seconds
  double cpuSeqVesk = 0, cpuSeqFio = 0;                     // seconds per transfer
  double cpuAccessVesk = 0, cpuAccessFio = 0;
  double cpuFullVesk = 0, cpuFullFio = 0;
};

class Comparison {
 public:
  Comparison(const Plan& plan, std::string folder, uint32_t accessReads)
      : plan_(plan), folder_(std::move(folder)), accessReads_(accessReads), fio_(folder_) {}

  std::optional<Round> RunRound(int index) {
    Round r;
    const bool veskFirst = index % 2 == 0;
    const bool check = index == 0;
    auto pair = [&](auto vesk, auto fio) { return veskFirst ? vesk() && fio() : fio() && vesk(); };
    const bool ok = pair([&] { return QuickVesk(r, check); }, [&] { return QuickFio(r); }) &&
                    Reference(r.seqFioFifo, plan_.quickLog, plan_.quickTimed,
                              [&](double s) { return Bytes(plan_.quickTimed) / s; }) &&
                    pair([&] { return AccessVesk(r, check); }, [&] { return AccessFio(r); }) &&
                    Reference(r.accessFioFifo, plan_.accessLog, plan_.access,
                              [&](double s) { return s / double(plan_.access.size()); }) &&
                    pair([&] { return FullVesk(r, check); }, [&] { return FullFio(r); });
    if (!ok) return std::nullopt;
    return r;
  }

 private:
  static double Bytes(const std::vector<Read>& reads) {
    double bytes = 0;
    for (const Read& read : reads) bytes += read.bytes;
    return bytes;
  }

  std::string EventFile(bool check) const { return check ? folder_ + "/event.log" : std::string(); }

  bool QuickVesk(Round& r, bool check) {
    VeskTest read(NewDiskRwBenchmark(
        {0, 1, kQuickSizes.blockBytes, kQuickZones, kQuickSizes.preBytes, kQuickSizes.measuredBytes, 0}));
    auto timing = read.Run(EventFile(check));
    if (!timing || read->GetResultCount() != plan_.quickStarts.size()) return false;
    double timedSeconds = 0;
    for (uint32_t i = 0; i < read->GetResultCount(); ++i) {
      uint64_t start = 0, rate = 0;
      read->GetResult(kPosition, i, &start);
      read->GetResult(kAverage, i, &rate);
      if (start != plan_.quickStarts[i] || rate == 0) return false;
      timedSeconds += double(kQuickSizes.measuredBytes) / double(rate);
    }
    if (check && !DidAsPlanned("quick test", EventFile(check), plan_.quickAll, plan_.bytesPerSector))
      return false;
    r.seqVesk = Bytes(plan_.quickTimed) / timedSeconds;
    r.cpuSeqVesk = timing->cpuSeconds / double(plan_.quickAll.size());
    return true;
  }

  bool QuickFio(Round& r) {
    auto timing = fio_.Run(plan_.quickLog, plan_.quickTimed, plan_.singleLog, false);
    if (!timing) return false;
    r.seqFio = Bytes(plan_.quickTimed) / timing->seconds;
    r.cpuSeqFio = timing->cpuSeconds / double(plan_.quickTimed.size());
    return true;
  }

  bool AccessVesk(Round& r, bool check) {
    VeskTest access(NewRAccessBenchmark({accessReads_, 0}));
    auto timing = access.Run(EventFile(check));
    if (!timing) return false;
    BlockCollection saved;
    access->Save(&saved, "VKCACCESS");
    const std::vector<uint8_t>& block = saved.blocks["VKCACCESS"];
    if (block.size() != 32) return false;
    if (check) {
      std::vector<Read> all = {{0, plan_.bytesPerSector}};  // the untimed first read
      all.insert(all.end(), plan_.access.begin(), plan_.access.end());
      if (!DidAsPlanned("random-access test", EventFile(check), all, plan_.bytesPerSector)) return false;
    }
    // The mean over the whole timed loop, in counter ticks.
    r.accessVesk = double(ReadLe32(block.data() + 20)) / double(ReadLe64(block.data()));
    r.cpuAccessVesk = timing->cpuSeconds / double(plan_.access.size() + 1);
    return true;
  }

  bool AccessFio(Round& r) {
    auto timing = fio_.Run(plan_.accessLog, plan_.access, plan_.singleLog, false);
    if (!timing) return false;
    r.accessFio = timing->seconds / double(plan_.access.size());
    r.cpuAccessFio = timing->cpuSeconds / double(plan_.access.size());
    return true;
  }

  bool FullVesk(Round& r, bool check) {
    VeskTest read(
        NewDiskRwBenchmark({0, 0, plan_.fullSizes.blockBytes, 0, 0, plan_.fullSizes.measuredBytes, 0}));
    auto timing = read.Run(EventFile(check));
    if (!timing || read->GetResultCount() != plan_.fullStarts.size()) return false;
    if (check && !DidAsPlanned("full test", EventFile(check), plan_.fullAll, plan_.bytesPerSector))
      return false;
    r.fullVesk = timing->seconds;
    r.cpuFullVesk = timing->cpuSeconds / double(plan_.fullAll.size());
    return true;
  }

  bool FullFio(Round& r) {
    auto timing = fio_.Run(plan_.fullLog, plan_.fullAll, plan_.singleLog, false);
    if (!timing) return false;
    r.fullFio = timing->seconds;
    r.cpuFullFio = timing->cpuSeconds / double(plan_.fullAll.size());
    return true;
  }

  // fio under SCHED_FIFO 1, for reference only.
  template <typename Figure>
  bool Reference(double& out, const std::string& iolog, const std::vector<Read>& reads, Figure figure) {
    auto timing = fio_.Run(iolog, reads, plan_.singleLog, true);
    if (!timing) return false;
    out = figure(timing->seconds);
    return true;
  }

  const Plan& plan_;
  std::string folder_;
  uint32_t accessReads_;
  Fio fio_;
};

enum class Target { kAtLeast, kWithin, kAtMost, kReference };

struct Row {
  const char* figure;
  const char* unit;
  double scale;  // from the stored unit to the printed one
  double Round::*vesk;
  double Round::*fio;
  Target target;
  double bound;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s <block device> <work folder> [rounds] [random reads]\n", argv[0]);
    return 2;
  }
  const std::string device = argv[1];
  const std::string folder = argv[2];
  const int roundCount = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  const uint32_t accessReads = argc > 4 ? uint32_t(std::max(2, std::atoi(argv[4]))) : 4096;
  // The catalogue holds this device alone, as drive 0: nothing else can be opened.
  SetDriveAllowList({device.substr(device.rfind('/') + 1)});
  auto plan = MakePlan(device, folder, accessReads);
  if (!plan) {
    std::fprintf(stderr, "cannot open %s as a Vesk drive or lay out its zones\n", device.c_str());
    return 1;
  }
  std::printf(
      "%s: %llu sectors of %u bytes; quick test %zu zones (%zu timed 64 KiB reads), %u random reads, "
      "full test %zu zones of %u MiB (%zu reads)\n",
      device.c_str(), (unsigned long long)plan->sectorCount, plan->bytesPerSector, plan->quickStarts.size(),
      plan->quickTimed.size(), accessReads, plan->fullStarts.size(), plan->fullSizes.measuredBytes >> 20,
      plan->fullAll.size());
  std::printf("%5s %-19s %-19s %-19s %-23s %-23s %-23s\n", "round", "seq MB/s vesk/fio", "access ms vesk/fio",
              "full s vesk/fio", "cpu seq us vesk/fio", "cpu access us vesk/fio", "cpu full us vesk/fio");
  Comparison comparison(*plan, folder, accessReads);
  std::vector<Round> rounds;
  for (int i = 0; i < roundCount; ++i) {
    auto r = comparison.RunRound(i);
    if (!r) {
      std::fprintf(stderr, "round %d did not complete (Vesk or fio failed)\n", i + 1);
      return 1;
    }
    rounds.push_back(*r);
    std::printf(
        "%5d %8.1f/%-10.1f %8.4f/%-10.4f %8.3f/%-10.3f %10.3f/%-12.3f %10.3f/%-12.3f %10.3f/%-12.3f\n", i + 1,
        r->seqVesk / 1e6, r->seqFio / 1e6, r->accessVesk * 1e3, r->accessFio * 1e3, r->fullVesk, r->fullFio,
        r->cpuSeqVesk * 1e6, r->cpuSeqFio * 1e6, r->cpuAccessVesk * 1e6, r->cpuAccessFio * 1e6,
        r->cpuFullVesk * 1e6, r->cpuFullFio * 1e6);
    std::fflush(stdout);
  }

  const Row rows[] = {
      {"sequential zone throughput", "MB/s", 1e-6, &Round::seqVesk, &Round::seqFio, Target::kAtLeast, 0.98},
      {"mean random access time", "ms", 1e3, &Round::accessVesk, &Round::accessFio, Target::kWithin, 0.03},
      {"full-pass wall time", "s", 1, &Round::fullVesk, &Round::fullFio, Target::kAtMost, 1.03},
      {"CPU per transfer, sequential", "us", 1e6, &Round::cpuSeqVesk, &Round::cpuSeqFio, Target::kAtMost, 1},
      {"CPU per transfer, random", "us", 1e6, &Round::cpuAccessVesk, &Round::cpuAccessFio, Target::kAtMost,
       1},
      {"CPU per transfer, full pass", "us", 1e6, &Round::cpuFullVesk, &Round::cpuFullFio, Target::kAtMost, 1},
      {"sequential, fio under chrt -f 1", "MB/s", 1e-6, &Round::seqVesk, &Round::seqFioFifo,
       Target::kReference, 0},
      {"random, fio under chrt -f 1", "ms", 1e3, &Round::accessVesk, &Round::accessFioFifo,
       Target::kReference, 0},
  };
  std::printf(
      "\nmedians of %d paired rounds (ratio = vesk / fio of the same round; fio at default scheduling)\n",
      roundCount);
  std::printf("%-32s %12s %12s  %-6s %-17s  %s\n", "figure", "vesk", "fio", "ratio", "[quartiles]", "target");
  bool met = true;
  for (const Row& row : rows) {
    std::vector<double> vesk, fio, ratios;
    for (const Round& r : rounds) {
      vesk.push_back(r.*row.vesk * row.scale);
      fio.push_back(r.*row.fio * row.scale);
      ratios.push_back(r.*row.vesk / (r.*row.fio));
    }
    const double ratio = Quantile(ratios, 0.5);
    char target[64];
    bool ok = true;
    switch (row.target) {
      case Target::kAtLeast:
        ok = ratio >= row.bound;
        std::snprintf(target, sizeof target, ">= %.2f", row.bound);
        break;
      case Target::kWithin:
        ok = std::fabs(ratio - 1) <= row.bound;
        std::snprintf(target, sizeof target, "within +-%.0f%%", row.bound * 100);
        break;
      case Target::kAtMost:
        ok = ratio <= row.bound;
        std::snprintf(target, sizeof target, "<= %.2f", row.bound);
        break;
      case Target::kReference:
        std::snprintf(target, sizeof target, "reference");
        break;
    }
    if (row.target != Target::kReference) met = met && ok;
    std::printf("%-32s %8.3f %-4s %8.3f %-4s %.3f [%.3f, %.3f]  %s%s\n", row.figure, Quantile(vesk, 0.5),
                row.unit, Quantile(fio, 0.5), row.unit, ratio, Quantile(ratios, 0.25), Quantile(ratios, 0.75),
                target,
                row.target == Target::kReference ? ""
                : ok                             ? ": met"
                                                 : ": NOT met");
  }
  std::printf("summary: %s\n", met ? "every target met" : "some targets NOT met");
  return 0;
}

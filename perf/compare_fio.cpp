// Runs Vesk's quick-test sequential read zones and its random-access test on one drive, then fio over
// the same zones and the same number of random reads, and prints each figure side by side.
// Usage: perf_compare_fio <block device> <work folder> [rounds]   (run by perf/compare-fio, as root)
//
// Vesk times each zone's second half after an untimed first half, so fio's throughput is taken from
// its per-I/O latency log over the same second halves of the same zones. fio runs at
// SCHED_FIFO 1 (chrt), the level of Vesk's timed loops, so both are scheduled alike. Each figure is
// the median over the rounds, which alternate the two programs.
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
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchmark.h"
#include "drive/littleendian.h"
#include "drive/vesk_device.h"
#include "drive/win2kdisk.h"
#include "platform/drivecatalogue.h"
#include "results/collection.h"

extern char** environ;

namespace {

using namespace vesk;

constexpr uint32_t kQuickBlock = 65536;
constexpr uint32_t kQuickZones = 64;
constexpr uint32_t kQuickPre = 4194304;
constexpr uint32_t kQuickMeasured = 4194304;
constexpr uint32_t kAccessSamples = 512;

// The device as Vesk's drive 0: the catalogue is restricted to it, so nothing else can be opened.
I_VeskDevice* OpenPerfDrive(const std::string& device) {
  SetDriveAllowList({device.substr(device.rfind('/') + 1)});
  return NewWin2kDisk(0, nullptr, 512 * 1024);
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

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Starts a benchmark and polls it to its end as the test run does; its state and the processor
// time the process spent meanwhile (getrusage, as fio reports its jobs').
uint32_t RunToEnd(I_Benchmark* benchmark, I_VeskDevice* drive, double* cpuSeconds) {
  const double before = CpuSeconds(RUSAGE_SELF);
  benchmark->Start(drive);
  uint32_t state;
  while ((state = benchmark->GetState()) == kRunning)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  *cpuSeconds = CpuSeconds(RUSAGE_SELF) - before;
  return state;
}

struct FioJob {
  std::string name;
  double bytes = 0;
  double ios = 0;
  double clatMeanNs = 0;
  double clatMedianNs = 0;
  double cpuSeconds = 0;  // the job's own getrusage time, without fio's start and report
};

struct FioRun {
  std::vector<FioJob> jobs;
  double CpuPerTransfer() const {
    double ios = 0, cpu = 0;
    for (const FioJob& job : jobs) {
      ios += job.ios;
      cpu += job.cpuSeconds;
    }
    return cpu / ios;
  }
};

// Every job's name and the figures of its "read" section, from fio's JSON output.
std::optional<std::vector<FioJob>> ParseFioJobs(const std::string& json) {
  auto text = [&](size_t from, const char* name, size_t* end) -> std::optional<std::string> {
    size_t found = json.find(std::string("\"") + name + "\" : \"", from);
    if (found == std::string::npos) return std::nullopt;
    size_t start = found + std::string(name).size() + 6;
    *end = json.find('"', start);
    return json.substr(start, *end - start);
  };
  auto number = [&](size_t from, const char* name) -> std::optional<double> {
    size_t found = json.find(std::string("\"") + name + "\"", from);
    if (found == std::string::npos) return std::nullopt;
    return std::strtod(json.c_str() + json.find(':', found) + 1, nullptr);
  };
  std::vector<FioJob> jobs;
  size_t at = 0;
  while (auto name = text(at, "jobname", &at)) {
    size_t read = json.find("\"read\" : {", at);
    if (read == std::string::npos) return std::nullopt;
    size_t clat = json.find("\"clat_ns\"", read);
    auto bytes = number(read, "io_bytes");
    auto ios = number(read, "total_ios");
    auto mean = clat == std::string::npos ? std::nullopt : number(clat, "mean");
    auto median = clat == std::string::npos ? std::nullopt : number(clat, "50.000000");
    auto runtimeMs = number(read, "job_runtime");
    auto user = number(read, "usr_cpu");
    auto system = number(read, "sys_cpu");
    if (!bytes || !ios || !mean || !median || !runtimeMs || !user || !system) return std::nullopt;
    jobs.push_back({*name, *bytes, *ios, *mean, *median, (*user + *system) / 100 * *runtimeMs / 1000});
    at = read;
  }
  if (jobs.empty()) return std::nullopt;
  return jobs;
}

std::optional<FioRun> RunFio(const std::vector<std::string>& arguments, const std::string& outputPath) {
  std::vector<std::string> all = {"chrt", "-f", "1", "fio", "--output-format=json", "--output=" + outputPath};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  FioRun run;
  std::ifstream file(outputPath);
  std::stringstream json;
  json << file.rdbuf();
  auto jobs = ParseFioJobs(json.str());
  if (!jobs) return std::nullopt;
  run.jobs = std::move(*jobs);
  return run;
}

struct Figures {
  double veskThroughput, fioThroughput;  // bytes per second
  double veskAccess, fioAccess;          // seconds
  double veskAccessMedian, fioAccessMedian;
  double veskReadCpu, fioReadCpu;  // seconds per transfer
  double veskAccessCpu, fioAccessCpu;
};

// One program's figures of a round; false when it failed.
using Part = bool (*)(I_VeskDevice* drive, const std::string& device, const std::string& folder, Figures& f,
                      std::vector<uint64_t>& zoneStarts);

bool VeskSequential(I_VeskDevice* drive, const std::string&, const std::string&, Figures& f,
                    std::vector<uint64_t>& zoneStarts) {
  std::unique_ptr<I_Benchmark> read(
      NewDiskRwBenchmark(0, 1, kQuickBlock, kQuickZones, kQuickPre, kQuickMeasured, 0));
  double cpu = 0;
  if (RunToEnd(read.get(), drive, &cpu) != kDone) return false;
  const uint32_t zones = read->GetResultCount();
  f.veskReadCpu = cpu / (double(zones) * (kQuickPre + kQuickMeasured) / kQuickBlock);
  double timedSeconds = 0;
  zoneStarts.clear();
  for (uint32_t i = 0; i < zones; ++i) {
    uint64_t start = 0, rate = 0;
    read->GetResult(kPosition, i, &start);
    read->GetResult(kAverage, i, &rate);
    zoneStarts.push_back(start);
    timedSeconds += double(kQuickMeasured) / double(rate);
  }
  f.veskThroughput = double(zones) * kQuickMeasured / timedSeconds;
  return true;
}

// fio's completion latency of every I/O of the timed halves, from its per-I/O latency logs
// (lat_clat.<job>.log: time, latency in ns, direction, size, offset, priority).
std::optional<double> FioTimedThroughput(const std::string& folder, const std::vector<uint64_t>& zoneStarts) {
  double bytes = 0, seconds = 0;
  for (size_t job = 1; job <= zoneStarts.size(); ++job) {
    std::ifstream log(folder + "/lat_clat." + std::to_string(job) + ".log");
    if (!log) return std::nullopt;
    const uint64_t timedFrom = zoneStarts[job - 1] + kQuickPre;
    std::string line;
    while (std::getline(log, line)) {
      double time, latencyNs, size, offset;
      int direction;
      if (std::sscanf(line.c_str(), "%lf, %lf, %d, %lf, %lf", &time, &latencyNs, &direction, &size,
                      &offset) != 5)
        return std::nullopt;
      if (offset < double(timedFrom)) continue;
      bytes += size;
      seconds += latencyNs / 1e9;
    }
  }
  if (seconds <= 0) return std::nullopt;
  return bytes / seconds;
}

bool FioSequential(I_VeskDevice*, const std::string& device, const std::string& folder, Figures& f,
                   std::vector<uint64_t>& zoneStarts) {
  // One job per zone over its untimed and timed bytes, one after the other.
  std::vector<std::string> jobs = {"--rw=read", "--bs=64k", "--direct=1", "--ioengine=psync",
                                   "--filename=" + device};
  for (size_t i = 0; i < zoneStarts.size(); ++i) {
    for (const std::string& option :
         {"--name=zone" + std::to_string(i), "--offset=" + std::to_string(zoneStarts[i]),
          "--size=" + std::to_string(kQuickPre + kQuickMeasured), std::string("--stonewall")})
      jobs.push_back(option);
  }
  // The processor time from a run without per-I/O logs, which would cost fio time of its own.
  auto run = RunFio(jobs, folder + "/fio-read.json");
  if (!run) return false;
  f.fioReadCpu = run->CpuPerTransfer();
  jobs.insert(jobs.begin(), {"--write_lat_log=" + folder + "/lat", "--log_offset=1"});
  if (!RunFio(jobs, folder + "/fio-read-logged.json")) return false;
  auto throughput = FioTimedThroughput(folder, zoneStarts);
  if (!throughput) return false;
  f.fioThroughput = *throughput;
  return true;
}

bool VeskAccess(I_VeskDevice* drive, const std::string&, const std::string&, Figures& f,
                std::vector<uint64_t>&) {
  std::unique_ptr<I_Benchmark> access(NewRAccessBenchmark(kAccessSamples, 0));
  double cpu = 0;
  if (RunToEnd(access.get(), drive, &cpu) != kDone) return false;
  f.veskAccessCpu = cpu / (kAccessSamples + 1);
  BlockCollection saved;
  access->Save(&saved, "VKCACCESS");
  const std::vector<uint8_t>& block = saved.blocks["VKCACCESS"];
  const double frequency = double(ReadLe64(block.data()));
  f.veskAccess = double(ReadLe32(block.data() + 20)) / frequency;
  f.veskAccessMedian = double(ReadLe32(block.data() + 16)) / frequency;
  return true;
}

bool FioAccess(I_VeskDevice* drive, const std::string& device, const std::string& folder, Figures& f,
               std::vector<uint64_t>&) {
  const uint32_t sectorBytes = drive->GetBytesPerSector();
  auto run = RunFio({"--name=access", "--filename=" + device, "--rw=randread",
                     "--bs=" + std::to_string(sectorBytes), "--direct=1", "--ioengine=psync", "--norandommap",
                     "--size=" + std::to_string(drive->GetSectorCount() * sectorBytes),
                     "--io_size=" + std::to_string(uint64_t(kAccessSamples) * sectorBytes)},
                    folder + "/fio-access.json");
  if (!run) return false;
  f.fioAccessCpu = run->CpuPerTransfer();
  f.fioAccess = run->jobs[0].clatMeanNs / 1e9;
  f.fioAccessMedian = run->jobs[0].clatMedianNs / 1e9;
  return true;
}

// Vesk goes first in odd rounds and fio in even ones, so that neither always finds the storage's
// caches warmed by the other. fio's sequential jobs need Vesk's zone starts, known from the first round.
std::optional<Figures> RunRound(int round, I_VeskDevice* drive, const std::string& device,
                                const std::string& folder, std::vector<uint64_t>& zoneStarts) {
  Figures f{};
  const bool veskFirst = round % 2 == 0 || zoneStarts.empty();
  const Part order[] = {veskFirst ? VeskSequential : FioSequential,
                        veskFirst ? FioSequential : VeskSequential, veskFirst ? VeskAccess : FioAccess,
                        veskFirst ? FioAccess : VeskAccess};
  for (Part part : order)
    if (!part(drive, device, folder, f, zoneStarts)) return std::nullopt;
  return f;
}

double Median(std::vector<Figures>& rounds, double Figures::*figure) {
  std::vector<double> values;
  for (const Figures& f : rounds) values.push_back(f.*figure);
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Report {
  bool met = true;
  void Line(const char* figure, const char* unit, double vesk, double fio, const char* target, bool ok) {
    std::printf("%-32s vesk %10.3f %-4s  fio %10.3f %-4s  ratio %.3f  (%s: %s)\n", figure, vesk, unit, fio,
                unit, vesk / fio, target, ok ? "met" : "NOT met");
    met = met && ok;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s <block device> <work folder> [rounds]\n", argv[0]);
    return 2;
  }
  const std::string device = argv[1];
  const std::string folder = argv[2];
  const int roundCount = argc == 4 ? std::max(1, std::atoi(argv[3])) : 7;
  std::unique_ptr<I_VeskDevice> drive(OpenPerfDrive(device));
  if (!drive) {
    std::fprintf(stderr, "cannot open %s as a Vesk drive\n", device.c_str());
    return 1;
  }
  std::vector<Figures> rounds;
  std::vector<uint64_t> zoneStarts;
  for (int i = 0; i < roundCount; ++i) {
    auto round = RunRound(i, drive.get(), device, folder, zoneStarts);
    if (!round) {
      std::fprintf(stderr, "round %d did not complete (Vesk or fio failed)\n", i + 1);
      return 1;
    }
    rounds.push_back(*round);
    std::fprintf(stderr, "round %d: sequential %.1f / %.1f MB/s, access %.3f / %.3f ms\n", i + 1,
                 round->veskThroughput / 1e6, round->fioThroughput / 1e6, round->veskAccess * 1e3,
                 round->fioAccess * 1e3);
  }

  std::printf(
      "device %s, %u-byte sectors; quick-test read zones at 64 KiB QD1; %u random reads; median of %d "
      "rounds\n",
      device.c_str(), drive->GetBytesPerSector(), kAccessSamples, roundCount);
  Report report;
  const double veskThroughput = Median(rounds, &Figures::veskThroughput);
  const double fioThroughput = Median(rounds, &Figures::fioThroughput);
  report.Line("sequential read throughput", "MB/s", veskThroughput / 1e6, fioThroughput / 1e6,
              "ratio >= 0.98", veskThroughput / fioThroughput >= 0.98);
  const double veskAccess = Median(rounds, &Figures::veskAccess);
  const double fioAccess = Median(rounds, &Figures::fioAccess);
  report.Line("mean random access time", "ms", veskAccess * 1e3, fioAccess * 1e3, "within 5%",
              std::fabs(veskAccess / fioAccess - 1) <= 0.05);
  // Not a target: a few slow reads move a mean of 512 far more than they move the median.
  const double veskMedian = Median(rounds, &Figures::veskAccessMedian);
  const double fioMedian = Median(rounds, &Figures::fioAccessMedian);
  std::printf("%-32s vesk %10.3f %-4s  fio %10.3f %-4s  ratio %.3f  (for reference)\n",
              "median random access time", veskMedian * 1e3, "ms", fioMedian * 1e3, "ms",
              veskMedian / fioMedian);
  const double veskReadCpu = Median(rounds, &Figures::veskReadCpu);
  const double fioReadCpu = Median(rounds, &Figures::fioReadCpu);
  report.Line("CPU per transfer, sequential", "us", veskReadCpu * 1e6, fioReadCpu * 1e6, "vesk <= fio",
              veskReadCpu <= fioReadCpu);
  const double veskAccessCpu = Median(rounds, &Figures::veskAccessCpu);
  const double fioAccessCpu = Median(rounds, &Figures::fioAccessCpu);
  report.Line("CPU per transfer, random access", "us", veskAccessCpu * 1e6, fioAccessCpu * 1e6, "vesk <= fio",
              veskAccessCpu <= fioAccessCpu);
  std::printf("summary: %s\n", report.met ? "every target met" : "some targets NOT met");
  return 0;
}

#include "report/csvexport.h"

#include <cstdio>
#include <memory>
#include <string>

#include "bench/benchmark.h"
#include "bench/burstbenchmark.h"
#include "drive/drivedescription.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "report/resultnames.h"
#include "report/storedtext.h"
#include "results/collection.h"
#include "results/resultkeys.h"

namespace vesk {

namespace {

// The parameter line is read as into a 1024-byte buffer with its terminating zero.
constexpr uint32_t kParameterLineBytes = 1023;

struct Section {
  const char* key;
  const char* title;
};
const Section kSections[] = {{kBurstKey, "BURST TEST"},
                             {kCpuKey, "CPU TEST"},
                             {kAccessKey, "RANDOM ACCESS TEST"},
                             {kReadKey, "SEQUENTIAL READ TEST"},
                             {kWriteKey, "SEQUENTIAL WRITE TEST"}};

// An empty object of the key's class, fit only for loading; null for a key of no test.
std::unique_ptr<I_Benchmark> EmptyBenchmarkFor(const std::string& key) {
  if (key == kBurstKey) return NewBurstBenchmark({});
  if (key == kCpuKey) return NewCpuBenchmark({});
  if (key == kAccessKey) return NewRAccessBenchmark({});
  if (key == kReadKey || key == kWriteKey) return NewDiskRwBenchmark({});
  return nullptr;
}

std::string Row(I_Benchmark* benchmark, uint32_t index) {
  int64_t values[6] = {};
  const uint32_t kinds[6] = {kMaximum, kMinimum, kAverage, kMedian, kStdDeviation, kPosition};
  for (int k = 0; k < 6; ++k) {
    uint64_t value = 0;
    if (benchmark->GetResult(kinds[k], index, &value)) values[k] = int64_t(value);
  }
  char row[160];
  std::snprintf(row, sizeof row, "%lld,%lld,%lld,%lld,%lld,%lld\n", (long long)values[0],
                (long long)values[1], (long long)values[2], (long long)values[3], (long long)values[4],
                (long long)values[5]);
  return row;
}

// The burst test counts only its filled entries, which need not be the first ones: its rows are the
// entries that have a block size.
std::string Rows(I_Benchmark* benchmark, const std::string& key) {
  std::string rows;
  if (key == kBurstKey) {
    uint64_t blockBytes = 0;
    for (uint32_t i = 0; i < kBurstEntryCount; ++i)
      if (benchmark->GetResult(kPosition, i, &blockBytes)) rows += Row(benchmark, i);
  } else {
    const uint32_t count = benchmark->GetResultCount();
    for (uint32_t i = 0; i < count; ++i) rows += Row(benchmark, i);
  }
  return rows;
}

}  // namespace

void WriteCsvSection(TextFile& file, I_VeskCollection* source, const char* key, const char* title) {
  std::unique_ptr<I_Benchmark> benchmark = EmptyBenchmarkFor(key);
  if (!benchmark) return;
  const std::string parameters = StoredText(source, key, kParameterLineBytes + 1);
  if (benchmark->Load(source, key))
    file.Write(std::string(title) + "\n" + parameters + "\nMAX,MIN,AVERAGE,MEDIAN,STDDEV,POSITION\n" +
               Rows(benchmark.get(), key));
  file.Write("\n\n\n");
}

bool WriteCsvExport(I_VeskDevice* device, I_VeskCollection* source, const char* savedPath) {
  const std::string path = CsvExportPath(savedPath);
  TextFile file;
  if (!file.Open(path.c_str(), TextFile::Mode::kTruncate)) {
    LogFileError(path.c_str(), file.error());
    return false;
  }
  char drive[kDriveDescriptionBufferSize];
  FormatDriveDescription(device, drive);
  file.Write(std::string("Vesk RW ") + GetFileVersionString(kProgramFile) + "\n" + drive + "\n\n");
  for (const Section& section : kSections) WriteCsvSection(file, source, section.key, section.title);
  // A failed write leaves its errno behind, and the writes after it fail alike: one line says why.
  const bool written = file.error() == 0;
  if (!file.Close() || !written) {
    LogFileError(path.c_str(), file.error());
    return false;
  }
  return true;
}

}  // namespace vesk

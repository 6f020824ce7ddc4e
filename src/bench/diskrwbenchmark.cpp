#include "bench/diskrwbenchmark.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/resultrecord.h"
#include "bench/statistics.h"
#include "bench/zonelayout.h"
#include "drive/runlog.h"
#include "drive/vesk_device.h"
#include "platform/clock.h"
#include "platform/littleendian.h"
#include "platform/priority.h"
#include "results/collection.h"

namespace vesk {
namespace {

constexpr ExceptionTags kDiskRwTags{"DiskRwThreadHeadler", "DiskRwThreadHelper"};
static_assert(RecordBytes<ZoneRecord>() == kZoneRecordBytes);
static_assert(RecordBytes<ZoneRates64>() == kZoneRates64Bytes);
constexpr char kRates64Suffix[] = ",RATES64";

// bytes / (ticks / frequency); a transfer too quick for the counter counts as one tick.
uint64_t RateOf(uint64_t bytes, uint64_t ticks, uint64_t frequency) {
  return SaturatedU64((long double)bytes /
                      ((long double)std::max<uint64_t>(ticks, 1) / (long double)frequency));
}

// What a 32-bit field keeps of a rate: the same truncation, saturated at 4294967295.
uint32_t Field32(uint64_t rate) {
  return uint32_t(std::min<uint64_t>(rate, UINT32_MAX));
}

ZoneRates64 WidenedRates(const ZoneRecord& zone) {
  return {zone.maxRate, zone.minRate, zone.medianRate, zone.zoneRate, zone.deviationRate};
}

bool FitsTheRecord(const ZoneRecord& zone, const ZoneRates64& rates) {
  return rates.maxRate == zone.maxRate && rates.minRate == zone.minRate &&
         rates.medianRate == zone.medianRate && rates.zoneRate == zone.zoneRate &&
         rates.deviationRate == zone.deviationRate;
}

// The companion's key, or false when key leaves no room for the suffix.
bool Rates64Key(const char* key, char (&out)[kKeyBufferSize]) {
  const size_t length = std::strlen(key);
  if (length + sizeof kRates64Suffix > kKeyBufferSize) return false;
  std::memcpy(out, key, length);
  std::memcpy(out + length, kRates64Suffix, sizeof kRates64Suffix);
  return true;
}

}  // namespace

// The state reads Failed until the run says otherwise; GetState shows it only once done is set.
DiskRwBenchmark::DiskRwBenchmark() : WorkerBenchmark(kDiskRwTags, Priority::kTimeCritical) {
  control_.state.store(kFailed, std::memory_order_relaxed);
}

DiskRwBenchmark::~DiskRwBenchmark() {
  JoinWorker();
}

// Takes the values unchecked; CheckStart judges them later. The worker reads these fields without
// a lock, so they must not change during a run.
void DiskRwBenchmark::Init(uint32_t write, uint32_t sampled, uint32_t blockBytes, uint32_t maxZones,
                           uint32_t preBytes, uint32_t measuredBytes, uint32_t alignBytes) {
  write_ = write;
  sampled_ = sampled;
  blockBytes_ = blockBytes;
  maxZones_ = maxZones;
  preBytes_ = preBytes;
  measuredBytes_ = measuredBytes;
  alignBytes_ = alignBytes;
}

bool DiskRwBenchmark::Prepare(I_VeskDevice* device) {
  device_ = device;
  bytesPerSector_ = device->GetBytesPerSector();
  sectorCount_ = device->GetSectorCount();
  if (control_.Done()) {
    LogPrint("** 尝试重复磁盘写入测试");
    return false;
  }
  if (!CheckStart() || !(sampled_ == 1 ? SetupSampledZones() : SetupContiguousZones())) return false;
  LogPrint("磁盘写入测试参数 (%s)", device->GetDescription());
  LogPrint("  写入 %u 快速 %u 最大区域 %u 块大小 %u 覆盖 %u", write_, sampled_, maxZones_, blockBytes_,
           uint32_t(zones_.size()));
  for (uint32_t i = 0; i < zones_.size(); ++i)
    LogPrint("    区域 %u: 开始 %llu", i, (unsigned long long)zones_[i].startOffset);
  control_.totalSteps.store(0, std::memory_order_release);
  control_.stepsDone.store(0, std::memory_order_release);
  return true;
}

bool DiskRwBenchmark::CheckStart() {
  // Must come first, since the checks below divide by the sector size. In the same way the block
  // size is compared with 512 before it serves as a divisor, so a block size of 0 is refused
  // there.
  if (bytesPerSector_ == 0 || sectorCount_ == 0) {
    LogPrint("** 磁盘写入测试失败 - 驱动器中无介质?");
    control_.Finish(kBadParameters);
    return false;
  }
  // No timed bytes would leave a zone without rates, and a zone of no bytes would never end the
  // contiguous layout.
  if (blockBytes_ < 512 || blockBytes_ % 512 != 0 || blockBytes_ % bytesPerSector_ != 0 ||
      preBytes_ % blockBytes_ != 0 || measuredBytes_ % blockBytes_ != 0 || measuredBytes_ == 0) {
    LogPrint("** 磁盘写入测试失败 - 坏块/区域大小");
    control_.Finish(kBadParameters);
    return false;
  }
  // Asks for a write of no sectors, so a drive that refuses writing is found before a zone is
  // touched.
  if (write_ && !device_->WriteSectors(0, 0, nullptr)) {
    LogPrint("** 磁盘写入测试失败 - 写入未启用/在有效驱动器上 %s", device_->GetDescription());
    control_.Finish(kWriteNotEnabled);
    return false;
  }
  return true;
}

ZoneLayoutRequest DiskRwBenchmark::ZoneRequest(bool sampled) const {
  ZoneLayoutRequest request;
  request.write = write_ != 0;
  request.sampled = sampled;
  request.maxZones = maxZones_;
  request.bytesPerSector = bytesPerSector_;
  request.sectorCount = sectorCount_;
  request.zoneBytes = preBytes_ + measuredBytes_;
  request.alignBytes = alignBytes_;
  return request;
}

bool DiskRwBenchmark::SetupSampledZones() {
  const std::optional<ZoneLayout> layout = LayOutZones(ZoneRequest(true));
  if (!layout) return RefuseZones();
  LogPrint("磁盘写入测试: 做快速的区域测试设置保留 %u 字节 %llu", layout->reservedBytes,
           (unsigned long long)layout->availableBytes);
  KeepZones(*layout);
  return true;
}

bool DiskRwBenchmark::SetupContiguousZones() {
  const std::optional<ZoneLayout> layout = LayOutZones(ZoneRequest(false));
  if (!layout) return RefuseZones();
  LogPrint("磁盘写入测试: 做完整的区域测试设置保留 %u 字节 %llu", layout->reservedBytes,
           (unsigned long long)layout->availableBytes);
  KeepZones(*layout);
  return true;
}

bool DiskRwBenchmark::RefuseZones() {
  LogPrint("** 磁盘写入测试失败 - 坏块/区域大小");
  control_.Finish(kBadParameters);
  return false;
}

void DiskRwBenchmark::KeepZones(const ZoneLayout& layout) {
  zones_.assign(layout.starts.size(), ZoneRecord{});
  rates64_.assign(zones_.size(), ZoneRates64{});
  for (size_t i = 0; i < zones_.size(); ++i) zones_[i].startOffset = layout.starts[i];
  zonesDone_.store(0, std::memory_order_release);
}

bool DiskRwBenchmark::Transfer(uint64_t sector, uint32_t sectors) {
  return (write_ ? device_->WriteSectors(sector, sectors, nullptr)
                 : device_->ReadSectors(sector, sectors, nullptr)) != 0;
}

bool DiskRwBenchmark::Continue(bool transferred) {
  control_.Step();
  // A pending cancel wins over the transfer's failure.
  if (control_.Cancelled()) {
    stopState_ = kCancelled;
    return false;
  }
  if (!transferred) stopState_ = kFailed;
  return transferred;
}

void DiskRwBenchmark::Run() {
  const uint32_t n = measuredBytes_ / blockBytes_;
  std::vector<uint64_t> rates(n);
  std::vector<uint32_t> fields(n);
  control_.totalSteps.store(n * uint32_t(zones_.size()), std::memory_order_release);
  Clock& clock = TheClock();
  const uint64_t f = clock.Frequency();
  const bool flush = write_ && sampled_ == 1;
  const uint32_t spb = blockBytes_ / bytesPerSector_;
  for (size_t z = 0; z < zones_.size(); ++z) {
    ZoneRecord& zone = zones_[z];
    ZoneRates64& wide = rates64_[z];
    uint64_t sector = zone.startOffset / bytesPerSector_;
    for (uint32_t k = 0; k < preBytes_ / blockBytes_; ++k, sector += spb) {
      if (!Continue(Transfer(sector, spb))) return control_.Finish(stopState_);
    }
    if (flush) device_->FlushCache();
    const uint64_t t0 = clock.Counter();
    for (uint32_t k = 0; k < n; ++k, sector += spb) {
      const uint64_t a = clock.Counter();
      const bool transferred = Transfer(sector, spb);
      const uint64_t b = clock.Counter();
      rates[k] = RateOf(blockBytes_, b - a, f);
      if (!Continue(transferred)) return control_.Finish(stopState_);
    }
    if (flush) device_->FlushCache();
    const uint64_t t1 = clock.Counter();
    std::sort(rates.begin(), rates.end());
    std::transform(rates.begin(), rates.end(), fields.begin(), Field32);
    wide.maxRate = rates[n - 1];
    wide.minRate = rates[0];
    wide.zoneRate = RateOf(measuredBytes_, t1 - t0, f);
    wide.medianRate = MedianU64(rates.data(), n);
    wide.deviationRate = StdDevU64(rates.data(), n);
    zone.maxRate = fields[n - 1];
    zone.minRate = fields[0];
    zone.zoneRate = Field32(wide.zoneRate);
    zone.medianRate = MedianU32(fields.data(), n);
    zone.deviationRate = StdDevU32(fields.data(), n);
    zonesDone_.fetch_add(1, std::memory_order_release);
  }
  control_.Finish(kDone);
}

uint32_t DiskRwBenchmark::GetState() {
  return control_.Done() ? control_.State() : kRunning;
}

uint32_t DiskRwBenchmark::GetResultCount() {
  return zonesDone_.load(std::memory_order_acquire);
}

bool DiskRwBenchmark::GetResult(uint32_t kind, uint32_t index, uint64_t* out) {
  if (index >= zonesDone_.load(std::memory_order_acquire)) {
    *out = 0;
    return false;
  }
  const ZoneRates64& zone = rates64_[index];
  switch (kind) {
    case kPosition:
      *out = zones_[index].startOffset;
      return true;
    case kMaximum:
      *out = zone.maxRate;
      return true;
    case kMinimum:
      *out = zone.minRate;
      return true;
    case kAverage:
      *out = zone.zoneRate;
      return true;
    case kMedian:
      *out = zone.medianRate;
      return true;
    case kStdDeviation:
      *out = zone.deviationRate;
      return true;
    default:
      return false;
  }
}

int32_t DiskRwBenchmark::GetProgress() {
  const uint32_t zoneCount = uint32_t(zones_.size());
  if (zoneCount > 1)
    return int32_t(double(zonesDone_.load(std::memory_order_acquire)) * 100.0 / zoneCount + 0.5);
  return control_.StepPercent(0.5);
}

bool DiskRwBenchmark::Save(I_VeskCollection* collection, const char* key) {
  char defaultKey[kKeyBufferSize];
  char text[kKeyBufferSize];
  std::snprintf(defaultKey, sizeof defaultKey, "RWBENCH,%d,%d,%d,%d,%d,%d", int32_t(write_),
                int32_t(sampled_), int32_t(maxZones_), int32_t(blockBytes_), int32_t(preBytes_),
                int32_t(zoneBytes_));
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d", int32_t(write_), int32_t(sampled_),
                int32_t(maxZones_), int32_t(blockBytes_), int32_t(preBytes_), int32_t(zoneBytes_),
                int32_t(zones_.size()));
  const char* recordKey = key ? key : defaultKey;
  if (!SaveRecords(collection, recordKey, text, zones_)) return false;
  char companionKey[kKeyBufferSize];
  if (!NeedsRates64() || !Rates64Key(recordKey, companionKey)) return true;
  return SaveRecords(collection, companionKey, text, rates64_);
}

bool DiskRwBenchmark::NeedsRates64() const {
  for (size_t i = 0; i < zones_.size(); ++i)
    if (!FitsTheRecord(zones_[i], rates64_[i])) return true;
  return false;
}

bool DiskRwBenchmark::Load(I_VeskCollection* collection, const char* key) {
  auto zones = LoadRecordList<ZoneRecord>(collection, key);
  if (!zones) return false;
  zones_ = std::move(*zones);
  rates64_.resize(zones_.size());
  std::transform(zones_.begin(), zones_.end(), rates64_.begin(), WidenedRates);
  // A companion of any other length than one entry a zone is not this record's.
  char companionKey[kKeyBufferSize];
  if (Rates64Key(key, companionKey)) LoadRecords(collection, companionKey, rates64_);
  zonesDone_.store(uint32_t(zones_.size()), std::memory_order_release);
  return true;
}

std::unique_ptr<I_Benchmark> NewDiskRwBenchmark(const DiskRwParameters& p) {
  auto rw = std::make_unique<DiskRwBenchmark>();
  rw->Init(p.write, p.sampled, p.blockBytes, p.maxZones, p.preBytes, p.measuredBytes, p.alignBytes);
  return rw;
}

}  // namespace vesk

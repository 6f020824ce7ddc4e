#include <memory>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "benchwait.h"
#include "logcapture.h"
#include "platform/littleendian.h"
#include "support/fakeclock.h"
#include "support/fakedrive.h"
#include "support/memorycollection.h"

namespace vesk {
namespace {

using testing::FakeDrive;

constexpr uint32_t MiB = 1048576;
constexpr uint64_t kSectors1GiB = 2097152;

// A 1 GiB drive whose 64 KiB transfers take 0.1 ms on the 1 GHz fake clock: 655,360,000 B/s.
class DiskRwTest : public ::testing::Test {
 protected:
  DiskRwTest() {
    drive.AttachClock(&clock);
    drive.SetLatency(100000);
  }

  uint32_t Run(uint32_t write = 0, uint32_t sampled = 1, uint32_t blockBytes = 65536, uint32_t maxZones = 64,
               uint32_t preBytes = MiB, uint32_t measuredBytes = MiB) {
    rw = NewDiskRwBenchmark({write, sampled, blockBytes, maxZones, preBytes, measuredBytes, 0});
    rw->Start(&drive);
    return testing::WaitForEnd(rw.get());
  }

  uint64_t Result(uint32_t kind, uint32_t index) {
    uint64_t value = 0;
    EXPECT_TRUE(rw->GetResult(kind, index, &value));
    return value;
  }

  testing::FakeClock clock;
  FakeDrive drive{kSectors1GiB};
  std::unique_ptr<I_Benchmark> rw;
};

TEST_F(DiskRwTest, SampledReadMeasuresEveryZone) {
  testing::LogCapture log;
  ASSERT_EQ(Run(), kDone);
  ASSERT_EQ(rw->GetResultCount(), 8u);
  EXPECT_EQ(rw->GetProgress(), 100);
  const uint64_t spacing = 1073741824 / 7;
  for (uint32_t i = 0; i < 8; ++i) {
    const uint64_t start = i == 7 ? 1073741824 - 2 * MiB - 512 : (i * spacing + 511) / 512 * 512;
    EXPECT_EQ(Result(kPosition, i), start) << i;
    for (uint32_t kind : {kMaximum, kMinimum, kAverage, kMedian}) EXPECT_EQ(Result(kind, i), 655360000u) << i;
    EXPECT_EQ(Result(kStdDeviation, i), 0u);
  }
  // Each zone is one unbroken run of 32 transfers from its start.
  auto calls = drive.Calls();
  ASSERT_EQ(calls.size(), 8u * 32);
  for (size_t i = 0; i < calls.size(); ++i) {
    const uint64_t zoneStart = Result(kPosition, uint32_t(i / 32)) / 512;
    EXPECT_EQ(calls[i].sector, zoneStart + (i % 32) * 128) << i;
    EXPECT_EQ(calls[i].op, FakeDrive::Op::kRead);
  }
  EXPECT_EQ(drive.Flushes(), 0u);

  auto lines = log.Lines();
  ASSERT_GE(lines.size(), 3u + 8);
  EXPECT_EQ(lines[0], "磁盘写入测试: 做快速的区域测试设置保留 0 字节 1073741824");
  EXPECT_EQ(lines[1], "磁盘写入测试参数 (FakeDrive)");
  EXPECT_EQ(lines[10], "    区域 7: 开始 1071644160");
}

TEST_F(DiskRwTest, SampledWriteWritesOnlyItsZonesAndFlushesAroundTheTimedPart) {
  drive.SetWritable(true);
  ASSERT_EQ(Run(1), kDone);
  auto calls = drive.Calls();
  ASSERT_GE(calls.size(), 1u);
  EXPECT_EQ(calls[0].op, FakeDrive::Op::kWrite);  // the probe: no sectors
  EXPECT_EQ(calls[0].count, 0u);
  std::vector<std::pair<uint64_t, uint64_t>> zones;
  for (uint32_t i = 0; i < rw->GetResultCount(); ++i) {
    // Results give positions in bytes while the drive records sectors, hence the division; a zone
    // covers 4096 sectors.
    const uint64_t start = Result(kPosition, i) / 512;
    zones.push_back({start, start + 2 * MiB / 512});
  }
  // A write leaves the first 65,536 bytes of the drive alone, and these are 128 sectors.
  EXPECT_EQ(zones.front().first, 128u);
  uint32_t flushes = 0;
  for (size_t i = 1; i < calls.size(); ++i) {
    if (calls[i].op == FakeDrive::Op::kFlush) {
      ++flushes;
      continue;
    }
    EXPECT_EQ(calls[i].op, FakeDrive::Op::kWrite);
    // Zones are half-open ranges, so a transfer may end exactly on a zone's end but not cross it.
    bool inside = false;
    for (auto [begin, end] : zones)
      inside |= calls[i].sector >= begin && calls[i].sector + calls[i].count <= end;
    EXPECT_TRUE(inside) << calls[i].sector;
  }
  // Two flushes per zone; the probe at index 0 was left out of the loop and has none.
  EXPECT_EQ(flushes, 2 * zones.size());
}

TEST_F(DiskRwTest, ContiguousWriteFlushesNothing) {
  // Room for exactly three 2 MiB zones between the 64 KiB kept clear at both ends: 12,544 sectors.
  // The contiguous layout places one zone fewer than would fit, so two are expected.
  drive.SetGeometry((3 * 2 * MiB + 2 * 65536) / 512, 512);
  drive.SetWritable(true);
  ASSERT_EQ(Run(1, 0), kDone);
  EXPECT_EQ(rw->GetResultCount(), 2u);
  EXPECT_EQ(Result(kPosition, 1), 65536u + 2 * MiB);
  EXPECT_EQ(drive.Flushes(), 0u);
}

TEST_F(DiskRwTest, RefusedStarts) {
  struct Case {
    const char* name;
    uint64_t sectors;
    uint32_t bytesPerSector;
    uint32_t write, blockBytes, preBytes, measuredBytes;
    uint32_t state;
    const char* line;
  } cases[] = {
      {"no medium", 0, 512, 0, 65536, MiB, MiB, kBadParameters, "** 磁盘写入测试失败 - 驱动器中无介质?"},
      {"block 0", kSectors1GiB, 512, 0, 0, MiB, MiB, kBadParameters, nullptr},
      {"block 256", kSectors1GiB, 512, 0, 256, 0, 256 * 4, kBadParameters, nullptr},
      {"block 768", kSectors1GiB, 512, 0, 768, 0, 768 * 4, kBadParameters, nullptr},
      {"block below the sector size", kSectors1GiB / 4, 2048, 0, 1024, 0, 4096, kBadParameters, nullptr},
      {"untimed bytes not whole blocks", kSectors1GiB, 512, 0, 65536, 1000, MiB, kBadParameters, nullptr},
      {"no timed bytes", kSectors1GiB, 512, 0, 65536, MiB, 0, kBadParameters, nullptr},
      {"drive smaller than a zone", 2 * MiB / 512, 512, 0, 65536, MiB, MiB, kBadParameters, nullptr},
      {"writes not enabled", kSectors1GiB, 512, 1, 65536, MiB, MiB, kWriteNotEnabled,
       "** 磁盘写入测试失败 - 写入未启用/在有效驱动器上 FakeDrive"},
  };
  const std::string badSizes = "** 磁盘写入测试失败 - 坏块/区域大小";
  for (const Case& c : cases) {
    testing::LogCapture log;
    FakeDrive fresh{c.sectors, c.bytesPerSector};
    std::unique_ptr<I_Benchmark> rw(
        NewDiskRwBenchmark({c.write, 1, c.blockBytes, 64, c.preBytes, c.measuredBytes, 0}));
    rw->Start(&fresh);
    EXPECT_EQ(rw->GetState(), c.state) << c.name;  // at once, without a worker
    EXPECT_EQ(fresh.Transfers(), c.write ? 1u : 0u) << c.name;
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0], c.line ? c.line : badSizes) << c.name;
  }
}

TEST_F(DiskRwTest, FailureAndCancelAtTransferK) {
  struct Case {
    const char* name;
    int64_t failAt, cancelAt;
    uint32_t state, zonesDone;
  } cases[] = {
      {"cancel while zone 3 is measured", -1, 3 * 32 + 20, kCancelled, 3},
      {"failure in an untimed part", 2 * 32 + 5, -1, kFailed, 2},
      {"failure in a timed part", 32 + 20, -1, kFailed, 1},
      {"a cancel pending when a transfer fails wins", 40, 40, kCancelled, 1},
  };
  for (const Case& c : cases) {
    FakeDrive fresh{kSectors1GiB};
    std::unique_ptr<I_Benchmark> rw(NewDiskRwBenchmark({0, 1, 65536, 64, MiB, MiB, 0}));
    if (c.failAt >= 0) fresh.FailTransfer(uint64_t(c.failAt));
    if (c.cancelAt >= 0) fresh.At(uint64_t(c.cancelAt), [&] { rw->Cancel(); });
    rw->Start(&fresh);
    EXPECT_EQ(testing::WaitForEnd(rw.get()), c.state) << c.name;
    EXPECT_EQ(rw->GetResultCount(), c.zonesDone) << c.name;
    uint64_t value = 7;
    EXPECT_FALSE(rw->GetResult(kPosition, c.zonesDone, &value)) << c.name;
    EXPECT_EQ(value, 0u) << c.name;
    EXPECT_TRUE(rw->GetResult(kPosition, c.zonesDone - 1, &value)) << c.name;
  }
}

TEST_F(DiskRwTest, ProgressCountsZones) {
  int32_t afterTwoZones = -1;
  rw = NewDiskRwBenchmark({0, 1, 65536, 64, MiB, MiB, 0});
  drive.At(2 * 32, [&] { afterTwoZones = rw->GetProgress(); });
  rw->Start(&drive);
  testing::WaitForEnd(rw.get());
  EXPECT_EQ(afterTwoZones, 25);
}

TEST_F(DiskRwTest, SecondStartOnlyLogs) {
  ASSERT_EQ(Run(), kDone);
  testing::LogCapture log;
  rw->Start(&drive);
  EXPECT_EQ(rw->GetState(), kDone);
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "** 尝试重复磁盘写入测试");
  EXPECT_EQ(drive.Transfers(), 8u * 32);
}

TEST_F(DiskRwTest, ZeroTimesCountOneTickAndRatesKeepTheirWidth) {
  drive.SetLatency(0);
  ASSERT_EQ(Run(), kDone);
  // 64 KiB, and the zone's 1 MiB, in one tick of 1 ns.
  EXPECT_EQ(Result(kMaximum, 0), 65536000000000u);
  EXPECT_EQ(Result(kAverage, 0), 1048576000000000u);
  // 64 KiB in 20 us: 3,276,800,000 B/s still fits.
  drive.SetLatency(20000);
  ASSERT_EQ(Run(), kDone);
  EXPECT_EQ(Result(kMedian, 0), 3276800000u);
}

TEST_F(DiskRwTest, ZonesBeyond32BitSectors) {
  // 2^33 sectors of 512 bytes are 2^42 bytes. With four zones the last transfer must end one
  // sector before the end, which a sector number cut to 32 bits would miss.
  drive.SetGeometry(uint64_t(1) << 33, 512);
  ASSERT_EQ(Run(0, 1, 65536, 4), kDone);
  EXPECT_EQ(Result(kPosition, 3), (uint64_t(1) << 42) - 2 * MiB - 512);
  EXPECT_EQ(drive.Calls().back().sector + 128, (uint64_t(1) << 33) - 1);
}

TEST_F(DiskRwTest, SaveAndLoad) {
  ASSERT_EQ(Run(0, 1, 65536, 64, 4 * MiB, 4 * MiB), kDone);
  testing::MemoryCollection collection;
  ASSERT_TRUE(rw->Save(&collection, nullptr));
  const std::string key = "RWBENCH,0,1,64,65536,4194304,8388608";
  ASSERT_NE(collection.Find(key), nullptr);
  EXPECT_EQ(*collection.Find(key)->text, "0,1,64,65536,4194304,8388608,8");
  auto block = collection.Find(key)->data;
  ASSERT_EQ(block.size(), 8u * 32);
  EXPECT_EQ(ReadLe64(block.data() + 32), Result(kPosition, 1));
  for (size_t at : {8, 12, 16, 20}) EXPECT_EQ(ReadLe32(block.data() + at), 655360000u) << at;
  EXPECT_EQ(ReadLe32(block.data() + 28), 0u);

  collection.SetData("EMPTY", {});
  collection.SetData("ODD", std::vector<uint8_t>(48, 0));
  std::unique_ptr<I_Benchmark> loaded(NewDiskRwBenchmark({}));
  ASSERT_TRUE(loaded->Load(&collection, key.c_str()));
  EXPECT_EQ(loaded->GetState(), kRunning);  // loading does not finish a test
  for (const char* bad : {"EMPTY", "ODD", "MISSING"}) {
    EXPECT_FALSE(loaded->Load(&collection, bad)) << bad;
    EXPECT_EQ(loaded->GetResultCount(), 8u) << bad;  // the zones shown stay
  }
  uint64_t value = 0;
  ASSERT_TRUE(loaded->GetResult(kMedian, 7, &value));
  EXPECT_EQ(value, 655360000u);
  // Rates that fit their fields store nothing beside the zone records.
  EXPECT_EQ(collection.putKeys, std::vector<std::string>{key});
  value = 3;
  EXPECT_FALSE(loaded->GetResult(6, 0, &value));
  EXPECT_EQ(value, 3u);
}

// 64 KiB in 10 us: 6,553,600,000 B/s, above what a 32-bit field holds.
constexpr uint64_t kFastRate = 6553600000;
const std::string kFastKey = "RWBENCH,0,1,64,65536,1048576,8388608";

TEST_F(DiskRwTest, FastRatesKeepTheirWidthBesideSaturatedRecords) {
  drive.SetLatency(10000);
  ASSERT_EQ(Run(), kDone);
  for (uint32_t kind : {kMaximum, kMinimum, kAverage, kMedian}) EXPECT_EQ(Result(kind, 3), kFastRate) << kind;
  testing::MemoryCollection collection;
  ASSERT_TRUE(rw->Save(&collection, nullptr));
  const auto* record = collection.Find(kFastKey);
  const auto* companion = collection.Find(kFastKey + ",RATES64");
  ASSERT_NE(record, nullptr);
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(companion->text, record->text);
  ASSERT_EQ(record->data.size(), 8u * 32);
  for (size_t at : {8, 12, 16, 20}) EXPECT_EQ(ReadLe32(record->data.data() + 32 + at), 4294967295u) << at;
  ASSERT_EQ(companion->data.size(), 8u * 40);
  for (size_t at = 0; at < 32; at += 8)
    EXPECT_EQ(ReadLe64(companion->data.data() + 40 + at), kFastRate) << at;
  EXPECT_EQ(ReadLe64(companion->data.data() + 40 + 32), 0u);

  std::unique_ptr<I_Benchmark> loaded(NewDiskRwBenchmark({}));
  ASSERT_TRUE(loaded->Load(&collection, kFastKey.c_str()));
  uint64_t value = 0;
  ASSERT_TRUE(loaded->GetResult(kAverage, 7, &value));
  EXPECT_EQ(value, kFastRate);
  ASSERT_TRUE(loaded->GetResult(kPosition, 7, &value));
  EXPECT_EQ(value, Result(kPosition, 7));

  // A companion of another length is not taken: the record reads as its 32-bit fields.
  const std::vector<uint8_t> exact = companion->data;
  for (size_t length : {8u * 40 - 1, 8u * 40 + 40, 7u * 40}) {
    std::vector<uint8_t> bytes = exact;
    bytes.resize(length, 0);
    collection.SetData(kFastKey + ",RATES64", bytes);
    std::unique_ptr<I_Benchmark> shortened(NewDiskRwBenchmark({}));
    ASSERT_TRUE(shortened->Load(&collection, kFastKey.c_str())) << length;
    ASSERT_TRUE(shortened->GetResult(kMaximum, 0, &value));
    EXPECT_EQ(value, 4294967295u) << length;
  }
}

TEST_F(DiskRwTest, FastRatesCompanionNeedsRoomAndAFullSave) {
  drive.SetLatency(10000);
  ASSERT_EQ(Run(), kDone);
  for (size_t length : {119u, 120u}) {
    const std::string key(length, 'K');
    testing::MemoryCollection collection;
    ASSERT_TRUE(rw->Save(&collection, key.c_str())) << length;
    EXPECT_EQ(collection.Find(key + ",RATES64") != nullptr, length == 119) << length;
  }
  testing::MemoryCollection refusing;
  refusing.failKeys = {kFastKey + ",RATES64"};
  EXPECT_FALSE(rw->Save(&refusing, nullptr));
  testing::MemoryCollection refusingRecord;
  refusingRecord.failKeys = {kFastKey};
  EXPECT_FALSE(rw->Save(&refusingRecord, nullptr));
}

}  // namespace
}  // namespace vesk

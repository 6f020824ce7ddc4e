#pragma once

// Stored results as a test run leaves them (the version, the drive's description text, the four
// benchmarks' blocks, "VKCTIME" and the drive's description records), changed by each test where it
// matters, and the result libraries that hold them. Needs no test framework: the screenshot program
// builds its sample results with it too.

#include <cstdint>
#include <string>
#include <vector>

#include "results/collection.h"
#include "support/resultblocks.h"

namespace vesk::testing {

// The drive a result describes through its description records, as a stored drive rebuilds it.
struct StoredDriveSpec {
  uint32_t bytesPerSector = 512;
  uint64_t sectorCount = 976773168;  // 500.1 GB
  uint32_t busType = 10;             // SATA
};

class ResultFixture {
 public:
  // A whole result of a 500 GB SATA disk named "ATA Disk 500".
  ResultFixture();

  std::vector<StoredRecord> records;

  // Each change drops the records of its key and appends the new one at the end.
  ResultFixture& Without(const std::string& key);
  ResultFixture& With(const std::string& key, Block block);
  ResultFixture& WithText(const std::string& key, const std::string& text);
  ResultFixture& WithNumber(const std::string& key, uint32_t value);  // 4 bytes
  ResultFixture& Named(const std::string& name);                      // "DRIVEID"
  ResultFixture& WithTime(int32_t seconds);                           // "VKCTIME"
  // Replaces the drive's description records.
  ResultFixture& WithDrive(const StoredDriveSpec& drive);
  // Drops them: no stored drive can be rebuilt from the result.
  ResultFixture& WithoutDrive();

  // Stores the records in order through CreateCollection; false when a step failed.
  bool Write(const std::string& path) const;
  // Stored in the working directory under the first free name of "result1.vkr", "result2.vkr", ...
  // and opened again (null when either failed).
  I_VeskCollection* Open() const;
  // The sealed result image, built byte by byte without the code under test.
  std::vector<uint8_t> Image() const;
};

// A result library of the images, in order behind the offset table.
std::vector<uint8_t> LibraryBytes(const std::vector<std::vector<uint8_t>>& images);
// A working folder of stored results as the result browser finds them, written into the working
// directory (false when a file failed):
//   "temp.vkr"     the default result;
//   "nodrive.vkc"  "Old Disk" without description records or read data, tested at 1600000000;
//   "details.vkc"  "USB Stick" of exactly 1,000,000,000 bytes on USB 1.1, saved with the user's
//                  details: bus 10 ("VKCUSRBUS"), 7200 rpm, processor, controller, two lines of
//                  system data ending in a line break, no notes;
//   "LIB.VKL"      three entries: "WDC WD10EZEX" one sector above 1 GB on bus 11 at 5400 rpm, a
//                  damaged one, and "ST1000DM003" on ATA without a medium.
inline constexpr const char* kSampleProcessor = "Intel Core i5-4590";
inline constexpr const char* kSampleController = "Intel 82801 SATA AHCI";
inline constexpr const char* kSampleSystem = "Debian 12\r\nLinux 6.1\r\n";
bool WriteSampleResultFolder();

// Writes bytes as a new file at path; false when that failed.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vesk::testing

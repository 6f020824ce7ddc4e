/*
 * Writes CSV exports from prepared results and compares them byte for byte or by the lines that
 * matter. ResultFixture supplies the stored records, Drive the disk's description, and Export runs
 * WriteCsvExport and reads the file back; the tests that expect a failure call WriteCsvExport
 * directly, because Export demands success. Names are relative, so each test first creates a
 * WorkingDirectory and does all its file work while that object lives. Failures are checked in
 * what reaches standard error, the run log and the disk.
 */
#include "report/csvexport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "drive/runlog.h"
#include "drive/version.h"
#include "results/resultkeys.h"
#include "support/plantedfiles.h"
#include "support/recordeddrive.h"
#include "support/resultblocks.h"
#include "support/resultfixture.h"
#include "support/workdir.h"

namespace vesk {
namespace {

using testing::BurstBlock;
using testing::FileSizeLimit;
using testing::KindAt;
using testing::Planted;
using testing::RecordedDrive;
using testing::ResultFixture;
using testing::WorkingDirectory;
using testing::ZoneBlock;

constexpr uint32_t kMB = 1000000;

// The size in the drive line follows from these numbers: 976773168 sectors of 512 bytes are
// 500107862016 bytes, shown as 500.1GB.
RecordedDrive Drive(const char* letters) {
  RecordedDrive drive;
  drive.description = "ATA Disk 500";
  drive.letters = letters;
  drive.record.bytesPerSector = 512;
  drive.record.sectorCount = 976773168;
  return drive;
}

// Works out the CSV's name by itself, cutting at the last dot, so savedPath needs an extension and
// "disk1.vkc" is read back from "disk1.csv". The drive is taken by value because the export wants
// a pointer to it.
std::string Export(const ResultFixture& fixture, RecordedDrive drive, const char* savedPath) {
  std::unique_ptr<I_VeskCollection> source(fixture.Open());
  EXPECT_TRUE(source);
  // gtest's ASSERT macros cannot be used in a function that returns a value, so a result that did
  // not open is left by hand before its null pointer is used.
  if (!source) return {};
  EXPECT_TRUE(WriteCsvExport(&drive, source.get(), savedPath));
  return WorkingDirectory::Read(std::string(savedPath).substr(0, std::string(savedPath).rfind('.')) + ".csv");
}

// A result without a write test and without the burst summary entry: the burst rows are the filled
// entries 1 and 3; the file ends with the read section and six empty lines. The burst entries take
// 1/512 s, so their rates are exact.
TEST(CsvExport, IsTheFileWrittenByHand) {
  WorkingDirectory folder;
  // The burst and read records are set here; the CPU and random access figures expected below come
  // from the fixture's own records. Entry 1 moves 131072 bytes in 1/512 s, which gives 131072 *
  // 512 = 67108864 in its row, with the block size in the POSITION column.
  const ResultFixture fixture =
      ResultFixture()
          .WithText(kBurstKey, "")
          .With(kBurstKey, BurstBlock({{1, 131072, 67108864}, {3, 65536, 33554432}}))
          .With(kReadKey, ZoneBlock({{0, 80 * kMB}, {250000000, 70 * kMB}}));
  // The version is asked for at run time, so a new version number does not break the comparison. A
  // zone holds a single rate, which therefore fills the four columns from MAX to MEDIAN with a
  // deviation of 0.
  const std::string expected = std::string("Vesk RW ") + GetFileVersionString(kProgramFile) +
                               "\r\n"
                               "() ATA Disk 500 (500.1GB)\r\n"
                               "\r\n"
                               "BURST TEST\r\n"
                               "\r\n"
                               "MAX,MIN,AVERAGE,MEDIAN,STDDEV,POSITION\r\n"
                               "67108864,33554432,67108864,67108864,344,131072\r\n"
                               "33554432,16777216,33554432,33554432,172,65536\r\n"
                               "\r\n\r\n\r\n"
                               "CPU TEST\r\n"
                               "65536,5000,5000\r\n"
                               "MAX,MIN,AVERAGE,MEDIAN,STDDEV,POSITION\r\n"
                               "123,123,123,123,0,0\r\n"
                               "25,15,20,20,3,0\r\n"
                               "148,138,143,143,3,0\r\n"
                               "\r\n\r\n\r\n"
                               "RANDOM ACCESS TEST\r\n"
                               "512\r\n"
                               "MAX,MIN,AVERAGE,MEDIAN,STDDEV,POSITION\r\n"
                               "2468,617,1234,1234,100,0\r\n"
                               "\r\n\r\n\r\n"
                               "SEQUENTIAL READ TEST\r\n"
                               "\r\n"
                               "MAX,MIN,AVERAGE,MEDIAN,STDDEV,POSITION\r\n"
                               "80000000,80000000,80000000,80000000,0,0\r\n"
                               "70000000,70000000,70000000,70000000,0,250000000\r\n"
                               "\r\n\r\n\r\n"
                               "\r\n\r\n\r\n";
  EXPECT_EQ(Export(fixture, Drive(""), "disk1.vkc"), expected);
}

TEST(CsvExport, ZoneRowsHoldRatesAbove32BitsFromTheCompanion) {
  WorkingDirectory folder;
  // The zone entries hold 4294967295, the largest 32-bit number, while the record under the key
  // with ",RATES64" has the full rates in the same order. The rows must show 6553600000 and
  // 6000000000, not the capped value.
  const ResultFixture fixture =
      ResultFixture()
          .With(kReadKey, ZoneBlock({{0, 4294967295u}, {8388608, 4294967295u}}))
          .With(std::string(kReadKey) + ",RATES64", testing::Rates64Block({6553600000u, 6000000000u}));
  const std::string csv = Export(fixture, Drive(""), "fast.vkc");
  EXPECT_NE(csv.find("MAX,MIN,AVERAGE,MEDIAN,STDDEV,POSITION\r\n"
                     "6553600000,6553600000,6553600000,6553600000,0,0\r\n"
                     "6000000000,6000000000,6000000000,6000000000,0,8388608\r\n"),
            std::string::npos)
      << csv;
}

TEST(CsvExport, TheDriveLineHasTheMountPointsAndTheParameterLineIsBounded) {
  WorkingDirectory folder;
  ResultFixture fixture;
  for (testing::StoredRecord& record : fixture.records)
    if (record.key == kAccessKey) record.text = std::string(1500, 'p');
  const std::string csv = Export(fixture, Drive("/, /home"), "r.vkc");
  EXPECT_NE(csv.find("\r\n(/, /home) ATA Disk 500 (500.1GB)\r\n\r\nBURST TEST\r\n"), std::string::npos);
  // The 1500 characters are cut to 1023. The heading before them and the line end after them pin
  // the length exactly, since one character more or less would break the match.
  EXPECT_NE(csv.find("RANDOM ACCESS TEST\r\n" + std::string(1023, 'p') + "\r\n"), std::string::npos);
}

TEST(CsvExport, ReplacesAnEarlierExportAndRefusesALink) {
  WorkingDirectory folder;
  // Far longer than the new export, so any part of the old file that was not cut off would leave
  // an x behind.
  WorkingDirectory::Write("old.csv", std::string(100000, 'x'));
  EXPECT_EQ(Export(ResultFixture(), Drive(""), "old.vkc").find('x'), std::string::npos);
  // The link's target does not exist, so an export that followed the link would create "victim".
  ASSERT_EQ(symlink("victim", "link.csv"), 0);
  std::unique_ptr<I_VeskCollection> source(ResultFixture().Open());
  RecordedDrive drive = Drive("");
  testing::StandardErrorCapture errors;
  EXPECT_FALSE(WriteCsvExport(&drive, source.get(), "link.vkc"));
  EXPECT_EQ(errors.Text(), "link.csv: Too many levels of symbolic links\n");
  EXPECT_FALSE(WorkingDirectory::Exists("victim"));
}

// The saved result is complete without its CSV, so a CSV that cannot be written only says why: its
// name and the system's reason, once, on standard error and in the open run log. One that cannot
// be opened leaves nothing behind.
TEST(CsvExport, AFileThatCannotBeWrittenIsNamedWithTheReason) {
  struct Case {
    const char* what;
    std::optional<Planted> planted;  // at "r.csv"
    bool full;
    const char* savedPath;
    const char* csv;
    const char* reason;
  } cases[] = {
      {"missing folder", std::nullopt, false, "missing/r.vkc", "missing/r.csv", "No such file or directory"},
      {"folder at the name", Planted::kFolder, false, "r.vkc", "r.csv", "Is a directory"},
      {"FIFO at the name", Planted::kFifo, false, "r.vkc", "r.csv", "No such device or address"},
      {"full folder", std::nullopt, true, "r.vkc", "r.csv", "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingDirectory folder;
    std::string whyNot;
    if (c.planted) {
      ASSERT_TRUE(testing::Plant(*c.planted, c.csv, &whyNot)) << whyNot;
    }
    // Zero or not, the kind found now is what must be found afterwards: a refused export neither
    // creates the name nor replaces what stands there.
    const mode_t kindBefore = KindAt(c.csv);
    std::unique_ptr<I_VeskCollection> source(ResultFixture().Open());
    ASSERT_TRUE(source);
    RecordedDrive drive = Drive("");
    OpenLog("vesksave.log");
    testing::StandardErrorCapture errors;
    {
      // Room for the log's line, not for the CSV's first lines.
      std::unique_ptr<FileSizeLimit> limit(c.full ? new FileSizeLimit(40) : nullptr);
      EXPECT_FALSE(WriteCsvExport(&drive, source.get(), c.savedPath));
    }
    CloseLog();
    const std::string line = std::string(c.csv) + ": " + c.reason;
    EXPECT_EQ(errors.Text(), line + "\n");
    // The log ends its line with a carriage return and line feed, standard error with a line feed
    // alone; the text is otherwise the same, and neither holds a second line.
    EXPECT_EQ(WorkingDirectory::Read("vesksave.log"), line + "\r\n");
    // In the full case the file was opened before the write failed, so its kind may have changed.
    if (!c.full) {
      EXPECT_EQ(KindAt(c.csv), kindBefore) << "written";
    }
    EXPECT_FALSE(WorkingDirectory::Exists("missing"));
  }
}

}  // namespace
}  // namespace vesk

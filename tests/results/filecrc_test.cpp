/*
 * Checks the CRC against known values and over part of a file. CrcOfFile starts at the
 * descriptor's current position and moves it on, so the calls in the second test depend on their
 * order.
 */
#include "results/filecrc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "results/tempfolder.h"

namespace vesk {
namespace {

using testing::Bytes;

TEST(FileCrc, KnownValues) {
  std::unique_ptr<I_VeskFileCRC> crc(NewFileCRC());
  EXPECT_EQ(crc->CrcOfBuffer("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc->CrcOfBuffer("", 0), 0u);
  const uint8_t emptyFileLength[] = {0x10, 0, 0, 0};  // what an empty result file's CRC covers
  EXPECT_EQ(crc->CrcOfBuffer(emptyFileLength, 4), 0x715D8883u);
}

TEST(FileCrc, FileIsReadInPiecesFromItsPositionAndAShortReadFails) {
  testing::TempFolder folder;
  Bytes bytes(10000);
  // The i / 256 term makes each block of 256 bytes differ from the one before, so reading the
  // wrong piece shows in the CRC.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 256);
  int fd = open(folder.Write("data", bytes).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::unique_ptr<I_VeskFileCRC> crc(NewFileCRC());

  ASSERT_EQ(lseek(fd, 100, SEEK_SET), 100);
  bool ok = false;
  EXPECT_EQ(crc->CrcOfFile(fd, 9000, &ok), testing::Crc(bytes.data() + 100, 9000));  // three chunks
  EXPECT_TRUE(ok);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 9100);

  EXPECT_EQ(crc->CrcOfFile(fd, 0, &ok), 0u);
  EXPECT_TRUE(ok);
  // The position is 9100 of 10000, so 900 bytes are left.
  crc->CrcOfFile(fd, 901, &ok);  // one byte more than the file holds
  EXPECT_FALSE(ok);
  close(fd);
}

}  // namespace
}  // namespace vesk

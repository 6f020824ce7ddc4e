#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drive/faketree.h"
#include "drive/win2kdisk.h"
#include "platform/drivecatalogue.h"
#include "results/collection.h"
#include "stored/storeddisk.h"
#include "support/devices.h"

namespace vesk {
namespace {

using testing::LoopDevice;

class LoopDriveRoundTrip : public ::testing::Test {
 protected:
  // The allow list outlives the fixture object, so it is cleared here to keep later tests from
  // inheriting it.
  ~LoopDriveRoundTrip() override { ClearDriveAllowList(); }
  // With this loop device as the one allowed drive, index 0 can open no other disk of the machine.
  std::unique_ptr<I_VeskDevice> OpenOnly(const LoopDevice& loop) {
    SetDriveAllowList({loop.Name()});
    return std::unique_ptr<I_VeskDevice>(NewWin2kDisk(0, nullptr, 65536));
  }
  testing::FakeTree tree_;
};

TEST_F(LoopDriveRoundTrip, SavedDescriptionRebuildsTheDrive) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(48 << 20, {}, 4096);
  ASSERT_TRUE(loop.Ok());
  std::unique_ptr<I_VeskDevice> live = OpenOnly(loop);
  ASSERT_NE(live, nullptr);
  std::string path = tree_.Path("temp.vkr");
  {
    std::unique_ptr<I_VeskCollection> file(CreateCollection(path.c_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(live->SaveToCollection(file.get(), nullptr), 1);
    // The prefix with "-dpath" would make a key of 122 + 6 = 128 characters, one more than a key
    // may have, so the save answers 0.
    EXPECT_EQ(live->SaveToCollection(file.get(), std::string(122, 'P').c_str()), 0);
    file->Put("DRIVEID", live->GetDescription(), 0, nullptr);
    ASSERT_EQ(file->Close(), 1);
  }
  std::unique_ptr<I_VeskCollection> file(OpenCollection(path.c_str()));
  ASSERT_NE(file, nullptr);
  std::unique_ptr<I_VeskDevice> stored(NewWin2kStoredDisk(file.get(), nullptr));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetBusType(), live->GetBusType());
  EXPECT_EQ(stored->GetBytesPerSector(), 4096u);
  // 48 MiB in sectors of 4096 bytes are 12288 sectors.
  EXPECT_EQ(stored->GetSectorCount(), (48u << 20) / 4096);
  EXPECT_EQ(stored->IsRemovable(), live->IsRemovable());
  EXPECT_EQ(stored->IsWritable(), live->IsWritable());
  EXPECT_EQ(stored->HasMedia(), 1);
  EXPECT_STREQ(stored->GetDescription(), live->GetDescription());
  uint32_t noText = 0, length = 0;
  // The first call only measures. The length it returns includes the NUL, so hid is compared as a
  // C string.
  ASSERT_EQ(file->Get("2KDEVINFO-hid", &length, nullptr, &noText, nullptr), 1);
  std::string hid(length, '\0');
  ASSERT_EQ(file->Get("2KDEVINFO-hid", &length, hid.data(), &noText, nullptr), 1);
  EXPECT_STREQ(hid.c_str(), "物理设备 0");
}

}  // namespace
}  // namespace vesk

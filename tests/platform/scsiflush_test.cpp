#include "platform/scsiflush.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// The flush succeeds only when the device, the adapter and the driver all answer good status.
TEST(ScsiFlush, AnyBadStatusFailsTheCommand) {
  struct Case {
    uint8_t scsi;
    uint16_t host;
    uint16_t driver;
    int error;
  } cases[] = {
      {0, 0, 0, 0},
      {0x02, 0, 0, EIO},  // CHECK CONDITION: the device refused the command
      {0, 0x01, 0, EIO},  // DID_NO_CONNECT
      {0, 0, 0x08, EIO},  // DRIVER_SENSE
  };
  for (const Case& c : cases) EXPECT_EQ(ScsiCommandError(c.scsi, c.host, c.driver), c.error) << int(c.scsi);
}

}  // namespace
}  // namespace vesk

/*
 * Checks the text that the device dump writes to the run log, from hand-made descriptors and from
 * a fake sysfs tree. The fixture opens a log file in the tree, a test calls the dump functions,
 * and Log closes the file and returns its bytes. SystemRoots directs the lookups to the tree
 * instead of the machine's own folders. The tests also check that serial numbers and world-wide
 * names stay out of the log.
 */
#include "drive/devicedump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/runlog.h"
#include "drive/storagedescriptors.h"
#include "faketree.h"
#include "platform/littleendian.h"
#include "support/filebytes.h"

namespace vesk {
namespace {

class DeviceDump : public ::testing::Test {
 protected:
  ~DeviceDump() override { CloseLog(); }
  void SetUp() override { OpenLog(tree_.Path("dump.log").c_str()); }
  // Closes the log first, so a test calls this once, after its last dump; later output would not
  // reach the file.
  std::string Log() {
    CloseLog();
    return testing::FileBytes(tree_.Path("dump.log"));
  }
  // A SCSI disk "sdb" with one partition, of 2 GiB in 4096-byte sectors.
  void AddDisk() {
    const std::string device = "pci0000:00/0000:00:10.0/host4/target4:0:1/4:0:1:0";
    const std::string block = "sys/devices/" + device + "/block/sdb";
    // As in real sysfs, the entry under sys/block is a link into the device's folder, and the
    // block folder's device link leads back to the SCSI device with its vendor and model.
    tree_.Link("sys/block/sdb", tree_.Path(block));
    tree_.Link(block + "/device", tree_.Path("sys/devices/" + device));
    tree_.Attribute("sys/devices/" + device + "/vendor", "VENDOR");
    tree_.Attribute("sys/devices/" + device + "/model", "MODEL");
    // Present so that the tests can prove it is left out of the log.
    tree_.Attribute("sys/devices/" + device + "/serial", "SERIAL4711");
    tree_.Attribute(block + "/dev", "8:16");
    // Sysfs counts size in 512-byte units whatever the logical block size: 4194304 * 512 is 2 GiB.
    tree_.Attribute(block + "/size", "4194304");
    tree_.Attribute(block + "/removable", "0");
    tree_.Attribute(block + "/queue/logical_block_size", "4096");
    tree_.Attribute(block + "/queue/max_hw_sectors_kb", "256");
    tree_.Attribute(block + "/sdb1/partition", "1");
    tree_.Attribute(block + "/sdb1/dev", "8:17");
    roots_.sysfs = tree_.Path("sys");
    roots_.dev = tree_.Path("dev");
    roots_.mountinfo = tree_.Path("mountinfo");
  }

  testing::FakeTree tree_;
  SystemRoots roots_;
};

TEST_F(DeviceDump, NamesBusTypesAndMarksInvalidOnes) {
  DeviceDumpFacts facts;
  facts.driveIndex = 3;
  facts.hardwareId = "物理设备 3";
  facts.devicePath = "/dev/sdd";
  facts.description = "A B";
  facts.adapterDescriptor.assign(32, 0);
  facts.adapterDescriptor[adapter_descriptor::kBusType] = kBusSata;
  // The zero-filled descriptors make the other numeric fields print as 0, so the bus type is what
  // varies between the two dumps.
  facts.deviceDescriptor.assign(40, 0);
  WriteLe32(&facts.deviceDescriptor[device_descriptor::kBusType], 11);
  LogDeviceDump(facts);
  facts.adapterDescriptor.clear();  // a drive without adapter descriptor has no adapter block
  WriteLe32(&facts.deviceDescriptor[device_descriptor::kBusType], kBusSata);
  LogDeviceDump(facts);
  std::string expected =
      "设备调试信息 3\r\n 硬件 ID: 物理设备 3\r\n 设备路径: /dev/sdd\r\n 设备 ID: A B\r\n"
      " STORAGE_ADAPTER_DESCRIPTOR -\r\n  最大传输长度: 0\r\n  最大物理页面: 0\r\n  校准掩码: 0\r\n"
      "  适配器使用 Pio: 0\r\n  适配器扫描下行: 0\r\n  指令队列: 0\r\n  加速传输: 0\r\n  总线类型: SATA\r\n"
      "  总线版本: 0 0\r\n"
      " STORAGE_DEVICE_DESCRIPTOR\r\n  设备类型: 0,0\r\n  可移动介质: 0\r\n  指令队列: 0\r\n ** 无效总线类型 "
      "11\r\n"
      "设备调试信息 3\r\n 硬件 ID: 物理设备 3\r\n 设备路径: /dev/sdd\r\n 设备 ID: A B\r\n"
      " STORAGE_DEVICE_DESCRIPTOR\r\n  设备类型: 0,0\r\n  可移动介质: 0\r\n  指令队列: 0\r\n  总线类型: "
      "SATA\r\n";
  EXPECT_EQ(Log(), expected);
}

TEST_F(DeviceDump, AllDisksFromSysfsThenTheFirstMissingIndex) {
  AddDisk();
  // One disk is listed, so index 0 is dumped and index 1 is reported as missing, which ends the
  // listing.
  LogAllDisks(roots_, {"sdb"});
  std::string log = Log();
  EXPECT_EQ(
      log.rfind("设备安装 Dixxxx 信息 0\r\n设备调试信息 0\r\n 硬件 ID: 物理设备 0\r\n 设备路径: /dev/sdb\r\n"
                " 设备 ID: VENDOR MODEL \r\n",
                0),
      0u)
      << log;
  // 256 KiB from max_hw_sectors_kb, given in bytes.
  EXPECT_NE(log.find("  最大传输长度: 262144\r\n"), std::string::npos);
  EXPECT_NE(log.find("  总线类型: SCSI\r\n"), std::string::npos);
  // With one track per cylinder and one sector per track, the cylinder count is the number of
  // sectors: 2 GiB / 4096 = 524288.
  EXPECT_NE(log.find("介质块大小 0: cyl 524288, type 12, tpc 1, spt 1, bps 4096\r\n-\r\n"
                     "设备安装 Dixxxx 信息 1\r\n** 设备 1 不存在。\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("SERIAL"), std::string::npos);
}

TEST_F(DeviceDump, LinksWithoutUdevAreFewerButNoError) {
  AddDisk();
  // Mountinfo writes a space as the octal escape \040, which must be decoded, while the percent
  // sign must come through unchanged. The first entry belongs to the disk through its partition's
  // number 8:17; the proc entry matches none of its numbers and yields no line.
  tree_.Write("mountinfo",
              "30 1 8:17 / /mnt/100%\\040full rw - ext4 /dev/sdb1 rw\n"
              "31 1 0:22 / /proc rw - proc proc rw\n");
  std::vector<std::string> withoutUdev = DeviceLinkLines(roots_, {"sdb"});
  ASSERT_EQ(withoutUdev.size(), 4u);
  EXPECT_EQ(withoutUdev[0], "PhysicalDrive0: /dev/sdb");
  EXPECT_EQ(withoutUdev[1].rfind("/dev/sdb: " + tree_.Path("sys/devices/"), 0), 0u) << withoutUdev[1];
  EXPECT_EQ(withoutUdev[3], "/mnt/100% full: /dev/sdb1");

  // Of these three links only the first is free of identifying data: the by-id name holds the
  // serial number and the SAS path the world-wide name.
  tree_.Link("dev/disk/by-path/pci-0000:00:10.0-scsi-0:0:1:0", tree_.Path("dev/sdb"));
  tree_.Link("dev/disk/by-id/scsi-VENDOR_MODEL_SERIAL4711", tree_.Path("dev/sdb"));
  tree_.Link("dev/disk/by-path/pci-0000:03:00.0-sas-0x5000c500a1b2c3d4-lun-0", tree_.Path("dev/sdb"));
  tree_.Write("dev/sdb", "");
  LogDeviceLinks(roots_, {"sdb"});
  std::string log = Log();
  EXPECT_NE(log.find("/dev/disk/by-path/pci-0000:00:10.0-scsi-0:0:1:0: " + tree_.Path("dev/sdb") + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("/mnt/100% full: /dev/sdb1\r\n"), std::string::npos);
  EXPECT_EQ(log.find("SERIAL"), std::string::npos);
  EXPECT_EQ(log.find("5000c500a1b2c3d4"), std::string::npos);  // a SAS path names the disk's world-wide name
}

}  // namespace
}  // namespace vesk

/*
 * Checks both halves of naming a drive: building storage descriptors from sysfs and turning a
 * device descriptor into readable text. The DriveDescription tests hand DescribeDevice byte images
 * made by Descriptor. The StorageDescriptors tests lay out disks in a fake sysfs with AddDisk,
 * point the code at it with Roots, and read the resulting bytes back at their field offsets. Some
 * then pass those bytes to DescribeDevice, which covers the path from attribute files to the final
 * text.
 */
#include "drive/storagedescriptors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drive/drivedescription.h"
#include "faketree.h"

namespace vesk {
namespace {

namespace dd = device_descriptor;
namespace ad = adapter_descriptor;

// A device descriptor image with the given texts (null: offset 0).
std::vector<uint8_t> Descriptor(const char* vendor, const char* product, const char* revision) {
  std::vector<uint8_t> bytes(dd::kHeaderSize, 0);
  // The offset has to be stored before the text is appended, because the current size is where the
  // text will start. With vendor "A" the product's offset is kHeaderSize + 2, one byte for the
  // letter and one for the terminator.
  auto add = [&bytes](uint32_t field, const char* text) {
    // The field keeps its 0, which stands for a text that is absent.
    if (!text) return;
    WriteLe32(&bytes[field], uint32_t(bytes.size()));
    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
  };
  add(dd::kVendorIdOffset, vendor);
  add(dd::kProductIdOffset, product);
  add(dd::kProductRevisionOffset, revision);
  return bytes;
}

TEST(DriveDescription, JoinsTheDescriptorTexts) {
  // The longest vendor a descriptor below 1024 bytes can hold.
  std::string longVendor(976, 'V');
  std::vector<uint8_t> exactly1024 = Descriptor("A", "B", "C");
  // Padding with zeros leaves the header and texts valid, so the size alone makes this descriptor
  // unacceptable; one must stay below 1024 bytes.
  exactly1024.resize(1024);
  std::vector<uint8_t> shortOne = Descriptor("A", "B", "C");
  shortOne.resize(14);  // ends inside the vendor offset
  // A space follows the vendor and the product but not the revision, so a missing revision leaves
  // a trailing space. Runs of spaces collapse before underscores become spaces: "X  _" and "Y"
  // give "X _ Y " and then three spaces between X and Y. A vendor text that is too long is cut,
  // and nothing of the product or revision follows it.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string expected;
  } cases[] = {
      {"padded SCSI texts", Descriptor("ATA     ", "WDC WD800JD-00LS", "06.0"), "ATA WDC WD800JD-00LS 06.0"},
      {"no vendor, underscore", Descriptor(nullptr, "Disk_Model", "1.0"), "Disk Model 1.0"},
      {"no vendor, no revision", Descriptor(nullptr, "Disk_Model", nullptr), "Disk Model "},
      {"underscore after collapsing", Descriptor("X  _", "Y", nullptr), "X   Y "},
      {"vendor beyond the limit", Descriptor(longVendor.c_str(), "P", "R"), std::string(897, 'V') + " "},
      {"no texts", Descriptor(nullptr, nullptr, nullptr), ""},
      {"exactly 1024 bytes", exactly1024, "未知"},
      {"shorter than its offsets", shortOne, ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stored = c.bytes;
    stored.push_back(0);  // the copy's terminating byte
    // The size passed leaves out the added zero byte, so the descriptor is judged by its own
    // length.
    EXPECT_EQ(DescribeDevice(stored.data(), uint32_t(c.bytes.size())), c.expected) << c.name;
  }
  EXPECT_EQ(DescribeDevice(nullptr, 0), "未知");
}

TEST(DriveDescription, TextStopsAtTheDescriptorsEnd) {
  std::vector<uint8_t> bytes = Descriptor(nullptr, "PRODUCT", nullptr);
  // The vector still holds "UCT" and the terminator behind this size, so a reader that ran on to
  // the zero byte would return the whole word.
  uint32_t size = uint32_t(bytes.size()) - 4;  // "PROD" left, no terminator inside
  EXPECT_EQ(DescribeDevice(bytes.data(), size), "PROD ");
}

// A disk in a fake sysfs: its block folder below the device's folder, /sys/block/<name> and the
// block folder's "device" link as the kernel makes them.
void AddDisk(const testing::FakeTree& tree, const std::string& name, const std::string& device,
             const std::string& block) {
  std::string blockFolder = "sys/devices/" + block;
  tree.Folder(blockFolder);
  tree.Link("sys/block/" + name, tree.Path(blockFolder));
  // A loop device has no device folder, so an empty argument leaves the link out.
  if (!device.empty()) tree.Link(blockFolder + "/device", tree.Path("sys/devices/" + device));
  // A default that a test may overwrite afterwards, so its own value has to be written after this
  // call.
  tree.Attribute(blockFolder + "/removable", "0");
}

SystemRoots Roots(const testing::FakeTree& tree) {
  SystemRoots roots;
  roots.sysfs = tree.Path("sys");
  return roots;
}

TEST(StorageDescriptors, BusFollowsTheDevicePath) {
  testing::FakeTree tree;
  const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0";
  const std::string usbSlow = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0";
  const std::string sata = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
  const std::string pata = "pci0000:00/0000:00:1f.1/ata3/host2/target2:0:0/2:0:0:0";
  const std::string scsi = "pci0000:00/0000:00:10.0/host4/target4:0:1/4:0:1:0";
  const std::string sas = "pci0000:00/0000:03:00.0/host5/port-5:0/end_device-5:0/target5:0:0/5:0:0:0";
  const std::string firewire = "pci0000:00/0000:05:00.0/fw1/fw1.0/host8/target8:0:0/8:0:0:0";
  // The root hub is faster than the disk's own device, 1-1, whose 480 makes the disk USB 2.0.
  // Taking the speed from the hub would give the wrong bus.
  tree.Attribute("sys/devices/pci0000:00/0000:00:14.0/usb1/speed", "5000");
  tree.Attribute("sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/speed", "480");
  tree.Attribute("sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/speed", "12");
  tree.Attribute("sys/devices/pci0000:00/0000:00:1f.2/ata1/link1/ata_link/link1/sata_spd", "3.0 Gbps");
  // Both ATA disks sit below an ataN folder; only the link speed tells them apart. A readable
  // speed means SATA, "<unknown>" means ATA.
  tree.Attribute("sys/devices/pci0000:00/0000:00:1f.1/ata3/link3/ata_link/link3/sata_spd", "<unknown>");
  struct Case {
    std::string name, device, block;
    uint32_t bus;
  } cases[] = {
      {"sda", usb, usb + "/block/sda", kBusUsb20},
      {"sdb", usbSlow, usbSlow + "/block/sdb", kBusUsb11},
      {"sdc", sata, sata + "/block/sdc", kBusSata},
      {"sdd", pata, pata + "/block/sdd", kBusAta},
      {"sde", scsi, scsi + "/block/sde", kBusScsi},
      {"sdf", sas, sas + "/block/sdf", kBusScsi},
      {"sdg", firewire, firewire + "/block/sdg", kBus1394},
      {"nvme0n1", "pci0000:00/0000:01:00.0/nvme/nvme0", "pci0000:00/0000:01:00.0/nvme/nvme0/nvme0n1",
       kBusUnknown},
      {"vda", "pci0000:00/0000:00:02.0/virtio2", "pci0000:00/0000:00:02.0/virtio2/block/vda", kBusUnknown},
      {"loop0", "", "virtual/block/loop0", kBusUnknown},
  };
  // All disks exist before the first lookup, so each answer has to come from the named disk's own
  // path and not from a neighbour's.
  for (const Case& c : cases) AddDisk(tree, c.name, c.device, c.block);
  for (const Case& c : cases) {
    EXPECT_EQ(BusOfDisk(Roots(tree), c.name), c.bus) << c.name;
    std::vector<uint8_t> device = DeviceDescriptorOfDisk(Roots(tree), c.name);
    // The bus type takes four little-endian bytes in the device descriptor but a single byte in
    // the adapter descriptor, hence the two ways of reading it.
    EXPECT_EQ(ReadLe32(&device[dd::kBusType]), c.bus) << c.name;
    EXPECT_EQ(AdapterDescriptorOfDisk(Roots(tree), c.name)[ad::kBusType], c.bus) << c.name;
  }
}

TEST(StorageDescriptors, CarryWhatSysfsReportsInTheStoredLayout) {
  testing::FakeTree tree;
  const std::string scsi = "pci0000:00/0000:00:10.0/host4/target4:0:1/4:0:1:0";
  AddDisk(tree, "sda", scsi, scsi + "/block/sda");
  tree.Attribute("sys/devices/" + scsi + "/vendor", "SEAGATE ");
  tree.Attribute("sys/devices/" + scsi + "/model", "ST3146855LC     ");
  tree.Attribute("sys/devices/" + scsi + "/rev", "0003");
  // Planted to prove that it is left out: the serial number offset must stay 0 and the digits must
  // appear nowhere in the bytes.
  tree.Attribute("sys/devices/" + scsi + "/serial", "SERIAL4711");
  // A depth of 32 must set the command queueing flag in both descriptors.
  tree.Attribute("sys/devices/" + scsi + "/queue_depth", "32");
  tree.Attribute("sys/devices/" + scsi + "/type", "0");
  // Replaces the "0" that AddDisk wrote.
  tree.Attribute("sys/devices/" + scsi + "/block/sda/removable", "1");
  tree.Attribute("sys/devices/" + scsi + "/block/sda/queue/max_hw_sectors_kb", "512");
  tree.Attribute("sys/devices/" + scsi + "/block/sda/queue/max_segments", "168");
  tree.Attribute("sys/devices/" + scsi + "/block/sda/queue/dma_alignment", "511");
  std::vector<uint8_t> device = DeviceDescriptorOfDisk(Roots(tree), "sda");
  // The fixed offsets below are read without further checks, so the whole header has to be there
  // first.
  ASSERT_GE(device.size(), dd::kHeaderSize);
  EXPECT_EQ(ReadLe32(&device[dd::kSize]), device.size());
  EXPECT_EQ(device[dd::kRemovableMedia], 1);
  EXPECT_EQ(device[dd::kCommandQueueing], 1);
  EXPECT_EQ(ReadLe32(&device[dd::kSerialNumberOffset]), 0u);
  // Follows the offset in the field to a zero-terminated text. A field holding 0 would lead back
  // to the header, so use it only for texts that are present.
  auto text = [&device](uint32_t field) {
    return std::string(reinterpret_cast<const char*>(&device[ReadLe32(&device[field])]));
  };
  EXPECT_EQ(text(dd::kVendorIdOffset), "SEAGATE ");
  // The descriptor keeps the padding as sysfs gives it; DescribeDevice is what collapses it.
  EXPECT_EQ(text(dd::kProductIdOffset), "ST3146855LC     ");
  EXPECT_EQ(text(dd::kProductRevisionOffset), "0003");
  // Built from the iterators, so the search runs past the zero bytes between the texts.
  EXPECT_EQ(std::string(device.begin(), device.end()).find("SERIAL"), std::string::npos);
  device.push_back(0);
  EXPECT_EQ(DescribeDevice(device.data(), uint32_t(device.size() - 1)), "SEAGATE ST3146855LC 0003");

  std::vector<uint8_t> adapter = AdapterDescriptorOfDisk(Roots(tree), "sda");
  ASSERT_EQ(adapter.size(), ad::kStoredSize);
  // sysfs counts in KiB and the descriptor in bytes: 512 * 1024 = 524288.
  EXPECT_EQ(ReadLe32(&adapter[ad::kMaximumTransferLength]), 524288u);
  EXPECT_EQ(ReadLe32(&adapter[ad::kMaximumPhysicalPages]), 168u);
  EXPECT_EQ(ReadLe32(&adapter[ad::kAlignmentMask]), 511u);
  EXPECT_EQ(adapter[ad::kCommandQueueing], 1);
  EXPECT_EQ(adapter[ad::kBusType], kBusScsi);
}

// Disks that report no model are named by their kind, never by a serial number or a loop device's
// backing file.
TEST(StorageDescriptors, ProductTextNamesTheDisk) {
  const std::string sata = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
  const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0";
  const std::string nvme = "pci0000:00/0000:01:00.0/nvme/nvme0";
  const std::string virtio = "pci0000:00/0000:00:02.0/virtio2";
  const std::string sd = "platform/fe320000.mmc/mmc_host/mmc0/mmc0:aaaa";
  const std::string mmc = "platform/fe330000.mmc/mmc_host/mmc1/mmc1:0001";
  // A blank model counts as none, and the vendor is then dropped too: "Generic " with a model of
  // spaces gives "Block device ". NVMe takes its revision from firmware_rev. An MMC disk uses its
  // name if there is one and otherwise its type, as in "MMC card ". The words SERIAL and SECRET
  // mark values that must never reach the descriptor.
  struct Case {
    std::string disk, device, block;
    // Attribute files below sys/devices and their values.
    std::vector<std::pair<std::string, std::string>> attributes;
    const char* expected;
  } cases[] = {
      {"sda",
       sata,
       sata + "/block/sda",
       {{sata + "/vendor", "ATA     "}, {sata + "/model", "Orvix SSD 500   "}, {sata + "/rev", "2B6Q"}},
       "ATA Orvix SSD 500 2B6Q"},
      {"sdb",
       usb,
       usb + "/block/sdb",
       {{usb + "/vendor", "Generic "}, {usb + "/model", "                "}},
       "Block device "},
      {"nvme0n1",
       nvme,
       nvme + "/nvme0n1",
       {{nvme + "/model", "Fast_SSD 1TB"},
        {nvme + "/firmware_rev", "2B2QEXM7"},
        {nvme + "/serial", "SERIAL4711"}},
       "Fast SSD 1TB 2B2QEXM7"},
      // A virtio disk's "vendor" is a numeric id, not a text.
      {"vda",
       virtio,
       virtio + "/block/vda",
       {{virtio + "/vendor", "0x1af4"}, {virtio + "/block/vda/serial", "SERIAL4711"}},
       "Virtio block device "},
      {"loop3",
       "",
       "virtual/block/loop3",
       {{"virtual/block/loop3/loop/backing_file", "/home/user/SECRET.img"}},
       "Loop device "},
      {"mmcblk0",
       sd,
       sd + "/block/mmcblk0",
       {{sd + "/name", "SD16G"}, {sd + "/type", "SD"}, {sd + "/serial", "0xSERIAL47"}},
       "SD16G "},
      {"mmcblk1", mmc, mmc + "/block/mmcblk1", {{mmc + "/type", "MMC"}}, "MMC card "},
  };
  testing::FakeTree tree;
  for (const Case& c : cases) {
    AddDisk(tree, c.disk, c.device, c.block);
    for (const auto& [file, value] : c.attributes) tree.Attribute("sys/devices/" + file, value);
  }
  for (const Case& c : cases) {
    std::vector<uint8_t> device = DeviceDescriptorOfDisk(Roots(tree), c.disk);
    const std::string bytes(device.begin(), device.end());
    EXPECT_EQ(bytes.find("SERIAL"), std::string::npos) << c.disk;
    EXPECT_EQ(bytes.find("SECRET"), std::string::npos) << c.disk;
    // Taken before the terminating zero is added, since that byte is not part of the descriptor.
    uint32_t size = uint32_t(device.size());
    device.push_back(0);
    EXPECT_EQ(DescribeDevice(device.data(), size), c.expected) << c.disk;
  }
}

// The table is indexed by the bus constants, so its order and their values have to change
// together.
TEST(StorageDescriptors, BusTypeNames) {
  EXPECT_STREQ(BusTypeNames[kBusUnknown], "UNKNOWN");
  EXPECT_STREQ(BusTypeNames[kBusUsb11], "USB 1.1");
  EXPECT_STREQ(BusTypeNames[kBusUsb20], "USB 2.0");
  EXPECT_STREQ(BusTypeNames[kBusSata], "SATA");
}

}  // namespace
}  // namespace vesk

/*
 * Checks the hardware query, which lists the names of devices whose class matches one of the added
 * filters. A query is built on roots that point to a fixture tree or a throw-away one, gets its
 * filters through AddClass, and is then walked with First and Next until null. The PCI, processor
 * and name files all come from those roots, so the expected names are fixed. The tests also pin
 * the limits on filters and names and the mapping from PCI class codes to class texts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drive/hardwareinventory.h"
#include "faketree.h"

namespace vesk {
namespace {

const std::string kTree = std::string(VESK_FIXTURES_DIR) + "/hardware";
const std::string kSata = "Intel Corporation 82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]";
const std::string kSas = "Broadcom / LSI SAS1068 PCI-X Fusion-MPT SAS";
const std::string kFirewire = "VIA Technologies, Inc. VT6306/7/8 [Fire II(M)] IEEE 1394 OHCI Controller";
const std::string kBridge = "Intel Corporation 82G33/G31/P35/P31 Express DRAM Controller";
const std::string kUsb = "Intel Corporation 82801I (ICH9 Family) USB UHCI Controller #1";

SystemRoots FixtureRoots(const std::string& tree = kTree) {
  SystemRoots roots;
  roots.sysfs = tree + "/sys";
  roots.cpuinfo = tree + "/cpuinfo";
  roots.pciIds = tree + "/pci.ids";
  return roots;
}

// Copies each name before asking for the next, so the list doesn't depend on how long a returned
// pointer stays valid.
std::vector<std::string> Scan(I_VeskHardwareQuery& query, int withAcpi) {
  std::vector<std::string> names;
  for (const char* name = query.First(withAcpi); name; name = query.Next()) names.push_back(name);
  return names;
}

std::vector<std::string> Scan(const std::vector<std::string>& filters, int withAcpi,
                              const SystemRoots& roots = FixtureRoots()) {
  std::unique_ptr<I_VeskHardwareQuery> query(NewHardwareQuery(roots));
  for (const std::string& filter : filters) query->AddClass(filter.c_str());
  return Scan(*query, withAcpi);
}

TEST(HardwareQuery, ListsNamesOfMatchingClassesInDiscoveryOrder) {
  using Names = std::vector<std::string>;
  // A filter matches any part of the class text, whatever the case: "adapter" finds a SCSIAdapter
  // device. No filter means no names. Processors and ACPI devices appear when the flag is 1, after
  // the PCI devices.
  struct Case {
    std::vector<std::string> filters;
    int withAcpi;
    Names expected;
  } cases[] = {
      {{}, 1, {}},
      // The labelled controller answers its label; its unlabelled twins share one name.
      {{"hdc"}, 0, {"Onboard SATA", kSata}},
      {{"HdC"}, 1, {"Onboard SATA", kSata, "IDE Controller"}},
      {{"adapter"}, 0, {kSas}},
      // A device under two matching filters is listed once; devices come in bus order.
      {{"1394", "SCSI", "ADAPTER", "hdc"}, 0, {"Onboard SATA", kSas, kSata, kFirewire}},
      {{"ATA", "hdc", "SCSI", "ide", "1394"}, 1, {"Onboard SATA", kSas, kSata, kFirewire, "IDE Controller"}},
      {{"Processor"}, 1, {"Test CPU @ 2.00GHz"}},
      {{"Processor"}, 0, {}},
      {{"System"}, 0, {kBridge}},
      {{"system"}, 1, {kBridge, "PNP0A08"}},
      {{"usb"}, 0, {kUsb}},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& f : c.filters) label += f + ",";
    EXPECT_EQ(Scan(c.filters, c.withAcpi), c.expected) << label << " acpi " << c.withAcpi;
  }
}

// With no entry to translate it, the device's hexadecimal id has to show up in the name.
TEST(HardwareQuery, DeviceMissingFromPciIdsStillHasAName) {
  std::vector<std::string> names = Scan({"NET"}, 0);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("abcd"), std::string::npos) << names[0];
}

// Neither line of this name file can be used. The scan must still go on and build a name from the
// ids in sysfs.
TEST(HardwareQuery, MalformedPciIdsStillNamesDevicesByTheirIds) {
  testing::FakeTree tree;
  tree.Attribute("sys/bus/pci/devices/0000:00:00.0/class", "0x060000");
  tree.Attribute("sys/bus/pci/devices/0000:00:00.0/vendor", "0x8086");
  tree.Attribute("sys/bus/pci/devices/0000:00:00.0/device", "0x1234");
  tree.Write("pci.ids", "xyz not an id\n\t\tbroken\n");
  std::vector<std::string> names = Scan({"system"}, 0, FixtureRoots(tree.Root()));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("8086"), std::string::npos) << names[0];
}

// In the first scan "USB" is the 16th filter and works. In the second the 16th is a class that
// doesn't exist and "USB" comes 17th, where it is ignored without disturbing the others.
TEST(HardwareQuery, KeepsSixteenFilters) {
  std::vector<std::string> filters;
  for (int i = 0; i < 15; ++i) filters.push_back("NOSUCHCLASS" + std::to_string(i));
  filters.push_back("USB");
  EXPECT_EQ(Scan(filters, 0), std::vector<std::string>{kUsb});
  filters.back() = "NOSUCHCLASS15";
  filters.push_back("USB");  // the 17th
  EXPECT_EQ(Scan(filters, 0), std::vector<std::string>{});
}

// Next answers null before a scan and keeps doing so after the end, while First begins a new scan.
// A filter added between scans joins the earlier ones, so the last scan finds both classes.
TEST(HardwareQuery, NextStaysAtTheEndAndFirstStartsAgain) {
  std::unique_ptr<I_VeskHardwareQuery> query(NewHardwareQuery(FixtureRoots()));
  query->AddClass("usb");
  EXPECT_EQ(query->Next(), nullptr);  // before any scan
  ASSERT_NE(query->First(0), nullptr);
  EXPECT_EQ(query->Next(), nullptr);
  EXPECT_EQ(query->Next(), nullptr);
  const char* again = query->First(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, kUsb);
  query->AddClass("hdc");
  EXPECT_EQ(Scan(*query, 0), (std::vector<std::string>{kUsb, "Onboard SATA", kSata}));
}

TEST(HardwareQuery, KeepsTheFirst128Names) {
  testing::FakeTree tree;
  for (int i = 0; i < 130; ++i) {
    char folder[64];
    // Two lowercase hexadecimal digits keep the folder names in numeric order, 00 to 81, so
    // controllers 0 to 127 come first and the last two are dropped. The labels all differ, as
    // equal names would be merged and the limit never reached.
    std::snprintf(folder, sizeof folder, "sys/bus/pci/devices/0000:%02x:00.0", i);
    tree.Attribute(std::string(folder) + "/class", "0x010601");
    tree.Attribute(std::string(folder) + "/label", "Controller " + std::to_string(i));
  }
  std::vector<std::string> names = Scan({"hdc"}, 0, FixtureRoots(tree.Root()));
  ASSERT_EQ(names.size(), 128u);
  EXPECT_EQ(names.front(), "Controller 0");
  EXPECT_EQ(names.back(), "Controller 127");
}

// The upper two bytes, class and subclass, decide in these cases: 0x0C00 is 1394 while 0x0C03 is
// USB. Unlisted classes must give a text too, not null.
TEST(HardwareQuery, PciClassCodesNameTheSystemsClasses) {
  struct Case {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0x010180, "hdc"},         {0x010601, "hdc"},         {0x010000, "SCSIAdapter"},
      {0x010400, "SCSIAdapter"}, {0x010700, "SCSIAdapter"}, {0x010802, "SCSIAdapter"},
      {0x0C0010, "1394"},        {0x0C0330, "USB"},         {0x060400, "System"},
      {0x088000, "System"},      {0x020000, "Net"},         {0xFFFF00, "Unknown"},
  };
  for (const Case& c : cases) EXPECT_STREQ(PciClassText(c.code), c.text) << std::hex << c.code;
}

}  // namespace
}  // namespace vesk

/*
 * Runs the hardware query against the real machine, with the default roots, and compares its
 * answers with what /proc/cpuinfo and the PCI listing say. Each test skips itself where the
 * machine has nothing to compare with.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drive/hardwareinventory.h"
#include "drive/sysfsfile.h"
#include "support/devices.h"

namespace vesk {
namespace {

TEST(HardwareQueryOnThisMachine, FindsTheProcessor) {
  std::string model = testing::RunOutput("sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n1");
  if (model.empty()) GTEST_SKIP() << "/proc/cpuinfo names no processor model";
  std::unique_ptr<I_VeskHardwareQuery> query(NewHardwareQuery());
  query->AddClass("Processor");
  const char* name = query->First(1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name, model);
  // Processors of the same model share one name, so the list ends after the first.
  EXPECT_EQ(query->Next(), nullptr) << "every processor has the same model";
}

TEST(HardwareQueryOnThisMachine, FindsThePciDevices) {
  if (ListFolder("/sys/bus/pci/devices").empty()) GTEST_SKIP() << "this machine has no PCI devices in sysfs";
  std::vector<InventoryDevice> devices = ListPciDevices(SystemRoots{});
  ASSERT_FALSE(devices.empty());
  std::unique_ptr<I_VeskHardwareQuery> query(NewHardwareQuery());
  // The class of the first listed device is the filter, so that device must also be the first
  // match. Its friendly name goes before its description when it has one.
  query->AddClass(devices[0].classText.c_str());
  const char* name = query->First(0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name, devices[0].friendlyName.empty() ? devices[0].description : devices[0].friendlyName);
}

}  // namespace
}  // namespace vesk

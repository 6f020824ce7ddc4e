#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/formlicense.h"
#include "app/startup.h"
#include "drive/eventlog.h"
#include "drive/runlog.h"
#include "platform/textfile.h"
#include "support/devices.h"
#include "support/plantedfiles.h"
#include "support/workdir.h"

namespace vesk {
namespace {

using testing::Planted;
using testing::WorkingDirectory;

// A file the program opens by its fixed name in the working folder, opened as the program opens
// it; open answers whether the program treated the name as a file it cannot open or write. Only
// "license.rtf" is read, never written.
struct FixedName {
  const char* name;
  std::function<bool(const char* name)> open;
  bool written = true;
};

bool RunLogRefused(const char* name) {
  OpenLog(name);
  // Had the planted name become the run log, the probe's open would be ignored.
  OpenLog("probe.log");
  LogPrint("probe");
  CloseLog();
  return WorkingDirectory::Read("probe.log") == "probe\r\n";
}

const FixedName kFixedNames[] = {
    {"init.log",
     [](const char* name) {
       TextFile trace;
       return !trace.Open(name, TextFile::Mode::kTruncate);
     }},
    {"veskinit.log", RunLogRefused},
    {"veskrefresh.log", RunLogRefused},
    {"vesktest.log", RunLogRefused},
    {"veskinternet.log", RunLogRefused},
    {"vesksave.log", RunLogRefused},
    {"event.log",
     [](const char* name) {
       std::unique_ptr<I_VeskEventLog> log(NewMemoryEventLog(4));
       log->AddNote("note");
       testing::StandardErrorCapture errors;
       log->WriteToFile(name, 0, nullptr, 512);
       return errors.Text().rfind(std::string(name) + ": ", 0) == 0;
     }},
    {"license.rtf",
     [](const char*) {
       TfrmLicense form;
       try {
         form.FormCreate();
       } catch (const std::runtime_error& error) {
         return std::string(error.what()) == "无法打开文件 license.rtf.";
       }
       return false;
     },
     false},
};

TEST(PlantedFiles, EveryFixedNameRefusesWhatIsNotARegularFileAtOnce) {
  for (Planted kind : testing::kPlantedKinds) {
    for (const FixedName& fixed : kFixedNames) {
      SCOPED_TRACE(std::string(fixed.name) + " planted as " + Describe(kind));
      WorkingDirectory directory;
      std::string whyNot;
      if (!testing::Plant(kind, fixed.name, &whyNot)) {
        if (testing::IsRoot()) ADD_FAILURE() << whyNot;  // as root every kind can be planted
        continue;
      }
      const mode_t planted = testing::KindAt(fixed.name);
      bool refused = false;
      EXPECT_TRUE(testing::ReturnsWithoutBlocking([&] { refused = fixed.open(fixed.name); }, fixed.name));
      EXPECT_TRUE(refused);
      EXPECT_EQ(testing::KindAt(fixed.name), planted);
    }
  }
}

// A hard link planted under a fixed name to a file outside the folder that the user cannot write:
// every name the program writes refuses it, and the file keeps its bytes; the one it only reads
// still loads.
TEST(PlantedFiles, NoFixedNameWritesThroughAHardLink) {
  for (const FixedName& fixed : kFixedNames) {
    SCOPED_TRACE(fixed.name);
    WorkingDirectory directory;
    testing::OutsideFile outside;
    std::string whyNot;
    ASSERT_TRUE(outside.LinkAs(fixed.name, &whyNot)) << whyNot;
    EXPECT_EQ(fixed.open(fixed.name), fixed.written);
    EXPECT_TRUE(outside.Unchanged());
  }
}

TEST(PlantedFiles, ALicenceAboveTheBoundIsNotLoaded) {
  WorkingDirectory directory;
  TfrmLicense form;
  WorkingDirectory::Write("license.rtf", std::string(1024 * 1024, 'a'));
  form.FormCreate();
  EXPECT_EQ(form.RichEdit1->toPlainText().size(), 1024 * 1024);
  WorkingDirectory::Write("license.rtf", std::string(1024 * 1024 + 1, 'a'));
  EXPECT_THROW(form.FormCreate(), std::runtime_error);
}

}  // namespace
}  // namespace vesk

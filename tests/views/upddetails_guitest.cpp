/*
 * Runs the details window through Execute and checks its layout, what it fills in, the records it
 * writes and the files it creates. The fixture's Execute queues an action that works the controls
 * and closes the window, as the call blocks until then. A saved file holds the source's records
 * first, then those from the controls, then the processor's, which is why RecordsAfter can skip
 * the source part. Execute returns a name only after a successful upload save, so SaveFailed is
 * what separates a cancel from a failure.
 */
#include "views/upddetails.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <memory>
#include <regex>

#include "results/resultkeys.h"
#include "support/fakeclock.h"
#include "support/fakedialogs.h"
#include "support/fakehardwarequery.h"
#include "support/recordeddrive.h"
#include "support/resultfixture.h"
#include "support/scriptedprocessor.h"
#include "support/workdir.h"
#include "views/qtext.h"
#include "views/savedrecords.h"

namespace vesk {
namespace {

using testing::Block;
using testing::FakeClock;
using testing::FakeDialogs;
using testing::FakeHardwareQuery;
using testing::ReadRecords;
using testing::RecordedDrive;
using testing::RecordsAfter;
using testing::ResultFixture;
using testing::ScriptedProcessor;
using testing::StoredRecord;
using testing::WorkingDirectory;

// Lines end in CR LF as in the saved record; the memo itself gives the same text with plain LF.
const char* const kFixedSystemText = "主板制造商/型号: <填写>\r\n\r\n自动检测系统信息 (芯片组，及其它) -";
// Serves as the key under which the fake query finds its controllers, and appears in asked with "
// acpi" after it.
const char* const kControllerClasses = "ATAhdcSCSIide1394";

// A record value of one 32-bit number, the form in which the bus index and the processor frequency
// are stored.
Block Number(uint32_t value) {
  Block block;
  testing::Put32(block, value);
  return block;
}

// The processor records of a save on the scripted processor at 3000 MHz.
std::vector<StoredRecord> ProcessorRecords() {
  // Five leaves of four registers at four bytes each give 80 bytes, leaf by leaf in this order.
  Block cpuId;
  for (uint32_t leaf : {0u, 1u, 0x80000002u, 0x80000003u, 0x80000004u})
    for (uint32_t r = 0; r < 4; ++r) testing::Put32(cpuId, ScriptedProcessor::RegisterOf(leaf, r));
  return {{kCpuIdKey, std::nullopt, cpuId}, {kCpuFrequencyKey, std::nullopt, Number(3000)}};
}

class DetailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Contains a space and a slash, which both have to become underscores in a file name: AB_X_1.
    drive.description = "AB X/1";
    drive.record.bytesPerSector = 512;
    // 976773168 sectors of 512 bytes are 500,107,862,016 bytes, a drive of about 500 GB.
    drive.record.sectorCount = 976773168;
    // Makes a new query on each call from what devices holds at that moment, so a test can fill
    // devices after SetUp.
    window.newHardwareQuery = [this] { return std::make_unique<FakeHardwareQuery>(devices, asked); };
    ASSERT_TRUE(fixture.Write("source.vkr"));
    // Stays open for the whole test, so SavingOntoTheSourceKeepsEveryRecordOfIt saves over a file
    // that is being read.
    source = OpenCollection("source.vkr");
    ASSERT_TRUE(source);
  }

  // Runs Execute; whileShown acts on the shown dialog and closes it.
  const char* Execute(bool uploadMode, const std::function<void()>& whileShown) {
    // Set again for each run, so every save starts from the same pair of readings, 3,000,000,000
    // counts apart, and stores 3000 MHz.
    processor.counter = {1000, 1000 + 3000000000ull};
    QTimer::singleShot(0, &window, whileShown);
    return window.Execute(&drive, source.get(), uploadMode);
  }
  // A save-mode Execute that confirms what act left in the controls and saves at path.
  std::vector<StoredRecord> SavedUserRecords(const std::function<void()>& act,
                                             const std::string& path = "a.vkc") {
    // The cases of UserRecordsFollowTheControls share the default name, so from the second case on
    // the save replaces the file of the one before.
    dialogs.savePaths = {path};
    Execute(false, [&] {
      act();
      window.btDone->click();
    });
    // The copied source records come first; skipping as many as the fixture has leaves the records
    // of the controls and the processor.
    return RecordsAfter(path, fixture.records.size());
  }

  // The window is the last member and so is destroyed first, while the drive, the source and the
  // fakes it was given still exist.
  WorkingDirectory folder;
  FakeDialogs dialogs;
  FakeClock clock;
  ScriptedProcessor processor;
  RecordedDrive drive;
  ResultFixture fixture;
  std::unique_ptr<I_VeskCollection> source;
  std::map<std::string, std::vector<std::string>> devices;
  std::vector<std::string> asked;
  TupdateDetails window;
};

TEST_F(DetailsTest, LayoutOfTheForm) {
  EXPECT_EQ(window.size(), QSize(573, 550));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(ToCp936(window.windowTitle()), "Vesk - 上传测试细节");
  const struct Control {
    QWidget* widget;
    QPoint place;
    int width;  // 0: not checked
    const char* text;
  } controls[] = {
      {window.Label3,
       {20, 4},
       0,
       "详细填写您所知道的数据信息。有效测试是可重复的，保存这些数据将会对您有所帮助。"},
      {window.Label4, {20, 18}, 0, "Tolvar 软件或其他 Vesk 用户尽可能的准确再现这次测试。"},
      {window.Label5,
       {20, 33},
       0,
       "如果您不知道这些信息，就不填保持默认值，然后单击“完成”，测试结果仍然被保存。"},
      {window.lbDrive, {8, 55}, 0, "磁盘测试:"},
      {window.lbBus, {342, 55}, 0, "总线类型"},
      {window.cbBus, {394, 51}, 113, nullptr},
      {window.lbProc, {8, 82}, 0, "处理器"},
      {window.edProc, {88, 78}, 253, ""},
      {window.Label1, {8, 107}, 0, "磁盘控制器"},
      {window.edControl, {88, 103}, 237, "在此输入或从列表中选择 ->"},
      {window.cbControl, {340, 103}, 213, nullptr},
      {window.lbSystem, {8, 132}, 0, "添加主板型号，芯片组和相关系统信息。"},
      {window.Label7,
       {8, 148},
       0,
       "RAID 用户: 请填写您所知道的驱动器数目，RAID 级别，驱动器制造商，型号，总线类型和条带容量!"},
      {window.memSystem, {8, 163}, 556, nullptr},
      {window.Label2, {8, 322}, 0, "备注 (您可以记录任何日志或有关的驱动器测试及设置信息)"},
      {window.memNotes, {8, 342}, 557, nullptr},
      {window.Label6, {38, 489}, 0, "请输入您的电子邮件地址"},
      {window.edEmail, {176, 485}, 257, ""},
      {window.btWhy, {444, 483}, 75, "原因?(&W)"},
      {window.btDone, {201, 520}, 75, "完成(&D)"},
      {window.btCancel, {329, 520}, 75, "取消(&C)"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    EXPECT_EQ(c.widget->pos(), c.place);
    if (c.width) {
      EXPECT_EQ(c.widget->width(), c.width);
    }
    if (!c.text) continue;
    // Reading the property by name works alike for labels, edits and buttons. Lists and memos have
    // a null text in the table and are skipped before this.
    QString text = c.widget->property("text").toString();
    EXPECT_EQ(ToCp936(text), c.text);
  }
  EXPECT_EQ(window.memSystem->size(), QSize(556, 149));
  EXPECT_EQ(window.memNotes->size(), QSize(557, 129));
  // isHidden is also meaningful here, where the window was never shown; isVisible would be false
  // for all its controls.
  for (QWidget* hidden : {(QWidget*)window.Label6, (QWidget*)window.edEmail, (QWidget*)window.btWhy})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  // The order matters beyond the screen, because the index is what gets saved: "SATA" at index 10
  // is stored as the number 10.
  const char* const buses[] = {"- 选择一个 -", "SCSI",    "ATAPI", "ATA",     "1394", "SSA",
                               "FIBRE",        "USB 1.1", "RAID",  "USB 2.0", "SATA"};
  ASSERT_EQ(window.cbBus->count(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(ToCp936(window.cbBus->itemText(i)), buses[i]);
}

TEST_F(DetailsTest, ExecuteResetsTheControlsAndFillsThemFromTheHardware) {
  devices = {{"Processor", {"Cpu One", "Cpu Two"}},
             {kControllerClasses, {"SATA AHCI Controller", "NVMe Controller"}},
             {"System", {"Host bridge", "ISA bridge"}}};
  Execute(false, [&] {
    EXPECT_EQ(ToCp936(window.lbDrive->text()), "磁盘测试: AB X/1");
    // Two processors were found, but only the first goes into the edit.
    EXPECT_EQ(ToCp936(window.edProc->text()), "Cpu One");
    // The prompt entry and the two controllers.
    ASSERT_EQ(window.cbControl->count(), 3);
    EXPECT_EQ(ToCp936(window.cbControl->itemText(0)), "- 选择 -");
    EXPECT_EQ(window.cbControl->itemText(1), "SATA AHCI Controller");
    EXPECT_EQ(window.cbControl->itemText(2), "NVMe Controller");
    EXPECT_EQ(window.cbControl->currentIndex(), 0);
    EXPECT_EQ(ToCp936(window.memSystem->toPlainText()),
              "主板制造商/型号: <填写>\n\n自动检测系统信息 (芯片组，及其它) -\nHost bridge\nISA bridge");
    // These values are left behind on purpose before cancelling, so that the second run can show
    // that Execute clears them.
    window.cbBus->setCurrentIndex(4);
    window.edControl->setText("typed");
    window.memNotes->setPlainText("notes");
    window.btCancel->click();
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"Processor acpi", std::string(kControllerClasses) + " acpi",
                                             "System"}));

  // A query that cannot be created adds nothing; the fixed lines stay, and nothing of the last use.
  window.newHardwareQuery = [] { return nullptr; };
  Execute(false, [&] {
    EXPECT_EQ(window.cbBus->currentIndex(), 0);
    EXPECT_EQ(window.edProc->text(), "");
    EXPECT_EQ(ToCp936(window.edControl->text()), "在此输入或从列表中选择 ->");
    EXPECT_EQ(window.cbControl->count(), 1);
    EXPECT_EQ(ToCp936(window.memSystem->toPlainText()),
              "主板制造商/型号: <填写>\n\n自动检测系统信息 (芯片组，及其它) -");
    EXPECT_EQ(window.memNotes->toPlainText(), "");
    window.btCancel->click();
  });
}

TEST_F(DetailsTest, UserRecordsFollowTheControls) {
  devices = {{"Processor", {"Cpu One"}}, {kControllerClasses, {"SATA AHCI Controller"}}};
  // In CP936 the "a" takes one byte and each following character two, 300001 bytes in all. The
  // expected cut at 199999 is 1 + 99999 × 2, a whole number of characters; one byte more would
  // split the next one.
  std::string longNotes = "a";
  for (int i = 0; i < 150000; ++i) longNotes += "磁";
  // user lists just the records the controls should give. An empty field, the bus left at its
  // first entry and the controller hint give none, so the untouched form yields only the processor
  // and the system text.
  const struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<StoredRecord> user;
  } cases[] = {
      {"as reset", [] {}, {{kUserProcessorKey, "Cpu One", {}}, {kUserSystemKey, kFixedSystemText, {}}}},
      {"chosen from the lists, processor emptied",
       [&] {
         window.cbBus->setCurrentIndex(10);
         window.edProc->clear();
         window.cbControl->setCurrentIndex(1);
         // QComboBox sends activated only when a user chooses an entry, not on setCurrentIndex, so
         // the test has to emit it.
         emit window.cbControl->activated(1);
         window.memSystem->setPlainText("board\nchipset");
         window.memNotes->setPlainText(FromCp936("备注"));
       },
       {{kUserBusKey, std::nullopt, Number(10)},
        {kUserControllerKey, "SATA AHCI Controller", {}},
        {kUserSystemKey, "board\r\nchipset", {}},
        {kUserNotesKey, "备注", {}}}},
      {"typed controller kept when the first item is chosen",
       [&] {
         window.edControl->setText("My RAID card");
         window.cbControl->setCurrentIndex(0);
         // The first entry is only a prompt, so activating it must not replace the typed text.
         emit window.cbControl->activated(0);
         window.memSystem->clear();
       },
       {{kUserProcessorKey, "Cpu One", {}}, {kUserControllerKey, "My RAID card", {}}}},
      {"hint typed into the controller, a memo cut at a character",
       [&] {
         // Part of the hint anywhere in the field is enough for it to count as not filled in, so
         // no controller record is expected.
         window.edControl->setText(FromCp936("see 在此输入"));
         window.memSystem->clear();
         window.memNotes->setPlainText(FromCp936(longNotes));
       },
       {{kUserProcessorKey, "Cpu One", {}}, {kUserNotesKey, longNotes.substr(0, 199999), {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<StoredRecord> expected = c.user;
    for (const StoredRecord& r : ProcessorRecords()) expected.push_back(r);
    EXPECT_EQ(SavedUserRecords(c.act), expected);
  }
}

TEST_F(DetailsTest, SaveModeAsksForTheFileAndWritesTheCsvBesideIt) {
  // Cancelled in the window (button, Escape, the window manager's close) or in the save dialog.
  const std::function<void()> cancels[] = {
      [&] { window.btCancel->click(); },
      [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &escape);
      },
      [&] { window.close(); },
  };
  for (const auto& cancel : cancels) EXPECT_EQ(Execute(false, cancel), nullptr);
  // The save dialog comes only after the window is confirmed, so none of the three cancels reaches
  // it.
  EXPECT_TRUE(dialogs.shown.empty());
  dialogs.savePaths = {""};
  EXPECT_EQ(Execute(false, [&] { window.btDone->click(); }), nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, FakeDialogs::Kind::Save);
  EXPECT_EQ(dialogs.shown[0].text, "AB_X_1.vkc");
  EXPECT_EQ(dialogs.shown[0].caption, "Vesk 用户数据|*.vkc");
  EXPECT_EQ(dialogs.shown[0].folder, ".");
  EXPECT_EQ(dialogs.shown[0].defaultExt, "vkc");
  EXPECT_TRUE(dialogs.shown[0].overwritePrompt);
  EXPECT_FALSE(window.SaveFailed());
  // Succeeds only if source.vkr is the single entry in the folder.
  EXPECT_EQ(std::system("test \"$(ls -A)\" = source.vkr"), 0) << "a cancel wrote something";

  // The name typed without its extension.
  dialogs.savePaths = {"saved"};
  // Save mode returns null even when the save succeeds; SaveFailed and the files tell the outcome.
  EXPECT_EQ(Execute(false, [&] { window.btDone->click(); }), nullptr);
  EXPECT_FALSE(window.SaveFailed());
  // The three extra records are the system text, the processor identification and its frequency.
  // No devices are set, so the processor edit is empty and adds none.
  EXPECT_EQ(ReadRecords("saved.vkc").size(), fixture.records.size() + 3);
  EXPECT_EQ(WorkingDirectory::Read("saved.csv").rfind("Vesk RW ", 0), 0u);
  // One save dialog from the cancelled attempt and one from this save.
  EXPECT_EQ(dialogs.shown.size(), 2u);  // no message
}

TEST_F(DetailsTest, AFailedSaveLeavesNoFileAndSaysSo) {
  // The folder "missing" does not exist, so the file cannot be created.
  dialogs.savePaths = {"missing/saved.vkc"};
  Execute(false, [&] { window.btDone->click(); });
  EXPECT_TRUE(window.SaveFailed());
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].kind, FakeDialogs::Kind::Message);
  EXPECT_EQ(dialogs.shown[1].text, "保存结果出错。");
  EXPECT_EQ(dialogs.shown[1].type, MsgDlgType::Error);
  EXPECT_EQ(dialogs.shown[1].buttons, MsgDlgButtons::Ok);
  EXPECT_EQ(std::system("test \"$(ls -A)\" = source.vkr"), 0);
}

TEST_F(DetailsTest, SavingOntoTheSourceKeepsEveryRecordOfIt) {
  const std::vector<StoredRecord> before = ReadRecords("source.vkr");
  dialogs.savePaths = {"source.vkr"};
  Execute(false, [&] { window.btDone->click(); });
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].kind, FakeDialogs::Kind::Overwrite) << "the user was asked before";
  EXPECT_EQ(dialogs.shown[1].text, folder.Path() + "/source.vkr");
  std::vector<StoredRecord> saved = ReadRecords("source.vkr");
  ASSERT_EQ(saved.size(), before.size() + 3);
  // Cuts off the three added records, so the rest can be compared with the source as it was
  // before.
  saved.resize(before.size());
  EXPECT_EQ(saved, before);
}

TEST_F(DetailsTest, UploadModeWritesANewFileNamedWithTheTestTime) {
  const char* name = Execute(true, [&] {
    EXPECT_TRUE(window.Label6->isVisible());
    EXPECT_TRUE(window.edEmail->isVisible());
    EXPECT_TRUE(window.btWhy->isVisible());
    // Opens the information box that is checked below as the only dialog of this run.
    window.btWhy->click();
    window.edEmail->setText("me@example.org");
    window.btDone->click();
  });
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(window.SaveFailed());
  // Copied, so the checks after the second Execute do not depend on how long the returned pointer
  // stays valid.
  const std::string first = name;
  EXPECT_TRUE(std::regex_match(first, std::regex("AB_X_1_[0-9]{12}\\.vkc"))) << first;
  EXPECT_EQ(ReadRecords(first).size(), fixture.records.size() + 3);
  // The CSV belongs to save mode only. Taking off four characters removes ".vkc".
  EXPECT_FALSE(WorkingDirectory::Exists(first.substr(0, first.size() - 4) + ".csv"));
  EXPECT_TRUE(window.Label6->isHidden() && window.edEmail->isHidden() && window.btWhy->isHidden());
  // The address stays readable after the window closes, for the caller to use as the sender; the
  // next Execute empties it.
  EXPECT_EQ(window.edEmail->text(), "me@example.org");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, MsgDlgType::Information);
  EXPECT_EQ(dialogs.shown[0].text.rfind("您的电子邮件地址没被要求填写", 0), 0u);

  // The name is taken now: the next upload never replaces it.
  const std::string firstBytes = WorkingDirectory::Read(first);
  const char* second = Execute(true, [&] {
    EXPECT_EQ(window.edEmail->text(), "");
    window.btDone->click();
  });
  ASSERT_NE(second, nullptr);
  // The same result gives the same base name, so the second upload finds it taken and moves on to
  // number 2.
  EXPECT_EQ(std::string(second), first.substr(0, first.size() - 4) + "_2.vkc");
  EXPECT_EQ(WorkingDirectory::Read(first), firstBytes);

  EXPECT_EQ(Execute(true, [&] { window.btCancel->click(); }), nullptr);
  EXPECT_FALSE(window.SaveFailed());
}

TEST_F(DetailsTest, AFailedUploadSaveAnswersNothingAndTellsSo) {
  // The working folder is gone: nothing can be created in it.
  ASSERT_EQ(std::system(("rm -rf " + folder.Path()).c_str()), 0);
  EXPECT_EQ(Execute(true, [&] { window.btDone->click(); }), nullptr);
  EXPECT_TRUE(window.SaveFailed());
  // In upload mode the window shows no box: the caller learns of the failure from the null name
  // together with SaveFailed.
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace vesk

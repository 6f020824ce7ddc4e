/*
 * Builds the main window and checks its layout, the pages it opens, its run logs and its list of
 * drives, with fakes standing in for the disks and the hardware query. The first tests look at a
 * window that has only been constructed. The drive list tests first set up fake disks or devices,
 * then call FormCreate, which fills the list, and read the result from the controls, the log files
 * and the calls the fake platform counted. Two things outlive a single window and are put back by
 * the tests: the static firstRefresh flag and Qt's handler for http addresses.
 */
#include "app/mainform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drive/drivedescription.h"
#include "drive/win2kdisk.h"
#include "support/fakedriveplatform.h"
#include "support/fakehardwarequery.h"
#include "support/workdir.h"
#include "vesk_config.h"
#include "views/qtext.h"

namespace vesk {
namespace {

using testing::FakeHardwareQuery;

TEST(MainWindow, LayoutOfTheForm) {
  TVeskMain window;
  EXPECT_EQ(window.size(), QSize(421, 247));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  struct Control {
    QWidget* widget;
    QRect geometry;
    const char* text;  // null: not a button
  } controls[] = {
      {window.Image1, {20, -8, 241, 77}, nullptr},
      {window.lbTolvar, {286, 28, 115, 40}, nullptr},
      {window.cbDevice, {24, 99, 373, 21}, nullptr},
      {window.BtnRefresh, {151, 78, 61, 17}, "刷新(&E)"},
      {window.rbQuick, {26, 126, 143, 17}, "快速测试(8MB 区域)(&Q)"},
      {window.rbLong, {26, 142, 143, 17}, "连续测试(32MB 区域)(&L)"},
      {window.rbFull, {26, 158, 211, 17}, "完全测试(变量区域，请查看文档)(&F)"},
      {window.cbWrite, {268, 142, 117, 17}, "启用写入测试(&E)"},
      {window.BtnRunTest, {28, 180, 75, 25}, "开始测试(&R)"},
      {window.btGraph, {126, 180, 75, 25}, "图表数据(&G)"},
      {window.btUpdates, {220, 180, 89, 25}, "检查更新(&C)"},
      {window.btHelp, {324, 180, 75, 25}, "联机帮助(&O)"},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.widget->objectName().toStdString());
    EXPECT_EQ(control.widget->geometry(), control.geometry);
    // The cast is unchecked, so a row may carry a text only when its widget really is a button;
    // labels, the image and the combo box must keep null here.
    if (control.text) {
      EXPECT_EQ(static_cast<QAbstractButton*>(control.widget)->text(), FromCp936(control.text));
    }
  }
  EXPECT_EQ(window.Label1->text(), FromCp936("选择存储设备"));
  EXPECT_EQ(window.lbTolvar->text(), VESK_WEB_SERVER);
  EXPECT_FALSE(window.Image1->pixmap().isNull());
  EXPECT_TRUE(window.rbQuick->isChecked());
  // The window is never shown in this test, so isVisible would be false for every control.
  // isVisibleTo answers whether the control would appear if the window did, which tells a control
  // hidden on purpose from the rest.
  EXPECT_FALSE(window.rbFull->isVisibleTo(&window));
  EXPECT_FALSE(window.cbWrite->isVisibleTo(&window));
  EXPECT_FALSE(window.cbWrite->isEnabled());

  std::vector<QWidget*> order{window.cbDevice,   window.BtnRefresh, window.rbQuick,   window.rbLong,
                              window.BtnRunTest, window.btGraph,    window.btUpdates, window.btHelp,
                              window.rbFull,     window.cbWrite};
  // Ten controls give nine pairs. The successor of the last one, cbWrite, is left open, because
  // the focus chain is a ring that goes on through widgets not listed here.
  for (size_t i = 0; i + 1 < order.size(); ++i) EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]) << i;
}

// A plain QDialog closes itself on Escape, so this guards against that behaviour reaching the main
// window. sendEvent delivers the key before it returns, and no event loop is needed.
TEST(MainWindow, EscapeLeavesTheWindowOpen) {
  TVeskMain window;
  window.show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &escape);
  EXPECT_TRUE(window.isVisible());
}

// QDesktopServices calls its handler by method name through the meta-object system. Open must
// therefore stay an invokable slot taking a QUrl, and the class needs Q_OBJECT and the moc file
// included at the end.
class OpenedPages : public QObject {
  Q_OBJECT

 public slots:
  void Open(const QUrl& url) { urls << url.toString(); }

 public:
  QStringList urls;
};

TEST(MainWindow, SiteLabelAndHelpButtonOpenTheWebServerPages) {
  OpenedPages pages;
  QDesktopServices::setUrlHandler("http", &pages, "Open");
  TVeskMain window;
  QMouseEvent rightRelease(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                           Qt::NoButton, Qt::NoModifier);
  // The right button must open nothing. The final list proves it, since it holds exactly two
  // addresses: one from the left release and one from the help button.
  QApplication::sendEvent(window.lbTolvar, &rightRelease);
  QMouseEvent leftRelease(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window.lbTolvar, &leftRelease);
  window.btHelp->click();
  // The handler is registered for the whole process while pages lives on this stack, so it has to
  // be removed before the test ends.
  QDesktopServices::unsetUrlHandler("http");
  EXPECT_EQ(pages.urls, (QStringList{"http://" VESK_WEB_SERVER "/",
                                     "http://" VESK_WEB_SERVER "/Public/index.php?request=VeskHelp"}));
}

// The window is declared last, so it is destroyed first, while the platform, the folder and the
// maps its query factory reaches through this still exist.
class DriveListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is static and would carry over from an earlier test in the same process. It decides
    // whether a refresh logs to veskinit.log or veskrefresh.log, so every test starts as a fresh
    // program would.
    TVeskMain::firstRefresh = true;
    window.newHardwareQuery = [this] { return std::make_unique<FakeHardwareQuery>(devices, asked); };
  }

  testing::WorkingDirectory directory;
  testing::FakeDrivePlatform platform;
  std::map<std::string, std::vector<std::string>> devices;
  std::vector<std::string> asked;
  TVeskMain window;
};

TEST_F(DriveListTest, CaptionCarriesTheVersion) {
  // The version lookup finds the program file in the working directory: this test program, whose
  // version block is the program's.
  std::filesystem::copy_file("/proc/self/exe", "vesk");
  window.FormCreate();
  EXPECT_EQ(ToCp936(window.windowTitle()), std::string("Vesk RW 版本 ") + VESK_VERSION_TEXT);
}

TEST_F(DriveListTest, MissingVersionLeavesTheCaptionEndingInItsBlank) {
  window.FormCreate();
  EXPECT_EQ(ToCp936(window.windowTitle()), "Vesk RW 版本 ");
}

TEST_F(DriveListTest, RefreshDumpsCaptionAndHardwareClassesIntoTheRunLog) {
  // The percent signs must come out unchanged in the log, which fails if a device name is ever
  // used as a printf format.
  devices = {{"Processor", {"CPU 100% busy @ %s%n 2.00GHz"}},
             {"hdc", {"SATA AHCI", "IDE %d"}},
             {"System", {"Bridge"}}};
  window.FormCreate();
  EXPECT_EQ(asked, (std::vector<std::string>{"Processor acpi", "ide acpi", "hdc acpi", "usb acpi",
                                             "1394 acpi", "SCSI acpi", "ATA acpi", "System"}));
  std::string caption = ToCp936(window.windowTitle());
  // A class without devices still gets its heading line, as ide and usb do here, and the " acpi"
  // part of the query is not written.
  const std::string dump =
      "Processor\r\nCPU 100% busy @ %s%n 2.00GHz\r\nide\r\nhdc\r\nSATA AHCI\r\nIDE %d\r\nusb\r\n1394\r\n"
      "SCSI\r\nATA\r\nSystem\r\nBridge\r\n";
  // Opening the drives adds the drives' own lines after the dump.
  EXPECT_THAT(testing::WorkingDirectory::Read("veskinit.log"),
              ::testing::StartsWith(caption + "\r\n" + dump));
  EXPECT_FALSE(testing::WorkingDirectory::Exists("veskrefresh.log"));

  // The factory runs anew for each refresh, so the changed map shows up in the next dump.
  devices["hdc"] = {"NVMe"};
  window.BtnRefresh->click();
  window.BtnRefresh->click();
  EXPECT_THAT(
      testing::WorkingDirectory::Read("veskrefresh.log"),
      ::testing::StartsWith(
          caption + "\r\nProcessor\r\nCPU 100% busy @ %s%n 2.00GHz\r\nide\r\nhdc\r\nNVMe\r\nusb\r\n1394\r\n"
                    "SCSI\r\nATA\r\nSystem\r\nBridge\r\n"))
      << "each later refresh rewrites the file";
  EXPECT_THAT(testing::WorkingDirectory::Read("veskinit.log"),
              ::testing::StartsWith(caption + "\r\n" + dump));
  EXPECT_TRUE(window.rbFull->isVisibleTo(&window));
  EXPECT_TRUE(window.cbWrite->isVisibleTo(&window));
}

// Disks 0 and 2 are of one model and size: their lines differ in the device node.
TEST_F(DriveListTest, LinesMapToTheDrivesThatOpenAndNameTheirDeviceNodes) {
  platform.AddDisk();
  platform.AddDisk().openError = EACCES;
  platform.AddDisk();
  window.FormCreate();
  ASSERT_EQ(window.cbDevice->count(), 2);
  EXPECT_EQ(window.cbDevice->currentIndex(), 0);
  const uint32_t listed[] = {0, 2};
  for (int line = 0; line < 2; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(window.driveNumber[line], int32_t(listed[line]));
    const ListedDrive& drive = window.listedDrive[line];
    EXPECT_EQ(window.cbDevice->itemText(line), FromCp936(drive.text));
    std::unique_ptr<I_VeskDevice> opened(NewWin2kDisk(listed[line], nullptr, 65536));
    char text[kDriveDescriptionBufferSize] = {};
    FormatDriveDescription(opened.get(), text);
    EXPECT_EQ(drive.text, std::string(text) + " — /dev/" + platform.Disk(listed[line]).name);
    EXPECT_EQ(drive.device, makedev(8, 16 * listed[line]));
    EXPECT_EQ(drive.diskseq, listed[line] + 1);
  }
  EXPECT_NE(window.cbDevice->itemText(0), window.cbDevice->itemText(1));
}

TEST_F(DriveListTest, DriveNumbersAboveThirtyAreNeverListed) {
  for (int n = 0; n < 33; ++n) platform.AddDisk().name = "loop" + std::to_string(n);
  window.FormCreate();
  // Of the disks 0 to 32, numbers 0 to 30 are listed, which makes 31 lines; 31 and 32 are left out
  // although they would open.
  ASSERT_EQ(window.cbDevice->count(), 31);
  EXPECT_EQ(window.driveNumber[30], 30);
}

TEST_F(DriveListTest, NoDriveLeavesTheListEmptyAndTheWriteBoxDisabled) {
  platform.AddDisk().openError = EACCES;
  window.FormCreate();
  EXPECT_EQ(window.cbDevice->count(), 0);
  EXPECT_EQ(window.cbDevice->currentIndex(), -1);
  EXPECT_FALSE(window.cbWrite->isEnabled());
}

TEST_F(DriveListTest, WriteBoxFollowsTheChosenDriveAndEveryRefreshClearsIt) {
  platform.AddDisk();                           // nothing on it: writable
  platform.AddDisk().use = DriveUse::kMounted;  // in use: never written
  platform.AddDisk().removable = true;          // removable, unused: writable
  testing::FakeDisk& busy = platform.AddDisk();
  busy.removable = true;
  busy.use = DriveUse::kBusy;
  window.FormCreate();
  ASSERT_EQ(window.cbDevice->count(), 4);
  EXPECT_TRUE(window.cbWrite->isEnabled());
  const bool writable[] = {true, false, true, false};
  for (int line : {1, 2, 3, 0}) {
    SCOPED_TRACE(line);
    window.cbDevice->setCurrentIndex(line);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it itself.
    emit window.cbDevice->activated(line);
    EXPECT_EQ(window.cbWrite->isEnabled(), writable[line]);
    EXPECT_FALSE(window.cbWrite->isChecked());
  }
  window.cbWrite->setChecked(true);
  window.cbDevice->setCurrentIndex(2);
  window.BtnRefresh->click();
  EXPECT_EQ(window.cbDevice->currentIndex(), 0);
  EXPECT_FALSE(window.cbWrite->isChecked());
  EXPECT_TRUE(window.cbWrite->isEnabled());
}

// The list is filled without the write probe running for each new line: the probe runs once, for
// the line the refresh selects, and neither the listing nor the probe opens a drive for writing
// or keeps one open.
TEST_F(DriveListTest, RefreshProbesOnceAndLeavesNoHandleBehind) {
  for (int n = 0; n < 3; ++n) platform.AddDisk();
  window.FormCreate();
  // Three opens list the disks and one probes the selected line. Probing every added line would
  // give six.
  EXPECT_EQ(platform.CountCalls(testing::FakeCall::kOpenForReading), 3u + 1u);
  EXPECT_EQ(platform.CountCalls(testing::FakeCall::kOpenForWriting), 0u);
  EXPECT_EQ(platform.OpenHandles(), 0u);
}

}  // namespace
}  // namespace vesk

#include "mainform_guitest.moc"

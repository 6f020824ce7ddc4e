#include "views/driveselect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QTextCursor>
#include <array>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "results/collection.h"
#include "results/filecrc.h"
#include "results/resultbytes.h"
#include "results/resultkeys.h"
#include "support/resultfixture.h"
#include "support/workdir.h"
#include "views/qtext.h"

namespace vesk {
namespace {

using testing::ResultFixture;
using Row = std::array<std::string, kColumnCount>;
using Lines = std::vector<std::string>;

constexpr int kLibraries = 0;
constexpr int kLastRun = 1;
constexpr int kSaved = 2;

// Dates are shown in local time: the tests fix it to UTC.
class UtcTime {
 public:
  UtcTime() {
    if (const char* tz = std::getenv("TZ")) previous_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcTime() {
    if (previous_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", previous_.c_str(), 1);
    tzset();
  }

 private:
  std::string previous_;
};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::WriteSampleResultFolder());
    VeskSelect = &browser;
  }
  void TearDown() override { VeskSelect = nullptr; }

  void Load(int source) {
    browser.cbSource->setCurrentIndex(source);
    browser.LoadEntries();
  }
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int r = 0; r < browser.lvData->topLevelItemCount(); ++r) {
      Row row;
      for (int c = 0; c < kColumnCount; ++c) row[c] = ToCp936(browser.lvData->topLevelItem(r)->text(c));
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> Models() const {
    std::vector<std::string> models;
    for (const Row& row : Rows()) models.push_back(row[0]);
    return models;
  }
  Lines Memo() const {
    Lines lines;
    for (const QString& line : browser.memInfo->toPlainText().split('\n')) lines.push_back(ToCp936(line));
    return lines;
  }
  void SelectRow(int row) { browser.lvData->setCurrentItem(browser.lvData->topLevelItem(row)); }

  UtcTime utc;
  testing::WorkingDirectory dir;
  TVeskSelect browser;
};

TEST_F(BrowserTest, ListsEverySourceWithTheCellsOfEachResult) {
  struct Case {
    int source;
    std::vector<Row> rows;  // sorted by model
  } cases[] = {
      // The damaged library entry is not listed; bus 11 is unknown; one sector above 1 GB is 1.0GB.
      {kLibraries,
       {{"ST1000DM003", "ATA", "无介质", "0", "70.0 MB/s", "2023-07-22 04:26"},
        {"WDC WD10EZEX", "UNKNOWN", "1.0GB", "5400", "70.0 MB/s", "2022-04-15 05:20"}}},
      {kLastRun, {{"ATA Disk 500", "SATA", "500.1GB", "0", "70.0 MB/s", "2023-11-14 22:13"}}},
      // Without a rebuildable drive: no model, bus 0, no capacity; without read data 0.0 MB/s. The
      // saved bus (10) stands for the drive's own (USB 1.1); exactly 1,000,000,000 bytes are MB.
      {kSaved,
       {{"", "UNKNOWN", "无介质", "0", "0.0 MB/s", "2020-09-13 12:26"},
        {"USB Stick", "SATA", "1000.0MB", "7200", "20.0 MB/s", "2023-11-14 22:13"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Load(c.source);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(browser.Entries().size(), c.rows.size());
    // The first row is selected after every fill.
    EXPECT_EQ(browser.Selected(), 0);
    EXPECT_TRUE(browser.lvData->topLevelItem(0)->isSelected());
  }
  // Library entries keep their own numbers.
  Load(kLibraries);
  std::vector<uint32_t> indexes;
  for (const ResultEntry& entry : browser.Entries()) indexes.push_back(entry.index);
  EXPECT_EQ(indexes, (std::vector<uint32_t>{0, 2}));
}

TEST_F(BrowserTest, MemoShowsTheSelectedResultsDetails) {
  Load(kSaved);
  SelectRow(1);
  EXPECT_EQ(Memo(), (Lines{"处理器: Intel Core i5-4590", "控制器: Intel 82801 SATA AHCI", "系统数据-",
                           "Debian 12", "Linux 6.1", "", "", "测试备注-", "", ""}));
  EXPECT_EQ(browser.memInfo->textCursor().position(), 0);
  // Without details only the two headings, each followed by an empty text and an empty line.
  SelectRow(0);
  EXPECT_EQ(Memo(), (Lines{"系统数据-", "", "", "测试备注-", "", ""}));
  // No row: an empty memo.
  browser.lvData->clearSelection();
  EXPECT_EQ(browser.Selected(), -1);
  EXPECT_TRUE(browser.memInfo->toPlainText().isEmpty());
}

TEST_F(BrowserTest, LongDetailsAreCutWithinTheirBuffersAtACharacter) {
  // 1023 bytes fit the processor line: one ASCII byte, then double-byte characters, the last split.
  std::string processor = "A";
  while (processor.size() < 1100) processor += "中";
  ASSERT_TRUE(ResultFixture().WithText(kUserProcessorKey, processor).Write("long.vkc"));
  Load(kSaved);
  SelectRow(1);
  ASSERT_EQ(Models()[1], "ATA Disk 500");
  std::string line = Memo().at(0);
  EXPECT_EQ(line, "处理器: " + processor.substr(0, 1023));
}

TEST_F(BrowserTest, OpenSelectedResultAfterSelectCancelAndALostFile) {
  Load(kLibraries);
  SelectRow(1);
  browser.btSelect->click();
  std::unique_ptr<I_VeskCollection> first(browser.OpenSelectedResult());
  std::unique_ptr<I_VeskCollection> second(browser.OpenSelectedResult());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  for (I_VeskCollection* result : {first.get(), second.get()}) {
    char name[32] = {};
    uint32_t length = sizeof name - 1, none = 0;
    ASSERT_EQ(result->Get(kDriveIdKey, &length, name, &none, nullptr), 1);
    EXPECT_STREQ(name, "WDC WD10EZEX");
  }

  browser.btCancelClick();
  EXPECT_EQ(browser.Selected(), -1);
  EXPECT_EQ(browser.OpenSelectedResult(), nullptr);

  // A file gone after loading: its row shows no details and opens nothing.
  Load(kLastRun);
  ASSERT_EQ(unlink("temp.vkr"), 0);
  browser.lvData->clearSelection();
  SelectRow(0);
  EXPECT_TRUE(browser.memInfo->toPlainText().isEmpty());
  EXPECT_EQ(browser.OpenSelectedResult(), nullptr);
}

TEST(ResultEntries, SortKeysCompareAscendingInTurn) {
  auto entry = [](std::string model, int32_t time = 0, uint32_t bus = 0, uint64_t capacity = 0) {
    ResultEntry e;
    e.model = std::move(model);
    e.testTime = time;
    e.bus = bus;
    e.capacity = capacity;
    return e;
  };
  const SortKeys none = {kSortNone, kSortNone, kSortNone, kSortNone, kSortNone};
  const SortKeys byModel = {kSortModel, kSortNone, kSortNone, kSortNone, kSortNone};
  const SortKeys byTime = {kSortTestTime, kSortNone, kSortNone, kSortNone, kSortNone};
  const SortKeys busThenCapacity = {kSortBus, kSortCapacity, kSortNone, kSortNone, kSortNone};
  struct Case {
    ResultEntry a, b;
    SortKeys keys;
    int order;
  } cases[] = {
      {entry("b", 5, 1, 9), entry("a", 1, 0, 1), none, 0},
      {entry("Zeta"), entry("alpha"), byModel, -1},  // upper case before lower
      {entry("中文"), entry("zz"), byModel, 1},      // CP936 after ASCII
      {entry("ab"), entry("abc"), byModel, -1},      // a prefix first
      {entry("same"), entry("same"), byModel, 0},
      {entry("", 0), entry("", 100), byTime, -1},  // no time before any later one
      {entry("", -5), entry("", 0), byTime, -1},   // a negative time before 0
      {entry("", 0, 3, 2), entry("", 0, 3, 1), busThenCapacity, 1},
      {entry("", 0, 2, 2), entry("", 0, 3, 1), busThenCapacity, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.model + " / " + c.b.model);
    EXPECT_EQ(CompareEntries(c.a, c.b, c.keys), c.order);
    EXPECT_EQ(CompareEntries(c.b, c.a, c.keys), -c.order);
  }
  // The boxes' items: none, then the columns in order.
  const SortKey items[] = {kSortNone, kSortModel,       kSortBus,     kSortCapacity,
                           kSortRpm,  kSortAverageRead, kSortTestTime};
  for (int item = 0; item < kSortItemCount; ++item) EXPECT_EQ(SortKeyOfItem(item), items[item]) << item;
}

TEST_F(BrowserTest, SortBoxesReSortOnTheUsersChoiceOnly) {
  ASSERT_TRUE(ResultFixture().Named("Beta").WithTime(-5).Write("beta.vkc"));
  ASSERT_TRUE(ResultFixture().Named("Alpha").WithTime(1600000000).Write("alpha.vkc"));
  Load(kSaved);
  EXPECT_EQ(Models(), (std::vector<std::string>{"", "Alpha", "Beta", "USB Stick"}));

  // Filling a box is not a choice.
  browser.cbSort->setCurrentIndex(6);
  EXPECT_EQ(Models(), (std::vector<std::string>{"", "Alpha", "Beta", "USB Stick"}));
  // By test time: the negative time first; the two results of 1600000000 then by the second key.
  browser.cbSort2->setCurrentIndex(1);
  emit browser.cbSort->activated(6);
  EXPECT_EQ(Models(), (std::vector<std::string>{"Beta", "", "Alpha", "USB Stick"}));
  EXPECT_EQ(browser.Selected(), 0);
  EXPECT_EQ(Memo().at(0), "系统数据-");

  // A source chosen reloads; the sort stays.
  browser.cbSource->setCurrentIndex(kLibraries);
  emit browser.cbSource->activated(kLibraries);
  EXPECT_EQ(Models(), (std::vector<std::string>{"WDC WD10EZEX", "ST1000DM003"}));
}

TEST_F(BrowserTest, EveryShowingReloadsAndKeepsTheUsersChoices) {
  browser.cbSource->setCurrentIndex(kSaved);
  browser.cbSort->setCurrentIndex(0);
  browser.show();
  EXPECT_EQ(browser.lvData->topLevelItemCount(), 2);
  browser.btCancel->click();
  EXPECT_FALSE(browser.isVisible());

  ASSERT_TRUE(ResultFixture().Named("New").Write("new.vkc"));
  browser.show();
  EXPECT_EQ(browser.cbSource->currentIndex(), kSaved);
  EXPECT_EQ(browser.cbSort->currentIndex(), 0);
  EXPECT_EQ(Models(), (std::vector<std::string>{"USB Stick", "New", ""}));  // in name order
  browser.hide();
}

TEST_F(BrowserTest, SelectNeedsARowAndCancelEscapeAndCloseClearTheSelection) {
  enum class Way { kCancelButton, kEscape, kWindowClose };
  for (Way way : {Way::kCancelButton, Way::kEscape, Way::kWindowClose}) {
    SCOPED_TRACE(int(way));
    browser.cbSource->setCurrentIndex(kLastRun);
    browser.show();
    ASSERT_EQ(browser.Selected(), 0);
    if (way == Way::kCancelButton) {
      browser.btCancel->click();
    } else if (way == Way::kEscape) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&browser, &escape);
    } else {
      browser.close();
    }
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(browser.result(), -1);
    EXPECT_EQ(browser.Selected(), -1);
    EXPECT_EQ(browser.OpenSelectedResult(), nullptr);
  }
  // An empty source: select does nothing and the window stays.
  ASSERT_EQ(unlink("temp.vkr"), 0);
  browser.show();
  EXPECT_EQ(browser.lvData->topLevelItemCount(), 0);
  browser.btSelect->click();
  EXPECT_TRUE(browser.isVisible());
  browser.hide();
}

// Overlapping entries list once and cost what the file holds, not the square of it; a table of
// mostly failing slots lists its good entries, and the list grows only with them.
TEST_F(BrowserTest, HostileLibrariesListTheirGoodEntriesOnly) {
  ASSERT_EQ(unlink("LIB.VKL"), 0);
  using testing::Append32;
  using testing::Bytes;
  const Bytes large = ResultFixture().Named("shared").With("PAD", Bytes(64 * 1024, 0x5A)).Image();
  Bytes damaged = ResultFixture().Named("damaged").With("PAD", Bytes(64 * 1024, 0x5A)).Image();
  damaged.back() ^= 1;
  const Bytes small = ResultFixture().Named("small").Image();
  // A library of slots, the images behind the table; slot values are image numbers, or kNowhere.
  constexpr uint32_t kNowhere = 0xFFFFFFFF;
  auto library = [](const std::vector<uint32_t>& table, const std::vector<Bytes>& images) {
    Bytes bytes = {'V', 'E', 'S', 'K', 'L', 'I', 'B', 0x1A};
    Append32(bytes, uint32_t(table.size()));
    std::vector<uint32_t> starts;
    uint32_t offset = uint32_t(12 + 4 * table.size());
    for (const Bytes& image : images)
      starts.push_back(std::exchange(offset, offset + uint32_t(image.size())));
    for (uint32_t slot : table) Append32(bytes, slot == kNowhere ? slot : starts[slot]);
    for (const Bytes& image : images) bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
  };
  std::vector<uint32_t> sparse(1000, kNowhere);
  sparse.front() = 0;
  sparse.back() = 1;
  std::vector<uint32_t> smallThenDamaged(300, 1);
  smallThenDamaged.front() = 0;
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> models;
  } cases[] = {
      {"same.vkl", library(std::vector<uint32_t>(300, 0), {large}), {"shared"}},
      {"same-damaged.vkl", library(smallThenDamaged, {small, damaged}), {"small"}},
      {"sparse.vkl", library(sparse, {small, large}), {"shared", "small"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testing::WriteBytes(c.name, c.bytes));
    const uint64_t before = FileCrcBytesRead();
    Load(kLibraries);
    // The two passes and the first row's details each open the file: every opening reads each
    // image once for its CRC at the most, never once per slot.
    EXPECT_LE(FileCrcBytesRead() - before, 3 * c.bytes.size());
    EXPECT_EQ(Models(), c.models);
    EXPECT_LT(browser.Entries().capacity(), 8u);
    ASSERT_EQ(unlink(c.name), 0);
  }
}

// A FIFO, a link and a folder named like saved results are not listed, and listing never waits on
// one (the alarm ends the test if it did).
TEST_F(BrowserTest, OnlyRegularFilesAreListed) {
  ASSERT_EQ(mkfifo("fifo.vkc", 0600), 0);
  ASSERT_EQ(symlink("details.vkc", "link.vkc"), 0);
  ASSERT_EQ(mkdir("folder.vkc", 0700), 0);
  ASSERT_TRUE(ResultFixture().Named("inside").Write("folder.vkc/inside.vkc"));
  alarm(20);
  Load(kSaved);
  alarm(0);
  EXPECT_EQ(Models(), (std::vector<std::string>{"", "USB Stick"}));
}

TEST_F(BrowserTest, FileSearchMatchesTheMaskInAnyCaseInNameOrder) {
  for (const char* name : {"b.VKC", "A.vkc", "c.Vkc", "d.vkc.old", ".vesk-1-2.tmp"})
    ASSERT_TRUE(ResultFixture().Write(name));
  EXPECT_EQ(FindResultFiles("*.vkc"),
            (std::vector<std::string>{"A.vkc", "b.VKC", "c.Vkc", "details.vkc", "nodrive.vkc"}));
  EXPECT_EQ(FindResultFiles("*.vkl"), (std::vector<std::string>{"LIB.VKL"}));
}

TEST_F(BrowserTest, LayoutOfTheForm) {
  EXPECT_EQ(browser.size(), QSize(613, 566));
  EXPECT_EQ(browser.minimumSize(), browser.maximumSize());
  EXPECT_FALSE(browser.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(browser.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(ToCp936(browser.windowTitle()), "Vesk - 选择测试数据");
  EXPECT_EQ(browser.font().family(), "Tahoma");
  EXPECT_EQ(browser.font().pointSize(), 8);
  struct Control {
    QWidget* widget;
    QPoint place;
    int width;
    const char* text;
  } controls[] = {
      {browser.Label1, {34, 16}, -1, "数据源"},       {browser.cbSource, {76, 12}, 145, nullptr},
      {browser.Label2, {227, 16}, -1, "排序方式"},    {browser.cbSort, {280, 12}, 125, nullptr},
      {browser.Label3, {412, 16}, -1, "其次"},        {browser.cbSort2, {442, 12}, 125, nullptr},
      {browser.lvData, {0, 44}, 613, nullptr},        {browser.memInfo, {0, 364}, 613, nullptr},
      {browser.btSelect, {212, 532}, 75, "选择(&S)"}, {browser.btCancel, {320, 532}, 75, "取消(&C)"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    EXPECT_EQ(c.widget->pos(), c.place);
    if (c.width > 0) {
      EXPECT_EQ(c.widget->width(), c.width);
    }
    if (auto* label = qobject_cast<QLabel*>(c.widget)) {
      EXPECT_EQ(ToCp936(label->text()), c.text);
    } else if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
      EXPECT_EQ(ToCp936(button->text()), c.text);
    }
  }
  EXPECT_EQ(browser.lvData->height(), 321);
  EXPECT_EQ(browser.memInfo->height(), 150);
  EXPECT_EQ(browser.btSelect->height(), 25);

  auto items = [](QComboBox* box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box->count(); ++i) texts.push_back(ToCp936(box->itemText(i)));
    return texts;
  };
  const std::vector<std::string> columns = {"制造商/型号", "接口",         "容量",
                                            "每分钟转数",  "平均读取速度", "测试日期/时间"};
  std::vector<std::string> sortItems = columns;
  sortItems.insert(sortItems.begin(), "------");
  EXPECT_EQ(items(browser.cbSource),
            (std::vector<std::string>{"Vesk 数据库", "您上次的测试结果", "您保存的测试结果"}));
  EXPECT_EQ(items(browser.cbSort), sortItems);
  sortItems[0] = "-------";
  EXPECT_EQ(items(browser.cbSort2), sortItems);
  EXPECT_EQ(browser.cbSource->currentIndex(), 0);
  EXPECT_EQ(browser.cbSort->currentIndex(), 1);
  EXPECT_EQ(browser.cbSort2->currentIndex(), 0);

  const int widths[] = {214, 60, 75, 60, 75, 125};
  QHeaderView* header = browser.lvData->header();
  ASSERT_EQ(browser.lvData->columnCount(), kColumnCount);
  for (int c = 0; c < kColumnCount; ++c) {
    EXPECT_EQ(ToCp936(browser.lvData->headerItem()->text(c)), columns[c]);
    EXPECT_EQ(header->sectionSize(c), widths[c]) << c;
  }
  EXPECT_EQ(header->minimumSectionSize(), 50);
  EXPECT_FALSE(header->sectionsClickable());
  EXPECT_FALSE(browser.lvData->isSortingEnabled());
  EXPECT_FALSE(browser.lvData->rootIsDecorated());
  EXPECT_EQ(browser.lvData->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(browser.lvData->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(browser.memInfo->isReadOnly());
  EXPECT_EQ(browser.memInfo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  // The memo passes the focus on to the list.
  browser.show();
  browser.activateWindow();
  browser.memInfo->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(browser.lvData->hasFocus());
  browser.hide();
}

}  // namespace
}  // namespace vesk

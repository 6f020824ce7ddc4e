/*
 * Drives the chart window's compare button through the modal result browser and checks which
 * results the chart then holds and how it draws them. The fixture writes two saved results into a
 * fresh working directory and points the global browser at its own. Each comparison queues the
 * browser's answer, then clicks the button. The tests cover replacing an earlier comparison,
 * picking the shown file again, starting with no result, and cancelling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/resultkeys.h"
#include "support/resultfixture.h"
#include "support/workdir.h"
#include "views/answerbrowser.h"
#include "views/driveselect.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

using testing::AnswerBrowser;
using testing::kCancelBrowser;
using testing::ResultFixture;
using testing::ZoneBlock;

constexpr int kSaved = 2;
// Colours go by the result's place: red and maroon for the first one's read and write lines, blue
// and navy for the second's. A lone write line of the second result is therefore still navy.
const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kMaroon = qRgb(128, 0, 0),
           kNavy = qRgb(0, 0, 128);

// The chart window with the browser on the saved results "Picked A" (with write data, row 0) and
// "Picked B" (row 1).
class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ResultFixture()
                    .Named("Picked A")
                    .With(kWriteKey, ZoneBlock({{0, 30000000}, {500000000, 25000000}}))
                    .Write("a.vkc"));
    ASSERT_TRUE(ResultFixture().Named("Picked B").Write("b.vkc"));
    browser.cbSource->setCurrentIndex(kSaved);
    VeskSelect = &browser;
  }
  // The browser member is destroyed after TearDown, so the global pointer is cleared while it is
  // still alive.
  void TearDown() override { VeskSelect = nullptr; }

  void Compare(int row) {
    // Queued before the click, because the click stays in the browser's own loop until an answer
    // closes it.
    AnswerBrowser(row);
    chart.btCompare->click();
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const ChartLine& line : chart.ReadLines()) titles.push_back(line.title);
    return titles;
  }

  testing::WorkingDirectory dir;
  TVeskSelect browser;
  TVeskChart chart;
};

TEST_F(CompareTest, ThePickedResultJoinsTheFirstInBlueAndReplacesAnEarlierOne) {
  chart.AddResult(ResultFixture().Open());
  I_VeskCollection* first = chart.Result(0);
  Compare(0);
  EXPECT_FALSE(browser.isVisible());
  ASSERT_EQ(chart.ResultCount(), 2);
  EXPECT_EQ(chart.Result(0), first);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"ATA Disk 500 - 平均", "Picked A - 平均"}));
  EXPECT_EQ(chart.ReadLines()[0].colour, kRed);
  EXPECT_EQ(chart.ReadLines()[1].colour, kBlue);
  ASSERT_EQ(chart.WriteLines().size(), 1u);
  EXPECT_EQ(chart.WriteLines()[0].colour, kNavy);
  EXPECT_EQ(chart.readChart->chart()->series().size(), 3);

  // The next comparison takes the compared one's place, also behind more held results.
  chart.AddResult(ResultFixture().Named("third").Open());
  // Three results are held here: the pick replaces the second and the third is dropped, which
  // leaves two.
  Compare(1);
  ASSERT_EQ(chart.ResultCount(), 2);
  EXPECT_EQ(chart.Result(0), first);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"ATA Disk 500 - 平均", "Picked B - 平均"}));
  // Picked B has no write data, so the empty list shows that Picked A's write line went with it.
  EXPECT_TRUE(chart.WriteLines().empty());

  // A cancelled browser keeps what is shown.
  I_VeskCollection* compared = chart.Result(1);
  Compare(kCancelBrowser);
  ASSERT_EQ(chart.ResultCount(), 2);
  EXPECT_EQ(chart.Result(0), first);
  EXPECT_EQ(chart.Result(1), compared);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"ATA Disk 500 - 平均", "Picked B - 平均"}));
}

TEST_F(CompareTest, TheShownResultPickedAgainIsDrawnTwice) {
  chart.AddResult(OpenCollection("a.vkc").release());
  Compare(0);
  ASSERT_EQ(chart.ResultCount(), 2);
  // The pick opens the file anew, so one file gives two separate collections.
  EXPECT_NE(chart.Result(0), chart.Result(1));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Picked A - 平均", "Picked A - 平均"}));
  EXPECT_EQ(chart.ReadLines()[0].points, chart.ReadLines()[1].points);
  ASSERT_EQ(chart.WriteLines().size(), 2u);
  EXPECT_EQ(chart.WriteLines()[0].colour, kMaroon);
  EXPECT_EQ(chart.WriteLines()[1].colour, kNavy);
}

TEST_F(CompareTest, WithNoResultHeldThePickedOneIsTheFirst) {
  Compare(1);
  ASSERT_EQ(chart.ResultCount(), 1);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Picked B - 平均"}));
  EXPECT_EQ(chart.ReadLines()[0].colour, kRed);
  Compare(kCancelBrowser);
  EXPECT_EQ(chart.ResultCount(), 1);
}

}  // namespace
}  // namespace vesk

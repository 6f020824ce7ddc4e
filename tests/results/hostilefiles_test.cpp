#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <csignal>

#include <memory>
#include <string>
#include <vector>

#include "results/collection.h"
#include "results/filecrc.h"
#include "results/readback.h"
#include "results/tempfolder.h"

namespace vesk {
namespace {

using testing::Append32;
using testing::Bytes;
using testing::Collection;
using testing::Image;
using testing::Record;
using testing::TempFolder;
using testing::TextOf;

// Where each image starts behind an offset table of slotCount slots, the images back to back.
std::vector<uint32_t> ImageStarts(size_t slotCount, const std::vector<Bytes>& images) {
  std::vector<uint32_t> starts;
  uint32_t offset = uint32_t(12 + 4 * slotCount);
  for (const Bytes& image : images) {
    starts.push_back(offset);
    offset += uint32_t(image.size());
  }
  return starts;
}

// A library whose offset table holds slots as given, followed by the images.
Bytes LibraryWithSlots(const std::vector<uint32_t>& slots, const std::vector<Bytes>& images) {
  Bytes bytes = {'V', 'E', 'S', 'K', 'L', 'I', 'B', 0x1A};
  Append32(bytes, uint32_t(slots.size()));
  for (uint32_t slot : slots) Append32(bytes, slot);
  for (const Bytes& image : images) bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

Bytes NamedImage(const std::string& name, size_t padding = 0) {
  return Image({Record("DRIVEID", name.c_str()), Record("PAD", nullptr, Bytes(padding, 0x5A))});
}

// The slots that select, in the order the result browser selects them, and the bytes their CRC
// checks read.
struct Listing {
  std::vector<uint32_t> selected;
  uint64_t crcBytes;
};

Listing SelectEverySlot(const std::string& path) {
  uint64_t before = FileCrcBytesRead();
  Collection library(OpenCollection(path.c_str()));
  Listing listing{{}, 0};
  if (library)
    for (uint32_t i = 0; i < library->Count(); ++i)
      if (library->Select(i)) listing.selected.push_back(i);
  listing.crcBytes = FileCrcBytesRead() - before;
  return listing;
}

TEST(HostileLibrary, OverlappingEntriesAreRefusedBeforeTheirCrcIsRead) {
  TempFolder folder;
  const Bytes good = NamedImage("good", 64 * 1024);
  Bytes bad = NamedImage("bad", 64 * 1024);
  bad.back() ^= 1;
  const Bytes small = NamedImage("small");
  // An image lying inside another one's records: valid in itself, but its bytes are the other's.
  const Bytes inner = NamedImage("inner");
  const Bytes outer = Image({Record("DRIVEID", "outer"), Record("HIDDEN", nullptr, inner)});
  const uint32_t innerAt = uint32_t(outer.size() - inner.size());

  const uint32_t oneGood = ImageStarts(500, {good})[0];
  const std::vector<uint32_t> smallBad = ImageStarts(500, {small, bad});
  std::vector<uint32_t> smallThenBad(500, smallBad[1]);
  smallThenBad[0] = smallBad[0];
  const uint32_t outerAlone = ImageStarts(2, {outer})[0];
  const std::vector<uint32_t> smallOuter = ImageStarts(3, {small, outer});
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<uint32_t> selected;
    uint64_t crcBytes;  // each checked image read once, from its length field on
  } cases[] = {
      // 500 slots on one large entry: it lists once.
      {"same-good.vkl", LibraryWithSlots(std::vector<uint32_t>(500, oneGood), {good}), {0}, good.size() - 12},
      // 499 slots on one damaged entry: its CRC is read once, not per slot.
      {"same-bad.vkl", LibraryWithSlots(smallThenBad, {small, bad}), {0}, small.size() + bad.size() - 24},
      // The outer image first, then the inner one: the inner is refused unread.
      {"outer-first.vkl",
       LibraryWithSlots({outerAlone, outerAlone + innerAt}, {outer}),
       {0},
       outer.size() - 12},
      // The inner image first: now the outer one is refused unread.
      {"inner-first.vkl",
       LibraryWithSlots({smallOuter[0], smallOuter[1] + innerAt, smallOuter[1]}, {small, outer}),
       {0, 1},
       small.size() + inner.size() - 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listing listing = SelectEverySlot(folder.Write(c.name, c.bytes));
    EXPECT_EQ(listing.selected, c.selected);
    EXPECT_EQ(listing.crcBytes, c.crcBytes);
  }
}

TEST(HostileLibrary, ASlotSelectsAgainAndAnEntryInsideTheOffsetTableIsRefused) {
  TempFolder folder;
  // Slots 2 to 5 read as the header of an empty image (magic, the CRC of its length field, length
  // 16), which slot 1 names: its CRC matches, but its bytes are the table's.
  const Bytes real = NamedImage("real");
  Bytes library =
      LibraryWithSlots({ImageStarts(6, {real})[0], 12 + 4 * 2, 0x4B534556, 0x1A, 0x715D8883, 16}, {real});
  Collection opened(OpenCollection(folder.Write("table.vkl", library).c_str()));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Count(), 6u);
  EXPECT_EQ(opened->Select(1), 0);
  EXPECT_EQ(TextOf(*opened, "DRIVEID"), "<none>");
  uint64_t before = FileCrcBytesRead();
  EXPECT_EQ(opened->Select(0), 1);
  EXPECT_EQ(FileCrcBytesRead(), before);  // checked when the library opened
  EXPECT_EQ(TextOf(*opened, "DRIVEID"), "real");
}

// A FIFO, a link to a valid result, a folder and (as root) a character device named like results:
// none opens, and none blocks (the alarm ends the test if one did).
TEST(NonRegularResultFiles, AreRefusedWithoutBlocking) {
  TempFolder folder;
  Bytes result = Image({Record("DRIVEID", "real")});
  folder.Write("real.vkc", result);
  folder.Write("real.vkl", testing::Library({result}));
  struct Case {
    std::string name;
    bool made;
  };
  std::vector<Case> cases;
  for (const char* name : {"fifo.vkc", "fifo.vkl", "fifo.vkr"})
    cases.push_back({name, mkfifo(folder.File(name).c_str(), 0600) == 0});
  for (const char* name : {"link.vkc", "link.vkl"})
    cases.push_back({name, symlink(folder.File(std::string("real") + (name + 4)).c_str(),
                                   folder.File(name).c_str()) == 0});
  cases.push_back({"folder.vkc", mkdir(folder.File("folder.vkc").c_str(), 0700) == 0});
  cases.push_back({"folder.vkl", mkdir(folder.File("folder.vkl").c_str(), 0700) == 0});
  // The null device (1, 3): reading it is harmless, and a reader that takes it reads nothing.
  if (geteuid() == 0)
    cases.push_back({"null.vkl", mknod(folder.File("null.vkl").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0});

  alarm(20);
  for (const Case& c : cases) {
    ASSERT_TRUE(c.made) << c.name;
    Collection opened(OpenCollection(folder.File(c.name).c_str()));
    EXPECT_FALSE(opened) << c.name;
  }
  alarm(0);
  EXPECT_TRUE(Collection(OpenCollection(folder.File("real.vkc").c_str())));
  EXPECT_TRUE(Collection(OpenCollection(folder.File("real.vkl").c_str())));
}

}  // namespace
}  // namespace vesk

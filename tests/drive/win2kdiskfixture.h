/*
 * Gives the disk tests a Win2kDisk that works on a fake platform, with a counted clock, a recorded
 * event log and a run log in a temporary folder. A test sets up platform_, calls Open, drives the
 * disk and then compares the platform's calls, the events and the log lines. The clock and the run
 * log are process-wide, so the fixture installs them on construction and takes them down again on
 * destruction.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive/eventlog.h"
#include "drive/runlog.h"
#include "drive/win2kdisk.h"
#include "drive/win2kdisk_impl.h"
#include "faketree.h"
#include "platform/clock.h"
#include "support/fakedriveplatform.h"
#include "support/filebytes.h"

namespace vesk::testing {

struct Event {
  uint8_t device, type;
  uint16_t count;
  uint64_t sector;
  uint64_t start, end;
  int failed;
};

// Keeps each I/O event in the order of arrival and answers 1, so the disk sees a log that accepts
// everything; notes and file writes are accepted without being kept.
class RecordingEventLog final : public I_VeskEventLog {
 public:
  int AddIoEvent(uint8_t device, uint8_t type, uint16_t count, uint64_t sector, uint64_t start, uint64_t end,
                 int failed) override {
    events.push_back({device, type, count, sector, start, end, failed});
    return 1;
  }
  int AddNote(const char*) override { return 1; }
  int WriteToFile(const char*, int, const char*, uint32_t) override { return 1; }
  std::vector<Event> events;
};

// Every reading of the counter moves it by 10, and is counted.
class CountingClock final : public Clock {
 public:
  CountingClock() { SetClock(this); }
  ~CountingClock() override { SetClock(nullptr); }
  // The first reading is 10 and the second 20, so an event's start and end show which readings
  // they came from.
  uint64_t Counter() override { return ++reads * 10; }
  uint64_t Frequency() override { return 1000000000u; }
  uint32_t TickMs() override { return 0; }
  // Returns at once, so waits made through the clock cost a test no time.
  void SleepMs(uint32_t) override {}
  uint64_t reads = 0;
};

class Win2kDiskTest : public ::testing::Test {
 protected:
  Win2kDiskTest() { OpenLog(tree_.Path("disk.log").c_str()); }
  // The destructor's body runs before the members are destroyed, so the log is closed before tree_
  // removes its folder.
  ~Win2kDiskTest() override { CloseLog(); }

  // Opens drive number of the fake catalogue as the system's drive classes do.
  std::unique_ptr<Win2kDisk> Open(uint32_t number = 0, bool withLog = true, uint32_t buffer = 65536) {
    // Ownership moves from the interface pointer to the concrete type, which gives tests access to
    // members beyond the interface. The disk is handed the address of events_, so it must be gone
    // before the fixture is.
    return std::unique_ptr<Win2kDisk>(
        static_cast<Win2kDisk*>(NewWin2kDisk(number, withLog ? &events_ : nullptr, buffer).release()));
  }

  // The run log's lines so far (CP936, without their CR LF).
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::string text = FileBytes(tree_.Path("disk.log"));
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      // A last line without CR LF is still returned; at then passes the end of the text and the
      // loop stops.
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  // Returns the lines added since the previous call and moves the mark, so a call whose result is
  // dropped skips the lines of the setup.
  std::vector<std::string> NewLines() {
    std::vector<std::string> lines = Lines();
    std::vector<std::string> fresh(lines.begin() + long(std::min(seen_, lines.size())), lines.end());
    seen_ = lines.size();
    return fresh;
  }

  std::vector<uint64_t> ReadOffsets() const {
    std::vector<uint64_t> offsets;
    for (const FakeCall& call : platform_.Calls())
      if (call.kind == FakeCall::kRead) offsets.push_back(call.offset);
    return offsets;
  }

  FakeTree tree_;
  FakeDrivePlatform platform_;
  CountingClock clock_;
  RecordingEventLog events_;
  size_t seen_ = 0;
};

}  // namespace vesk::testing

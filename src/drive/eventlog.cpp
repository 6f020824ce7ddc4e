/*
 * Keeps timed transfers and notes as fixed-size entries in one block allocated up front, and
 * formats them as comma-separated rows only when the log is written. The add calls fill the next
 * free entry and answer 0 once the capacity is reached. Writing ends with an emptied log and a new
 * base counter value, so the same object can record again. Nothing here takes a lock, so calls on
 * one log must not overlap.
 */
#include "drive/eventlog.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drive/runlog.h"
#include "platform/clocale.h"
#include "platform/clock.h"
#include "platform/lockedmemory.h"
#include "platform/textfile.h"

namespace vesk {
namespace {

// Marks a failed transfer in the top bit of the device byte, so device numbers must stay below
// 128: a failure on device 2 is stored as 130.
constexpr uint8_t kFailedBit = 0x80;
// The frequency of the timer the counter falls back to when the counter reports none.
constexpr uint64_t kFallbackFrequency = 1193181;
// Rows are collected and written in blocks of about this size.
constexpr std::size_t kWriteBlockBytes = 64 * 1024;

struct EventLogEntry {
  uint16_t count;
  uint8_t type;
  uint8_t device;
  // Set by AddNote alone: an I/O event recorded with the note type carries a sector, not a text.
  bool ownsNote;
  // ownsNote decides which member is valid; reading note from an I/O entry would take a sector
  // number for a pointer.
  union {
    uint64_t sector;
    char* note;  // ownsNote: a copy owned by the log, null when the copy failed
  };
  uint64_t start;
  uint64_t end;
};

const char* EventName(uint8_t type) {
  switch (type) {
    case kEventRead:
      return "读取";
    case kEventWrite:
      return "写入";
    case kEventFlush:
      return "清空";
    default:
      return "未知";
  }
}

// printf-style append to a row buffer.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The measuring pass uses up arguments, so the pass that writes needs its own copy.
  va_copy(again, arguments);
  int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (length > 0) {
    std::size_t at = out.size();
    // One byte more than the text, because vsnprintf also writes a terminating zero; the second
    // resize cuts it off again.
    out.resize(at + std::size_t(length) + 1);
    std::vsnprintf(out.data() + at, std::size_t(length) + 1, format, again);
    out.resize(at + std::size_t(length));
  }
  va_end(again);
}

class MemoryEventLog final : public I_VeskEventLog {
 public:
  explicit MemoryEventLog(uint32_t capacity) {
    if (!memory_.Allocate(std::size_t(capacity) * sizeof(EventLogEntry))) {
      // capacity_ stays 0 here, so both add calls refuse and entries_ is not touched.
      LogPrint("** 错误分配事件日志 %u", unsigned(memory_.error()));
    } else {
      if (!memory_.Locked()) LogPrint("** 错误锁定事件日志 %u", unsigned(memory_.error()));
      entries_ = static_cast<EventLogEntry*>(memory_.data());
      capacity_ = capacity;
    }
    base_ = TheClock().Counter();
  }

  ~MemoryEventLog() override { FreeNotes(); }

  int AddIoEvent(uint8_t device, uint8_t type, uint16_t count, uint64_t sector, uint64_t start, uint64_t end,
                 int failed) override {
    if (count_ >= capacity_) return 0;
    EventLogEntry& entry = entries_[count_++];
    entry.count = count;
    entry.type = type;
    entry.device = failed ? uint8_t(device | kFailedBit) : device;
    entry.ownsNote = false;
    entry.sector = sector;
    entry.start = start;
    entry.end = end;
    return 1;
  }

  int AddNote(const char* text) override {
    if (count_ >= capacity_) return 0;
    EventLogEntry& entry = entries_[count_++];
    entry.count = 0;
    entry.type = kEventNote;
    entry.device = 0;
    entry.ownsNote = true;
    // The caller may reuse its buffer at once, at the price of an allocation that AddIoEvent
    // avoids.
    entry.note = strdup(text ? text : "");
    entry.start = 0;
    entry.end = 0;
    return 1;
  }

  int WriteToFile(const char* path, int append, const char* header, uint32_t bytesPerSector) override {
    if (path) {
      TextFile file;
      // The first failure is reported; the log is emptied all the same.
      if (!file.Open(path, append ? TextFile::Mode::kAppend : TextFile::Mode::kTruncate) ||
          !Write(file, header, bytesPerSector) || !file.Close())
        LogFileError(path, file.error());
    }
    // Has to come before count_ is reset, because the notes are found through count_. With a null
    // path the entries are simply discarded.
    FreeNotes();
    count_ = 0;
    base_ = TheClock().Counter();
    return 1;
  }

 private:
  // False at the first failed write.
  bool Write(TextFile& file, const char* header, uint32_t bytesPerSector) {
    CNumericScope numbers;
    std::string out;
    if (header) Append(out, "%s\n", header);
    if (count_ == capacity_) out += "** 日志已被截断!\n";
    uint64_t frequency = TheClock().Frequency();
    if (frequency == 0) {
      out += "** 查询性能频率错误\n";
      frequency = kFallbackFrequency;
    }
    Append(out, "这部计算机的性能频率是 %" PRIu64 "\n", frequency);
    out += "事件,设备,成功,开始(秒),持续时间(毫秒),扇区,计数,字节/秒\n";
    for (uint32_t i = 0; i < count_; ++i) {
      const EventLogEntry& entry = entries_[i];
      if (entry.type == kEventNote) {
        // Seven empty fields put the text in the eighth column.
        Append(out, ",,,,,,,%s\n", entry.ownsNote && entry.note ? entry.note : "");
      } else {
        // Times count from base_, so start must not lie before it: the subtraction is unsigned and
        // would wrap.
        float seconds = float((long double)(entry.start - base_) / frequency);
        float milliseconds = float((long double)(entry.end - entry.start) * 1000 / frequency);
        // Keeps the rate below from dividing by zero when start and end are the same counter
        // value.
        if (milliseconds == 0) milliseconds = 0.000001f;
        const char* name = EventName(entry.type);
        if (entry.device & kFailedBit) {
          Append(out, "%s,%u,否,%.3f,%.3f,%" PRIu64 ",%u,0\n", name, unsigned(entry.device), seconds,
                 milliseconds, entry.sector, unsigned(entry.count));
        } else {
          uint32_t bytes = uint32_t(entry.count) * bytesPerSector;
          // For example, 128 sectors of 512 bytes are 65536 bytes; in 0.5 ms that gives 131072000
          // bytes per second.
          double rate = double((long double)bytes * 1000 / milliseconds);
          Append(out, "%s,%u,是,%.3f,%.3f,%" PRIu64 ",%u,%.0f\n", name, unsigned(entry.device), seconds,
                 milliseconds, entry.sector, unsigned(entry.count), rate);
        }
      }
      if (out.size() >= kWriteBlockBytes) {
        if (!file.Write(out)) return false;
        out.clear();
      }
    }
    return file.Write(out);
  }

  // Stops at count_, since entries beyond it hold no current data.
  void FreeNotes() {
    for (uint32_t i = 0; i < count_; ++i) {
      if (entries_[i].ownsNote) {
        free(entries_[i].note);
        entries_[i].note = nullptr;
      }
    }
  }

  LockedMemory memory_;
  EventLogEntry* entries_ = nullptr;
  uint32_t capacity_ = 0;
  uint64_t base_ = 0;
  uint32_t count_ = 0;
};

}  // namespace

std::unique_ptr<I_VeskEventLog> NewMemoryEventLog(uint32_t capacity) {
  return std::make_unique<MemoryEventLog>(capacity);
}

}  // namespace vesk

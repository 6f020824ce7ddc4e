/*
 * Emulates block drives in memory: the calls on drives and handles take lock_, find their disk by
 * catalogue name or by handle, and answer from its scripted fields with errno values, 0 meaning
 * success. An open turns a catalogue entry into a handle, which Read, Write, Geometry and
 * FlushCache need and Close ends. Device events run apart from this, through a shared block with
 * its own lock and condition, so a thread waiting in a watch holds up no transfer. Where both
 * locks are needed, lock_ is taken first.
 */
#include "fakedriveplatform.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vesk::testing {
namespace {

// Bounds the memory that content can grow to through writes, whatever size the disk claims.
constexpr uint64_t kKeptBytes = 256ull << 20;

}  // namespace

// A watch's events: those sent to the platform after the watch was made.
class FakeDrivePlatform::Watch final : public DeviceEvents {
 public:
  // Starting from the current count makes earlier events invisible to this watch.
  explicit Watch(std::shared_ptr<Events> events) : events_(std::move(events)) {
    std::lock_guard<std::mutex> guard(events_->lock);
    seen_ = events_->sent;
    ++events_->watches;
  }
  ~Watch() override {
    std::lock_guard<std::mutex> guard(events_->lock);
    --events_->watches;
  }

  // An event sent between two waits is not lost: the predicate is tested before sleeping, so the
  // call returns at once. Stopping wins over a pending event and is permanent, as nothing resets
  // stopped_.
  DeviceWake Wait(int timeoutMs) override {
    std::unique_lock<std::mutex> guard(events_->lock);
    events_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return stopped_ || events_->sent != seen_; });
    if (stopped_) return DeviceWake::kStopped;
    if (events_->sent == seen_) return DeviceWake::kTimeout;
    // Catching up with the counter merges a burst into one answer: with seen_ at 2 and sent at 5,
    // this call gives kEvent and the next one waits.
    seen_ = events_->sent;
    return DeviceWake::kEvent;
  }
  void Stop() override {
    std::lock_guard<std::mutex> guard(events_->lock);
    stopped_ = true;
    // The condition is shared by all watches, so waking just one thread could pick another watch's
    // and leave this one asleep.
    events_->changed.notify_all();
  }

 private:
  std::shared_ptr<Events> events_;
  uint64_t seen_ = 0;     // under the events' lock
  bool stopped_ = false;  // under the events' lock
};

// replaced_ is declared after the lock, the disks and the handles, so those already exist when
// this platform is installed.
FakeDrivePlatform::FakeDrivePlatform() : replaced_(SetDrivePlatform(this)) {}

// Nested platforms must end in reverse order of creation, or a pointer to a destroyed one would be
// put back.
FakeDrivePlatform::~FakeDrivePlatform() {
  SetDrivePlatform(replaced_);
}

FakeDisk& FakeDrivePlatform::AddDisk(FakeDisk disk, uint64_t deviceNumber, uint64_t diskseq) {
  std::lock_guard<std::mutex> guard(lock_);
  size_t n = disks_.size();
  Slot slot{std::move(disk), {}};
  // Uses the position before the append: the third disk has n = 2 and becomes "sdc", with device
  // number 8:32 and diskseq 3. Zero arguments count as unset, so neither number can be scripted as
  // 0.
  if (slot.disk.name.empty()) slot.disk.name = std::string("sd") + char('a' + n % 26);
  slot.entry.name = slot.disk.name;
  slot.entry.devicePath = "/dev/" + slot.disk.name;
  slot.entry.deviceNumber = deviceNumber ? deviceNumber : makedev(8, 16 * n);
  slot.entry.diskseq = diskseq ? diskseq : n + 1;
  // Appending to a deque leaves references to its elements valid, which earlier callers of AddDisk
  // rely on.
  disks_.push_back(std::move(slot));
  return disks_.back().disk;
}

std::vector<FakeCall> FakeDrivePlatform::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

void FakeDrivePlatform::ClearCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.clear();
}

size_t FakeDrivePlatform::OpenHandles() const {
  std::lock_guard<std::mutex> guard(lock_);
  return handles_.size();
}

// The number must be that of a disk already added; the index is not checked.
void FakeDrivePlatform::SetUse(size_t number, DriveUse use, const std::string& user) {
  std::lock_guard<std::mutex> guard(lock_);
  disks_[number].disk.use = use;
  disks_[number].disk.user = user;
}

void FakeDrivePlatform::SendDeviceEvent() {
  std::lock_guard<std::mutex> guard(events_->lock);
  ++events_->sent;
  events_->changed.notify_all();
}

void FakeDrivePlatform::RefuseWatches(bool refuse) {
  std::lock_guard<std::mutex> guard(lock_);
  refuseWatches_ = refuse;
}

size_t FakeDrivePlatform::OpenWatches() const {
  std::lock_guard<std::mutex> guard(events_->lock);
  return events_->watches;
}

size_t FakeDrivePlatform::CountCalls(FakeCall::Kind kind) const {
  std::lock_guard<std::mutex> guard(lock_);
  return size_t(
      std::count_if(calls_.begin(), calls_.end(), [&](const FakeCall& call) { return call.kind == kind; }));
}

// Compares the name copied into the entry by AddDisk, so renaming a disk later does not affect the
// lookup. Device number and diskseq play no part. The caller holds lock_.
FakeDrivePlatform::Slot* FakeDrivePlatform::Find(const CatalogueEntry& drive) {
  for (Slot& slot : disks_) {
    if (slot.entry.name == drive.name) return &slot;
  }
  return nullptr;
}

std::vector<CatalogueEntry> FakeDrivePlatform::Catalogue() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<CatalogueEntry> entries;
  for (const Slot& slot : disks_) entries.push_back(slot.entry);
  return entries;
}

void FakeDrivePlatform::Spend(uint64_t ticks) {
  if (clock_) clock_->Advance(ticks);
}

// Expects lock_ to be held already, as the mutex is not recursive. The attempt is logged before
// anything can fail, so refused opens are counted too, and *handle is written only on success.
int FakeDrivePlatform::Opened(const CatalogueEntry& drive, bool writable, int* handle) {
  calls_.push_back({writable ? FakeCall::kOpenForWriting : FakeCall::kOpenForReading, drive.name});
  Slot* slot = Find(drive);
  if (!slot) return ENOENT;
  // Charged before the error is looked at, so a failing open for writing takes its time as well.
  if (writable) Spend(slot->disk.openForWritingTicks);
  int error = writable ? slot->disk.openForWritingError : slot->disk.openError;
  if (error) return error;
  *handle = nextHandle_++;
  // A deque's elements are not contiguous: the index is found, not subtracted.
  size_t index = 0;
  while (&disks_[index] != slot) ++index;
  // The number comes from a counter that only rises, so a closed handle is not reused and later
  // calls on it get EBADF.
  handles_[*handle] = {index, writable};
  return 0;
}

int FakeDrivePlatform::OpenForReading(const CatalogueEntry& drive, int* handle) {
  std::lock_guard<std::mutex> guard(lock_);
  return Opened(drive, false, handle);
}

int FakeDrivePlatform::OpenForWriting(const CatalogueEntry& drive, int* handle) {
  std::lock_guard<std::mutex> guard(lock_);
  return Opened(drive, true, handle);
}

void FakeDrivePlatform::Close(int handle) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = handles_.find(handle);
  // Logged before the erase, because the name is reached through the handle; an unknown handle is
  // logged with an empty name.
  calls_.push_back({FakeCall::kClose, it == handles_.end() ? "" : disks_[it->second.disk].entry.name});
  if (it != handles_.end()) handles_.erase(it);
}

// A call on an unknown handle leaves no record; one that fails later does, and an injected error
// comes before the range check.
int FakeDrivePlatform::Read(int handle, void* buffer, size_t bytes, uint64_t offset) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return EBADF;
  FakeDisk& disk = disks_[it->second.disk].disk;
  calls_.push_back({FakeCall::kRead, disk.name, offset, bytes});
  if (disk.readError) return disk.readError;
  // At or past the end a read transfers less than asked: a failure.
  if (offset + bytes > disk.sizeBytes) return EIO;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  std::memset(out, 0, bytes);
  // The test keeps the unsigned subtraction below from wrapping. With 700 bytes of content, a read
  // of 512 at offset 512 copies 188 and leaves 324 zeros.
  if (offset < disk.content.size()) {
    size_t n = std::min<uint64_t>(bytes, disk.content.size() - offset);
    std::memcpy(out, disk.content.data() + offset, n);
  }
  return 0;
}

int FakeDrivePlatform::Write(int handle, const void* buffer, size_t bytes, uint64_t offset) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return EBADF;
  FakeDisk& disk = disks_[it->second.disk].disk;
  calls_.push_back({FakeCall::kWrite, disk.name, offset, bytes});
  // Time passes even for a write that is then refused.
  Spend(disk.writeTicks);
  if (!it->second.writable) return EBADF;
  if (disk.writeError) return disk.writeError;
  if (offset + bytes > disk.sizeBytes) return EIO;
  // A write that ends beyond the limit succeeds but stores nothing, not even its part below the
  // limit. Growing content fills any gap with zeros: 512 bytes written at 1024 to an empty disk
  // make it 1536 long.
  if (offset + bytes <= kKeptBytes) {
    if (disk.content.size() < offset + bytes) disk.content.resize(offset + bytes);
    std::memcpy(disk.content.data() + offset, buffer, bytes);
  }
  return 0;
}

int FakeDrivePlatform::Geometry(int handle, BlockGeometry* geometry) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return EBADF;
  FakeDisk& disk = disks_[it->second.disk].disk;
  calls_.push_back({FakeCall::kGeometry, disk.name});
  if (disk.geometryError) return disk.geometryError;
  // A size of 0 plays a drive without medium: it can be opened, but its geometry is refused and
  // the output left untouched.
  if (disk.sizeBytes == 0) return ENOMEDIUM;
  geometry->logicalSectorSize = disk.sectorSize;
  geometry->sizeBytes = disk.sizeBytes;
  return 0;
}

// The log takes its name from drive, while the result comes from the disk behind the handle.
int FakeDrivePlatform::FlushCache(int handle, const CatalogueEntry& drive) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back({FakeCall::kFlush, drive.name});
  auto it = handles_.find(handle);
  if (it == handles_.end()) return EBADF;
  return disks_[it->second.disk].disk.flushError;
}

bool FakeDrivePlatform::Removable(const CatalogueEntry& drive) {
  std::lock_guard<std::mutex> guard(lock_);
  Slot* slot = Find(drive);
  return slot && slot->disk.removable;
}

std::vector<KernelPartition> FakeDrivePlatform::Partitions(const CatalogueEntry& drive) {
  std::lock_guard<std::mutex> guard(lock_);
  Slot* slot = Find(drive);
  return slot ? slot->disk.partitions : std::vector<KernelPartition>{};
}

// Gives the scripted use unfiltered, kBusy included, unlike ListedUse.
DriveUse FakeDrivePlatform::InUse(const CatalogueEntry& drive) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back({FakeCall::kInUse, drive.name});
  Slot* slot = Find(drive);
  return slot ? slot->disk.use : DriveUse::kNone;
}

DriveUse FakeDrivePlatform::ListedUse(const CatalogueEntry& drive, std::string* user) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back({FakeCall::kListedUse, drive.name});
  Slot* slot = Find(drive);
  // A refused exclusive open is the one use that the kernel does not list.
  if (!slot || slot->disk.use == DriveUse::kNone || slot->disk.use == DriveUse::kBusy) return DriveUse::kNone;
  // Written only when a use is reported; on kNone the caller's string keeps its old value.
  if (user) *user = slot->disk.user.empty() ? slot->entry.devicePath : slot->disk.user;
  return slot->disk.use;
}

std::unique_ptr<DeviceEvents> FakeDrivePlatform::WatchDevices() {
  std::lock_guard<std::mutex> guard(lock_);
  if (refuseWatches_) return nullptr;
  // The watch's constructor takes the events' lock while lock_ is held, so code holding the
  // events' lock must not take lock_.
  return std::make_unique<Watch>(events_);
}

int FakeDrivePlatform::Signature(const CatalogueEntry& drive, DiskSignature* signature) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back({FakeCall::kSignature, drive.name});
  Slot* slot = Find(drive);
  if (!slot) return ENOENT;
  if (slot->disk.signatureError) return slot->disk.signatureError;
  *signature = slot->disk.signature;
  return 0;
}

}  // namespace vesk::testing

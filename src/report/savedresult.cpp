/*
 * Writes a saved result as a new collection: first a copy of the records of the source's current
 * result, then the user's details and the processor figures. WriteSavedResult drives these steps
 * and closes the file last; a step that fails before that discards it. MeasureProcessor is a
 * separate call that blocks while it measures, and its figures are handed in by the caller.
 */
#include "report/savedresult.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/codec.h"
#include "results/resultkeys.h"
#include "results/storednumber.h"

namespace vesk {

namespace {

const char* const kControllerHint = "在此输入";
// A memo's text is stored within this buffer, its terminating zero included.
constexpr size_t kMemoTextBytes = 200000;

bool PutText(I_VeskCollection* file, const char* key, const std::string& text) {
  // An empty text stores no record and still counts as success.
  return text.empty() || file->Put(key, text.c_str(), 0, nullptr);
}

// The memo's whole text, cut at a character to fit its buffer, under key when it is not empty.
bool PutMemoText(const std::string& memoText, const char* key, I_VeskCollection* file) {
  // At most 199,999 bytes stay, which leaves one for the zero; a character that would cross that
  // limit is dropped whole.
  return PutText(file, key, memoText.substr(0, Cp936PrefixLength(memoText, kMemoTextBytes - 1)));
}

// One record copied under its key: both parts read into zeroed buffers one byte longer than they are.
bool CopyRecord(I_VeskCollection* source, I_VeskCollection* file, const char* key) {
  uint32_t textLength = 0;
  uint32_t binaryLength = 0;
  // Without buffers this call asks only for the two lengths.
  if (!source->Get(key, &textLength, nullptr, &binaryLength, nullptr)) return false;
  std::vector<char> text(size_t(textLength) + 1, 0);
  std::vector<uint8_t> binary(size_t(binaryLength) + 1, 0);
  // A record with both parts empty needs no second read but is still put, so its key is kept.
  if ((textLength > 0 || binaryLength > 0) &&
      !source->Get(key, &textLength, text.data(), &binaryLength, binary.data()))
    return false;
  return file->Put(key, textLength > 0 ? text.data() : nullptr, binaryLength,
                   binaryLength > 0 ? binary.data() : nullptr) != 0;
}

bool CopyResult(I_VeskCollection* source, I_VeskCollection* file) {
  char key[kKeyBufferSize] = {};
  for (int found = source->FirstKey(key); found; found = source->NextKey(key))
    if (!CopyRecord(source, file, key)) return false;
  return true;
}

bool PutUserRecords(I_VeskCollection* file, const UserDetails& details, const ProcessorFigures& figures) {
  // The chain stops at the first record refused. A bus of 0 is not stored, and the result browser
  // then takes the drive's own.
  return (details.bus == 0 || PutStoredNumber(file, kUserBusKey, details.bus)) &&
         PutText(file, kUserProcessorKey, details.processor) &&
         (IsControllerHint(details.controller) || PutText(file, kUserControllerKey, details.controller)) &&
         PutMemoText(details.system, kUserSystemKey, file) &&
         PutMemoText(details.notes, kUserNotesKey, file) &&
         file->Put(kCpuIdKey, nullptr, sizeof figures.cpuId, figures.cpuId) &&
         PutStoredNumber(file, kCpuFrequencyKey, uint32_t(figures.mhz));
}

}  // namespace

ProcessorFigures MeasureProcessor() {
  ProcessorFigures figures;
  ReadCpuId(figures.cpuId);
  figures.mhz = MeasureCpuMHz();
  return figures;
}

bool IsControllerHint(const std::string& controller) {
  // The hint counts wherever it stands, so a longer text that contains it is not stored either.
  return controller.find(kControllerHint) != std::string::npos;
}

bool WriteSavedResult(I_VeskCollection* source, const std::string& path, const UserDetails& details,
                      const ProcessorFigures& figures, ExistingFile existing) {
  std::unique_ptr<I_VeskCollection> file(CreateCollection(path.c_str(), existing));
  if (!file) return false;
  if (!CopyResult(source, file.get()) || !PutUserRecords(file.get(), details, figures)) {
    file->Discard();
    return false;
  }
  // The save has succeeded only once Close says so.
  return file->Close() != 0;
}

}  // namespace vesk

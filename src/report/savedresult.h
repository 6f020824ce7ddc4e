#pragma once

#include <cstdint>
#include <string>

#include "report/processorfigures.h"
#include "results/collection.h"

namespace vesk {

// What the user tells about the tested machine. Texts are CP936, memo lines end in CR LF; a memo
// text is stored cut to its buffer.
struct UserDetails {
  uint32_t bus = 0;  // 0 when none was chosen, else the bus number 1 to 10
  std::string processor;
  std::string controller;
  std::string system;
  std::string notes;
};

struct ProcessorFigures {
  uint8_t cpuId[kCpuIdBytes] = {};
  int32_t mhz = 0;
};

// The figures of this machine (takes a second).
ProcessorFigures MeasureProcessor();

// The controller text that means nothing was entered (the field's hint is part of its text).
bool IsControllerHint(const std::string& controller);

// Writes a saved result at path: the records of the source's current result in their order, then
// the user's records (each only when it says something), "VKCCPUID" and "VKCCPUFREQ". True only
// when every record was read and written and the file was sealed in place; otherwise the new file
// is dropped and whatever had the name stays as it was (with kKeep, errno is EEXIST when the name
// was taken).
bool WriteSavedResult(I_VeskCollection* source, const std::string& path, const UserDetails& details,
                      const ProcessorFigures& figures, ExistingFile existing);

}  // namespace vesk

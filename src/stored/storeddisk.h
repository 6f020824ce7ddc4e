#pragma once

#include <memory>

#include "drive/vesk_device.h"

namespace vesk {

class I_VeskCollection;

// Rebuilds the drive of the collection's current result from its stored description records
// (prefix "2KDEVINFO" when null); null when a required record is missing.
std::unique_ptr<I_VeskDevice> NewWin2kStoredDisk(I_VeskCollection* collection, const char* keyPrefix);

}  // namespace vesk

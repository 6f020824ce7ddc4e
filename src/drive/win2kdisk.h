#pragma once

#include <cstdint>

#include "drive/eventlog.h"
#include "drive/vesk_device.h"

namespace vesk {

// Opens physical drive n of the drive catalogue with an I/O buffer of ioBufferBytes and, when
// eventLog is given, records every transfer there. Null when the drive does not open.
I_VeskDevice* NewWin2kDisk(uint32_t driveNumber, I_VeskEventLog* eventLog, uint32_t ioBufferBytes);

}  // namespace vesk

#pragma once

#include <cstdint>
#include <memory>

#include "drive/eventlog.h"
#include "drive/vesk_device.h"
#include "platform/drivecatalogue.h"

namespace vesk {

// Opens physical drive n of the drive catalogue with an I/O buffer of ioBufferBytes and, when
// eventLog is given, records every transfer there. Null when the drive does not open.
std::unique_ptr<I_VeskDevice> NewWin2kDisk(uint32_t driveNumber, I_VeskEventLog* eventLog,
                                           uint32_t ioBufferBytes);

// Which disk a drive opened: kernel name, /dev path, dev_t and diskseq (0 where the kernel has
// none). A later opening of the same number is the same disk only when both numbers agree.
using DriveIdentity = CatalogueEntry;

// False when device is not an open live drive (a stored drive, a closed or failed one).
bool OpenedDriveIdentity(I_VeskDevice* device, DriveIdentity* identity);

}  // namespace vesk

#pragma once

#include <cstdint>

namespace vesk {

// The outcome of a SCSI command sent through SG_IO: 0 when the device, the host adapter and the
// driver all report good status, else EIO (the system call itself succeeded, the command did not).
int ScsiCommandError(uint8_t scsiStatus, uint16_t hostStatus, uint16_t driverStatus);

// SYNCHRONIZE CACHE(10) over the whole medium (logical block 0, block count 0), 10 s time-out.
// 0 or the errno (EIO for a command the device answered with a bad status).
int SynchronizeCache(int fd);

}  // namespace vesk

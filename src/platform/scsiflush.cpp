/*
 * Sends a cache flush to a SCSI device through the generic SG_IO request and reduces its several
 * status fields to one errno.
 */
#include "platform/scsiflush.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace vesk {
namespace {

constexpr uint8_t kSynchronizeCache10 = 0x35;
constexpr unsigned kTimeoutMs = 10000;

}  // namespace

int ScsiCommandError(uint8_t scsiStatus, uint16_t hostStatus, uint16_t driverStatus) {
  return scsiStatus == 0 && hostStatus == 0 && driverStatus == 0 ? 0 : EIO;
}

int SynchronizeCache(int fd) {
  // The remaining nine bytes are zero, which selects the whole medium.
  uint8_t command[10] = {kSynchronizeCache10};
  uint8_t sense[32] = {};
  sg_io_hdr_t request;
  std::memset(&request, 0, sizeof request);
  request.interface_id = 'S';
  request.dxfer_direction = SG_DXFER_NONE;
  request.cmd_len = sizeof command;
  request.cmdp = command;
  request.mx_sb_len = sizeof sense;
  request.sbp = sense;
  request.timeout = kTimeoutMs;
  // A successful ioctl only says that the request was carried through; the command's own outcome
  // is in the status fields read next.
  if (ioctl(fd, SG_IO, &request) != 0) return errno;
  return ScsiCommandError(request.status, request.host_status, request.driver_status);
}

}  // namespace vesk

#pragma once

namespace vesk {

// Opens path as a regular file only: never through a symbolic link (O_NOFOLLOW), never waiting for
// a FIFO's writer or a device (O_NONBLOCK), and refused after fstat unless it is a regular file.
// flags are open's access and creation flags; O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC are added.
// Answers the descriptor, or -1 with errno set (ELOOP for a link, EINVAL for another kind of file).
int OpenRegularFile(const char* path, int flags, unsigned mode = 0644);

}  // namespace vesk

#pragma once

namespace vesk {

// Opens path for reading only when it is a regular file: a symbolic link is not followed, and a
// FIFO or device of that name neither blocks the open nor counts. Answers the descriptor, or -1
// with errno set (EINVAL for a file that is not regular).
int OpenRegularForReading(const char* path);

}  // namespace vesk

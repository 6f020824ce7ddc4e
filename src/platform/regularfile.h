#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vesk {

// Vesk runs as root in a folder its user can write to (the working folder, a folder the user
// picked for a save or an export). Any name there may have been planted as a symbolic link, a
// FIFO, a device or a folder, or as a hard link to a file elsewhere that its user cannot write.
// Every file the program opens by name goes through this rule:
// - the last component is never followed when it is a symbolic link (O_NOFOLLOW);
// - the open never blocks (O_NONBLOCK), so a FIFO without a writer or reader cannot hold the
//   program; regular files ignore the flag, so the descriptor behaves as usual;
// - only a regular file is kept (fstat, S_ISREG);
// - a file opened for writing (any write access mode, or O_TRUNC) is kept only with a single link:
//   every file the program creates has one, and a second name may have been planted;
// - O_TRUNC empties the file only after it passed these checks.
//
// Opens path with flags (an access mode, and O_CREAT, O_APPEND, O_TRUNC, O_EXCL as needed; O_CLOEXEC
// is added) and answers the descriptor, or -1 with errno set: ELOOP for a symbolic link, EISDIR for a
// folder, ENXIO for any other file that is not regular, EMLINK for a file of more than one link
// opened for writing, or the error of the open itself.
int OpenRegularFile(const char* path, int flags, mode_t mode = 0644);

// Reads the whole of a regular file of at most maxBytes bytes through the rule above. False with
// errno set when it cannot be opened or read, or EFBIG when it holds more than maxBytes (a planted
// name can be a file that keeps growing).
bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string* contents);

}  // namespace vesk

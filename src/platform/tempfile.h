#pragma once

#include <string>

namespace vesk {

// Creates a new empty file in the folder of path, for writing a file that is to replace path only
// once it is complete. The name is ".vesk-PID-RANDOM.tmp" (the process id and 16 random hex
// digits): it starts with a dot and ends in ".tmp", so no result-file or library mask and no
// download name matches it, and nobody can plant it in advance; it is created with O_EXCL and
// O_NOFOLLOW, so it is never an existing file or a planted link. Answers the descriptor (read and
// write) and sets temporaryPath, or answers -1 with errno set.
int CreateTemporaryBeside(const std::string& path, std::string* temporaryPath);

// Removes from the folder open as folderFd the temporary files that processes which are gone left
// behind (a run killed between the start and the seal of a result file). Called at start-up, once
// the folder is held against a second copy: this process has made none yet, so a name that carries
// its own id is an earlier process's. Only names of exactly the shape above are looked at, and each
// only as RemoveLeftoverFile removes it.
void RemoveLeftoverTemporaries(int folderFd);

// Removes name from the folder open as folderFd when it is a regular file owned by this process's
// effective user, as every file the program makes there is; anything else, a symbolic link among
// them, is left alone. Only the name goes: a hard link leaves the file's other names as they are.
// Answers whether it was removed.
bool RemoveLeftoverFile(int folderFd, const char* name);

}  // namespace vesk

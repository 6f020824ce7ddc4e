#pragma once

#include <string>

namespace vesk {

// Creates a new empty file in the folder of path, for writing a file that is to replace path only
// once it is complete. The name starts with a dot and ends in ".tmp", so no result-file or
// library mask and no download name matches it; it is created with O_EXCL, so it is never an
// existing file or a planted link. Answers the descriptor (read and write) and sets temporaryPath,
// or answers -1 with errno set.
int CreateTemporaryBeside(const std::string& path, std::string* temporaryPath);

}  // namespace vesk

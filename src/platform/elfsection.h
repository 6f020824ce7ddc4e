#pragma once

#include <string>

namespace vesk {

// Reads the contents of the section called name from the 64-bit little-endian ELF file at path.
// False when the file cannot be read, is no such ELF file, or has no such section.
bool ReadElfSection(const char* path, const char* name, std::string& contents);

}  // namespace vesk

#pragma once

namespace vesk {

// Opens a page of the maker's web site (path below the host of the WebServer setting) in the
// default browser; the outcome is not looked at.
void OpenMakerPage(const char* path);

}  // namespace vesk

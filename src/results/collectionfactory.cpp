#include <memory>
#include <string>

#include "results/collection.h"
#include "results/diskcollection.h"
#include "results/librarycollection.h"

namespace vesk {

namespace {

// The name test is on the path text only, in ASCII upper case, as the browser names libraries.
bool NamesLibrary(const char* path) {
  std::string upper(path);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper.find(".VKL") != std::string::npos;
}

}  // namespace

std::unique_ptr<I_VeskCollection> CreateCollection(const char* path, ExistingFile existing) {
  auto collection = std::make_unique<VeskDiskCollection>();
  if (!collection->Create(path, existing)) return nullptr;
  return collection;
}

std::unique_ptr<I_VeskCollection> OpenCollection(const char* path) {
  if (path == nullptr) return nullptr;
  if (NamesLibrary(path)) {
    auto library = std::make_unique<VeskLibraryCollection>();
    if (library->Open(path)) return library;
  }
  // A file named like a library may still be a single result file.
  auto file = std::make_unique<VeskDiskCollection>();
  if (!file->Open(path)) return nullptr;
  return file;
}

}  // namespace vesk

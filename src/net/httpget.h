#pragma once

#include <memory>

#include "net/curltransfer.h"

namespace vesk {

// Downloads one URL into a local file on a worker thread of its own. Started once with Get; the
// caller polls IsDone and, once it answers 1, reads Succeeded. Failures go to the run log as
// exception lines and reach the caller only as Succeeded answering 0.
class I_VeskHttpGet {
 public:
  virtual ~I_VeskHttpGet() = default;
  // Both texts are copied. localPath is relative to the working directory unless absolute.
  virtual void Get(const char* url, const char* localPath) = 0;
  virtual int IsDone() = 0;
  virtual int Succeeded() = 0;
};

// Only a 2xx response succeeds; a redirect is not followed. The body is written under a temporary
// name beside localPath and renamed over it once the whole body is written; after a failed request
// no file of the name localPath is left, also when one existed before. A body beyond the limits'
// maxBodyBytes, or a transfer beyond their totalSeconds, is such a failed request.
std::unique_ptr<I_VeskHttpGet> NewHttpGet(const TransferLimits& limits = {});

}  // namespace vesk

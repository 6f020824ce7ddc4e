#pragma once

#include "net/curltransfer.h"

namespace vesk::testing {

// The network workers' limits for tests against the loopback servers: a server that stalls or
// never greets is given up after about a second.
inline const TransferLimits kLoopbackLimits{2000, 1, 1, 1};

}  // namespace vesk::testing

#pragma once

#include <cstdint>
#include <functional>

#include "bench/benchmark.h"

namespace vesk {

// Where a test run gets its benchmarks: the program's factories unless a test gives others.
struct BenchmarkFactories {
  std::function<I_Benchmark*(uint32_t maxBlock, uint32_t minBlock, uint32_t sleepMs, uint32_t preBytes,
                             uint32_t preCount, uint32_t samples, uint32_t write)>
      burst = NewBurstBenchmark;
  std::function<I_Benchmark*(uint32_t idleMs, uint32_t loadMs, uint32_t readBlock)> cpu = NewCpuBenchmark;
  std::function<I_Benchmark*(uint32_t samples, uint32_t sequential)> randomAccess = NewRAccessBenchmark;
  std::function<I_Benchmark*(uint32_t write, uint32_t sampled, uint32_t blockBytes, uint32_t maxZones,
                             uint32_t preBytes, uint32_t measuredBytes, uint32_t alignBytes)>
      diskRw = NewDiskRwBenchmark;
};

}  // namespace vesk

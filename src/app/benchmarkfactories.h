#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "bench/benchmark.h"

namespace vesk {

// Where a test run gets its benchmarks: the program's factories unless a test gives others.
struct BenchmarkFactories {
  std::function<std::unique_ptr<I_Benchmark>(const BurstParameters&)> burst = NewBurstBenchmark;
  std::function<std::unique_ptr<I_Benchmark>(const CpuParameters&)> cpu = NewCpuBenchmark;
  std::function<std::unique_ptr<I_Benchmark>(const RAccessParameters&)> randomAccess = NewRAccessBenchmark;
  std::function<std::unique_ptr<I_Benchmark>(const DiskRwParameters&)> diskRw = NewDiskRwBenchmark;
};

}  // namespace vesk

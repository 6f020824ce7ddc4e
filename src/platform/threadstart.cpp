#include "platform/threadstart.h"

#include <memory>
#include <system_error>

namespace vesk {
namespace {

// Owned by the new thread from its start: the thread frees it before it runs the function, so a
// long-running worker holds nothing of its starter's.
struct StartBlock {
  int (*function)(void*);
  void* argument;
};

void ThreadTrampoline(std::unique_ptr<StartBlock> block) {
  int (*function)(void*) = block->function;
  void* argument = block->argument;
  block.reset();
  function(argument);
}

}  // namespace

WorkerThread StartThread(int (*function)(void*), void* argument) {
  // A thread that cannot be started frees the block with its own state.
  try {
    return WorkerThread(
        std::thread(ThreadTrampoline, std::make_unique<StartBlock>(StartBlock{function, argument})));
  } catch (const std::system_error&) {
    return WorkerThread();
  }
}

}  // namespace vesk

#include "platform/threadstart.h"

#include <system_error>

namespace vesk {
namespace {

// Owned by the new thread from its start: the thread frees it before it runs the function, so a
// long-running worker holds nothing of its starter's.
struct StartBlock {
  int (*function)(void*);
  void* argument;
};

void ThreadTrampoline(StartBlock* block) {
  int (*function)(void*) = block->function;
  void* argument = block->argument;
  delete block;
  function(argument);
}

}  // namespace

WorkerThread StartThread(int (*function)(void*), void* argument) {
  StartBlock* block = new StartBlock{function, argument};
  try {
    return WorkerThread(std::thread(ThreadTrampoline, block));
  } catch (const std::system_error&) {
    delete block;
    return WorkerThread();
  }
}

}  // namespace vesk

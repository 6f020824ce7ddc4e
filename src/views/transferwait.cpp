/*
 * Sleeps first and then handles pending window messages, so windows still repaint between polls.
 */
#include "views/transferwait.h"

#include <QCoreApplication>

#include "platform/clock.h"

namespace vesk {
namespace {

constexpr uint32_t kPollSleepMs = 5;

}  // namespace

void SleepAndProcessEvents() {
  TheClock().SleepMs(kPollSleepMs);
  QCoreApplication::processEvents();
}

}  // namespace vesk

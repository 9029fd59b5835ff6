/*
 * Defines the single SaverRun record and a stopwatch that turns counter ticks into seconds through
 * secondsPerTick.
 */
#include "shell/SaverState.h"

#include "platform/Clock.h"

SaverRunState SaverRun;

void HiResTimer::Stamp() { stamp = PerformanceCounter(); }

double HiResTimer::Elapsed() {
  elapsed = static_cast<double>(PerformanceCounter() - stamp) * SaverRun.secondsPerTick;
  return elapsed;
}

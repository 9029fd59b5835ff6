#include "shell/FramePacer.h"

#include "platform/Clock.h"

uint32_t PacingRate(uint32_t refreshHz) { return refreshHz < 20 ? 60 : refreshHz; }

void FramePacer::Start(uint32_t refreshHz) {
  const uint64_t frequency = PerformanceFrequency();
  intervalTicks = frequency / PacingRate(refreshHz);
  if (intervalTicks == 0)
    intervalTicks = 1;
  due = PerformanceCounter() + intervalTicks;
}

uint64_t FramePacer::TicksToWait(uint64_t now) {
  if (now >= due) {
    due = now + intervalTicks;
    return 0;
  }
  uint64_t wait = due - now;
  if (wait > intervalTicks) {
    // The counter went back, or a sleep ended early more than once: never
    // wait more than one interval.
    wait = intervalTicks;
    due = now + intervalTicks;
  }
  due += intervalTicks;
  return wait;
}

void FramePacer::Pace() {
  const uint64_t wait = TicksToWait(PerformanceCounter());
  if (wait == 0)
    return;
  const uint64_t frequency = PerformanceFrequency();
  SleepMicroseconds(frequency ? wait * 1000000 / frequency : 0);
}

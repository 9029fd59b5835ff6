/*
 * Gives time from SDL's performance counter, the local clock and nanosleep. ClockState holds test
 * switches that make each answer fixed. While the fake counter is on, PerformanceCounter,
 * PerformanceFrequency and SleepMicroseconds read or add to stored numbers, and nothing real
 * happens. SetLocalTimeOverride does the same for GetLocalTimeOfDay until it is cleared.
 */
#include "platform/Clock.h"

#include <SDL2/SDL.h>
#include <ctime>

namespace {
// The tests' stand-ins for the performance counter and the local time.
struct ClockRecord {
  bool fakeCounter = false;
  uint64_t fakeCounterValue = 0;
  uint64_t fakeSlept = 0; // microseconds SleepMicroseconds was asked for
  bool timeOverride = false;
  int overrideHour = 0, overrideMinute = 0, overrideSecond = 0;
};
ClockRecord ClockState;
} // namespace

uint64_t PerformanceCounter() {
  if (ClockState.fakeCounter)
    return ClockState.fakeCounterValue;
  return SDL_GetPerformanceCounter();
}

uint64_t PerformanceFrequency() {
  // A fake tick is one microsecond, so advancing by 1000000 is one second.
  if (ClockState.fakeCounter)
    return 1000000;
  return SDL_GetPerformanceFrequency();
}

// Turning the fake counter on or off also resets the sleep tally.
void UseFakePerformanceCounter(bool on, uint64_t start) {
  ClockState.fakeCounter = on;
  ClockState.fakeCounterValue = start;
  ClockState.fakeSlept = 0;
}

void AdvanceFakePerformanceCounter(uint64_t ticks) { ClockState.fakeCounterValue += ticks; }

void SleepMicroseconds(uint64_t microseconds) {
  if (ClockState.fakeCounter) {
    ClockState.fakeSlept += microseconds;
    return;
  }
  if (microseconds == 0)
    return;
  struct timespec wait {};
  // For example, 1500000 µs becomes 1 s and 500000000 ns.
  wait.tv_sec = static_cast<time_t>(microseconds / 1000000);
  wait.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
  // Not resumed after a signal: the caller looks at its queue first.
  nanosleep(&wait, nullptr);
}

uint64_t FakeSleptMicroseconds() { return ClockState.fakeSlept; }

void GetLocalTimeOfDay(int* hour, int* minute, int* second) {
  int h, m, s;
  if (ClockState.timeOverride) {
    h = ClockState.overrideHour;
    m = ClockState.overrideMinute;
    s = ClockState.overrideSecond;
  } else {
    time_t now = time(nullptr);
    struct tm local {};
    // localtime_r fills the caller's struct, so no shared buffer is involved.
    localtime_r(&now, &local);
    h = local.tm_hour;
    m = local.tm_min;
    // A leap second reads as 60 and is held at 59.
    s = local.tm_sec > 59 ? 59 : local.tm_sec;
  }
  if (hour)
    *hour = h;
  if (minute)
    *minute = m;
  if (second)
    *second = s;
}

void SetLocalTimeOverride(int hour, int minute, int second) {
  ClockState.timeOverride = true;
  ClockState.overrideHour = hour;
  ClockState.overrideMinute = minute;
  ClockState.overrideSecond = second;
}

void ClearLocalTimeOverride() { ClockState.timeOverride = false; }

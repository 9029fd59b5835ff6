// Time: the performance counter (QueryPerformanceCounter/Frequency), sleeping
// and the local time of day (GetLocalTime). Tests can fix all three.
#pragma once
#include <cstdint>

// QueryPerformanceCounter / QueryPerformanceFrequency.
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();

// Test hook: while on, the counter is a number that only moves with
// AdvanceFakePerformanceCounter (frequency 1,000,000 ticks per second).
void UseFakePerformanceCounter(bool on, uint64_t start = 1000000);
void AdvanceFakePerformanceCounter(uint64_t ticks);

// Lets about `microseconds` pass on this thread; a signal (a quit signal, say)
// ends the wait early. While the fake counter is on nothing waits and the
// counter stays put: the time asked for is added to FakeSleptMicroseconds.
void SleepMicroseconds(uint64_t microseconds);
// What the calls to SleepMicroseconds asked for since the fake counter was
// last turned on.
uint64_t FakeSleptMicroseconds();

// GetLocalTime: hour 0 to 23, minute 0 to 59, second 0 to 59 (any may be null).
void GetLocalTimeOfDay(int* hour, int* minute, int* second);

// Test hook: GetLocalTimeOfDay answers this time until cleared.
void SetLocalTimeOverride(int hour, int minute, int second);
void ClearLocalTimeOverride();

// Frame pacing: the saver draws no faster than the display shows frames. After
// a frame is presented, the pacer sleeps what is left of the display's refresh
// interval, counted on the performance counter from when that frame was due.
// With VSync the buffer swap already waits for the retrace and little or
// nothing is left to sleep; without it, this keeps the saver from drawing
// frames nobody sees at the cost of a whole core.
#pragma once
#include <cstdint>

// The rate the pacer keeps for a display that reports `refreshHz` frames a
// second: that rate, or 60 when the display does not say (0) or reports
// something too slow to be a refresh rate (below 20), so that no wait between
// two looks at the message queue is longer than 1/20 s.
uint32_t PacingRate(uint32_t refreshHz);

class FramePacer {
public:
  // Starts the schedule at the counter's current value: the next frame is due
  // one interval (1 / PacingRate(refreshHz) s) from now.
  void Start(uint32_t refreshHz);
  // The ticks to wait at counter value `now` until the next frame is due, and
  // the schedule moved on by one interval. A frame that overran (now at or
  // past its due time) waits nothing and the schedule starts again from now:
  // lost time is never made up by hurrying later frames. No wait is longer
  // than one interval.
  uint64_t TicksToWait(uint64_t now);
  // After a frame is presented: sleeps TicksToWait(the counter now).
  void Pace();

  uint64_t intervalTicks = 0; // one refresh interval on the performance counter
  uint64_t due = 0;           // counter value at which the next frame is due
};

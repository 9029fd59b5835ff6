// The frame pacer's schedule on the fake performance counter (1,000,000 ticks
// a second; its sleeps do not wait and are summed by FakeSleptMicroseconds).
#include "platform/Clock.h"
#include "shell/FramePacer.h"

#include <gtest/gtest.h>

namespace {

class FramePacerTest : public testing::Test {
protected:
  void SetUp() override { UseFakePerformanceCounter(true); }
  void TearDown() override { UseFakePerformanceCounter(false); }
  // One frame that takes `work` ticks, then the pacer; what it slept.
  uint64_t Frame(uint64_t work) {
    AdvanceFakePerformanceCounter(work);
    const uint64_t before = FakeSleptMicroseconds();
    pacer.Pace();
    const uint64_t slept = FakeSleptMicroseconds() - before;
    AdvanceFakePerformanceCounter(slept); // the sleep lets the time pass
    return slept;
  }

  FramePacer pacer;
};

TEST(PacingRateTest, DisplaysThatDoNotSayArePacedAtSixty) {
  struct Case {
    uint32_t reported, paced;
  } cases[] = {{0, 60}, {1, 60}, {19, 60}, {20, 20}, {59, 59}, {60, 60}, {144, 144}, {1000, 1000}};
  for (const Case& c : cases)
    EXPECT_EQ(PacingRate(c.reported), c.paced) << c.reported;
}

TEST_F(FramePacerTest, SleepsTheRestOfEachInterval) {
  pacer.Start(50); // 20,000 ticks a frame
  EXPECT_EQ(Frame(5000), 15000u);
  EXPECT_EQ(Frame(8000), 12000u);
  EXPECT_EQ(Frame(0), 20000u);
  // Every frame started on the 50 Hz grid: three intervals from the start.
  EXPECT_EQ(PerformanceCounter(), 1000000u + 3 * 20000u);

  pacer.Start(0); // unknown rate: 60 Hz
  EXPECT_EQ(pacer.intervalTicks, 1000000u / 60);
  EXPECT_EQ(Frame(6666), 10000u);
}

TEST_F(FramePacerTest, AnOverrunFrameSleepsNothingAndIsNotMadeUpLater) {
  pacer.Start(50);
  EXPECT_EQ(Frame(20000), 0u); // exactly on time: nothing left
  EXPECT_EQ(Frame(45000), 0u); // more than two intervals
  EXPECT_EQ(Frame(30000), 0u);
  // The schedule starts again where the slow frames ended: the next quick
  // frame still gets the rest of a whole interval, not a shortened one.
  EXPECT_EQ(Frame(4000), 16000u);
  EXPECT_EQ(Frame(4000), 16000u);
}

TEST_F(FramePacerTest, NoSleepIsLongerThanOneInterval) {
  pacer.Start(50);
  // Sleeps that end at once (a signal woke them), and a counter that went
  // back: each wait stays within one interval.
  for (int i = 0; i < 3; ++i) {
    const uint64_t before = FakeSleptMicroseconds();
    pacer.Pace();
    EXPECT_EQ(FakeSleptMicroseconds() - before, 20000u);
  }
  UseFakePerformanceCounter(true, 10);
  EXPECT_LE(pacer.TicksToWait(PerformanceCounter()), 20000u);
  EXPECT_EQ(pacer.TicksToWait(PerformanceCounter() + 20000), 20000u);
}

} // namespace

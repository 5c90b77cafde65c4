// How many jobs go at once: fixed settings, and Auto deciding from injected CPU and memory readings.
#include <gtest/gtest.h>

#include "JobSlots.h"

namespace {

// A machine whose clock, CPU time and memory the test sets.
struct TFakeMachine {
  double Wall = 100.0;
  double Cpu = 5.0;
  int64_t Available = int64_t{8} << 30;
  int64_t Resident = int64_t{50} << 20;

  TJobSlots::TReadings Readings() {
    return {[this] { return Wall; }, [this] { return Cpu; }, [this] { return Available; },
            [this] { return Resident; }};
  }
  // Time passes with `busyCpus` CPUs busy in the process.
  void Run(double seconds, double busyCpus) {
    Wall += seconds;
    Cpu += seconds * busyCpus;
  }
};

TEST(JobSlotsTest, FixedSettingsAreCappedAtTheCpus) {
  struct TCase {
    int Setting, Cpus, Limit;
  } cases[] = {{1, 4, 1}, {2, 4, 2}, {4, 4, 4}, {8, 4, 4}, {3, 1, 1}};
  for (const TCase& c : cases) {
    TFakeMachine machine;
    TJobSlots slots(c.Setting, c.Cpus, machine.Readings());
    EXPECT_FALSE(slots.IsAuto());
    EXPECT_EQ(slots.Limit(), c.Limit) << c.Setting << " on " << c.Cpus;
    // A fixed number needs no measure: the slots fill at once.
    for (int running = 0; running < c.Limit; ++running) EXPECT_TRUE(slots.MayStart(running));
    EXPECT_FALSE(slots.MayStart(c.Limit));
  }
}

TEST(JobSlotsTest, UsableCpusIsTheAffinity) {
  EXPECT_GE(TJobSlots::UsableCpus(), 1);
  TJobSlots slots(TJobSlots::Auto);
  EXPECT_TRUE(slots.IsAuto());
  EXPECT_EQ(slots.Limit(), TJobSlots::UsableCpus());
}

// Auto: one job at once; another only after a second measured with the running ones, and only while
// enough of the CPUs stayed idle in that second.
TEST(JobSlotsTest, AutoAddsJobsWhileCpusAreIdle) {
  TFakeMachine machine;
  TJobSlots slots(TJobSlots::Auto, 4, machine.Readings());
  EXPECT_EQ(slots.Limit(), 4);
  EXPECT_TRUE(slots.MayStart(0));
  machine.Run(0.5, 1.0);
  EXPECT_FALSE(slots.MayStart(1)) << "half a second is no measure";
  machine.Run(0.5, 1.0);
  EXPECT_TRUE(slots.MayStart(1));  // one CPU of four busy
  // The second start is measured afresh: the second before it does not count for the third.
  EXPECT_FALSE(slots.MayStart(2));
  machine.Run(0.5, 2.0);
  EXPECT_FALSE(slots.MayStart(2));
  machine.Run(0.5, 2.0);
  EXPECT_TRUE(slots.MayStart(2));
  // Three of four busy, one idle: a fourth joins after its second.
  machine.Run(1.0, 3.0);
  EXPECT_TRUE(slots.MayStart(3));
  machine.Run(2.0, 0.5);
  EXPECT_FALSE(slots.MayStart(4)) << "never more jobs than CPUs";
}

TEST(JobSlotsTest, AJobKeepingEveryCoreBusyGetsNoCompany) {
  struct TCase {
    double BusyCpus;
    bool Joins;
  } cases[] = {{2.0, false}, {1.7, false}, {1.4, true}, {1.0, true}, {0.2, true}};
  for (const TCase& c : cases) {
    TFakeMachine machine;
    TJobSlots slots(TJobSlots::Auto, 2, machine.Readings());
    ASSERT_TRUE(slots.MayStart(0));
    // Asked eight times a second (a step exact in binary, so a second is eight steps).
    bool joined = false;
    for (int tick = 0; tick < 30 && !joined; ++tick) {
      machine.Run(0.125, c.BusyCpus);
      joined = slots.MayStart(1);
    }
    EXPECT_EQ(joined, c.Joins) << c.BusyCpus << " CPUs busy";
  }
}

// The measure is the last second, not the time since the start: a job that has left its busy part
// (two-pass analysis, say) gets company once a second has shown it.
TEST(JobSlotsTest, AutoMeasuresTheLastSecond) {
  TFakeMachine machine;
  TJobSlots slots(TJobSlots::Auto, 2, machine.Readings());
  ASSERT_TRUE(slots.MayStart(0));
  int joinedAt = -1;
  for (int tick = 0; tick < 40 && joinedAt < 0; ++tick) {
    machine.Run(0.125, tick < 16 ? 2.0 : 0.5);
    if (slots.MayStart(1)) joinedAt = tick;
  }
  // Ticks 11 to 18 are the first second with half a CPU idle: five busy eighths, three light ones.
  EXPECT_EQ(joinedAt, 18);
}

// A slot freed by a job that ended is filled again at once up to the number Auto had reached, when
// the last second's CPU time, taken per job, leaves room; growing beyond it waits for a measure.
TEST(JobSlotsTest, AutoRefillsAFreedSlotAtOnce) {
  TFakeMachine machine;
  TJobSlots slots(TJobSlots::Auto, 3, machine.Readings());
  ASSERT_TRUE(slots.MayStart(0));
  machine.Run(1.0, 1.0);
  ASSERT_TRUE(slots.MayStart(1));
  machine.Run(1.0, 2.0);  // two songs, a CPU each
  // One ends: the other uses one CPU of three, so its slot is taken again without waiting.
  EXPECT_TRUE(slots.MayStart(1));
  // A third only after a second measured with the second one back.
  EXPECT_FALSE(slots.MayStart(2));
  machine.Run(1.0, 2.0);
  EXPECT_TRUE(slots.MayStart(2));
}

TEST(JobSlotsTest, AutoWaitsForMemory) {
  TFakeMachine machine;
  TJobSlots slots(TJobSlots::Auto, 4, machine.Readings());
  ASSERT_TRUE(slots.MayStart(0));
  machine.Resident += int64_t{400} << 20;  // the first job holds 400 MiB
  machine.Available = (int64_t{400} << 20) + TJobSlots::MemoryMargin - 1;
  machine.Run(1.0, 1.0);
  EXPECT_FALSE(slots.MayStart(1));
  machine.Available += 1;
  machine.Run(0.1, 1.0);
  EXPECT_TRUE(slots.MayStart(1));
  // Memory not known: the CPUs decide.
  machine.Available = -1;
  machine.Run(1.1, 2.0);
  EXPECT_TRUE(slots.MayStart(2));
}

}  // namespace

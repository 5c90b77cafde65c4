// Jobs of the component: scheduling on worker threads and on the dispatcher, the termination chain,
// stop, pause and resume, and the attribution of log lines to jobs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <future>
#include <set>
#include <thread>

#include "FFmpegComponent.h"
#include "FFmpegThread.h"
#include "Format.h"
#include "TestMedia.h"

using namespace std::chrono_literals;

namespace {

enum TEventKind { kTerminate, kProgress, kLog };

struct TJobEvent {
  TEventKind Kind = kLog;
  int Index = -1;
  unsigned long Thread = 0;
  bool Finished = false;
  bool Exception = false;
  std::string Text;
  TLogLevel Level = llInfo;
  int FrameNumber = 0;
};

class JobsTest : public testmedia::TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    ASSERT_TRUE(Component.BindMediaLibraries("", true)) << Component.LastErrorText();
    Component.OnTerminate = [this](int index, bool finished, bool exception, const std::string& message) {
      TJobEvent event{kTerminate, index, CurrentThreadId(), finished, exception, message};
      Record(event);
    };
    Component.OnProgress = [this](int index, int frameNumber, int, int, float, float, int64_t, int) {
      TJobEvent event;
      event.Kind = kProgress;
      event.Index = index;
      event.Thread = CurrentThreadId();
      event.FrameNumber = frameNumber;
      Record(event);
    };
    Component.OnLog = [this](int index, TLogLevel level, const std::string& text) {
      TJobEvent event;
      event.Index = index;
      event.Thread = CurrentThreadId();
      event.Text = text;
      event.Level = level;
      Record(event);
    };
  }

  void Record(const TJobEvent& event) {
    std::lock_guard lock(FMutex);
    FEvents.push_back(event);
    FChanged.notify_all();
  }

  std::vector<TJobEvent> Events() {
    std::lock_guard lock(FMutex);
    return FEvents;
  }

  std::vector<TJobEvent> Terminations() {
    std::vector<TJobEvent> terminations;
    for (const TJobEvent& event : Events())
      if (event.Kind == kTerminate) terminations.push_back(event);
    return terminations;
  }

  bool AllDone() {
    for (const TJobEvent& event : Events())
      if (event.Kind == kTerminate && event.Index == -1) return true;
    return false;
  }

  bool WaitAllDone() {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, 60s, [this] {
      return std::any_of(FEvents.begin(), FEvents.end(),
                         [](const TJobEvent& e) { return e.Kind == kTerminate && e.Index == -1; });
    });
  }

  // A job converting the test clip; without an output it ends at once when started. In real time it
  // takes about as long as the clip lasts.
  int AddJob(bool withOutput, bool realTime = false) {
    TInputOptions input;
    if (realTime) input.ExtraOptions = "re";
    const int index = Component.AddInputFile(Clip("avi_mpeg4_mp3"), &input);
    EXPECT_GE(index, 0) << Component.LastErrorText();
    if (withOutput) {
      EXPECT_TRUE(Component.SetOutputFile(index, Scratch(Format("out%d.avi", index)))) << Component.LastErrorText();
    }
    return index;
  }

  // Every termination once, for the jobs 0..count-1 in order, then the all-done call.
  void ExpectTerminationsInOrder(int count) {
    const auto terminations = Terminations();
    ASSERT_EQ(terminations.size(), static_cast<size_t>(count + 1));
    for (int i = 0; i < count; ++i) EXPECT_EQ(terminations[i].Index, i);
    EXPECT_EQ(terminations.back().Index, -1);
    EXPECT_TRUE(terminations.back().Finished);
    EXPECT_FALSE(terminations.back().Exception);
    EXPECT_EQ(terminations.back().Text, "");
  }

  bool WaitFor(const std::function<bool(const std::vector<TJobEvent>&)>& condition) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, 60s, [&] { return condition(FEvents); });
  }

  static bool HasProgress(const std::vector<TJobEvent>& events, int index) {
    return std::any_of(events.begin(), events.end(),
                       [index](const TJobEvent& e) { return e.Kind == kProgress && e.Index == index; });
  }

  int LastFrameNumber() {
    int frame = 0;
    for (const TJobEvent& event : Events())
      if (event.Kind == kProgress) frame = event.FrameNumber;
    return frame;
  }

  int ProgressCount() {
    const auto events = Events();
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const TJobEvent& e) { return e.Kind == kProgress; }));
  }

  std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<TJobEvent> FEvents;
  ZUVerivERO Component;  // last: destroyed first, while its event handlers can still record
};

// The thread of this process that is blocked reading the file at path, or 0.
unsigned long ThreadBlockedReading(const std::string& path) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream syscall(task.path() / "syscall");
    long number = -1;
    std::string fd;
    if (!(syscall >> number >> fd) || number != 0) continue;  // 0: read
    std::error_code error;
    const auto target =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(std::stol(fd, nullptr, 16)), error);
    if (!error && target == path) return std::stoul(task.path().filename().string());
  }
  return 0;
}

bool ThreadAlive(unsigned long id) { return std::filesystem::exists("/proc/self/task/" + std::to_string(id)); }

}  // namespace

TEST_F(JobsTest, MissingInputGivesMinusOneAndTheText) {
  const std::string missing = Scratch("missing.avi");
  EXPECT_EQ(Component.AddInputFile(missing), -1);
  EXPECT_EQ(Component.LastErrorText(), missing + ": no such file or directory");
  EXPECT_EQ(Component.JobCount(), 0);
}

TEST_F(JobsTest, RecordsReceiveTheFileNames) {
  TInputOptions input;
  input.Initialise();
  const int index = Component.AddInputFile(Clip("avi_mpeg4_mp3"), &input);
  ASSERT_EQ(index, 0) << Component.LastErrorText();
  EXPECT_EQ(input.FileName, Clip("avi_mpeg4_mp3"));
  TOutputOptions output;
  output.Initialise();
  ASSERT_TRUE(Component.SetOutputFile(index, Scratch("named.avi"), &output)) << Component.LastErrorText();
  EXPECT_EQ(output.FileName, Scratch("named.avi"));
}

TEST_F(JobsTest, JobWithoutOutputTerminatesWithTheMessage) {
  AddJob(false);
  Component.StartConversion(1);
  ASSERT_TRUE(WaitAllDone());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 2u);
  EXPECT_EQ(terminations[0].Index, 0);
  EXPECT_FALSE(terminations[0].Finished);
  EXPECT_TRUE(terminations[0].Exception);
  EXPECT_EQ(terminations[0].Text, "Must supply at least one output file");
  EXPECT_EQ(terminations[1].Index, -1);
  // The message is logged for the job, at the level that is always shown.
  bool logged = false;
  for (const TJobEvent& event : Events())
    logged = logged || (event.Kind == kLog && event.Index == 0 && event.Level == llQuiet &&
                        event.Text == "Must supply at least one output file");
  EXPECT_TRUE(logged);
}

// Jobs that end as they start chain the next start from inside their own termination.
TEST_F(JobsTest, JobsEndingAtOnceEachTerminateOnceInOrder) {
  for (int i = 0; i < 3; ++i) AddJob(false);
  Component.StartConversion(1);
  ASSERT_TRUE(WaitAllDone());
  ExpectTerminationsInOrder(3);
}

// Without workers and without a dispatcher the jobs run inside StartConversion, one after another,
// outside the component's lock: a library line from another thread (a codec's or an encoder's own
// thread, which the job may be waiting for) is delivered while the job runs. Before, the lock was
// held for the whole run and such a line waited for its end: a job that waited for that thread
// never ended.
TEST_F(JobsTest, WithoutADispatcherJobsRunOnTheCallingThreadOutsideTheLock) {
  for (int i = 0; i < 2; ++i) AddJob(true, true);
  auto running = std::make_shared<std::atomic<bool>>(false);
  auto delivered = std::make_shared<std::atomic<bool>>(false);
  std::vector<bool> deliveredBeforeTermination;
  Component.OnProgress = [running](int, int, int, int, float, float, int64_t, int) { *running = true; };
  Component.OnTerminate = [&, delivered](int index, bool, bool, const std::string&) {
    if (index >= 0) deliveredBeforeTermination.push_back(*delivered);
  };
  std::thread logger([running, delivered] {
    for (int waited = 0; !*running && waited < 30000; ++waited) std::this_thread::sleep_for(1ms);
    av::av_log(nullptr, AV_LOG_ERROR, "from another thread\n");
    *delivered = true;
  });
  Component.StartConversion(0);
  logger.join();
  ASSERT_EQ(deliveredBeforeTermination.size(), 2u);
  EXPECT_TRUE(deliveredBeforeTermination[0]);
}

TEST_F(JobsTest, WithoutWorkersJobsStartFromTheDispatcherOnTheCallingThread) {
  TQueueDispatcher dispatcher;
  Component.SetDispatcher(&dispatcher);
  for (int i = 0; i < 3; ++i) AddJob(true);
  // Jobs on the calling thread cannot be paused: a pause from inside the run changes nothing.
  Component.OnProgress = [this](int, int, int, int, float, float, int64_t, int) { Component.PauseAll(); };
  Component.StartConversion(0);
  EXPECT_TRUE(Terminations().empty());  // the first job waits for its timer
  EXPECT_EQ(dispatcher.Waiting(), 1u);
  ASSERT_TRUE(dispatcher.PumpUntil([this] { return AllDone(); }, 60s));
  ExpectTerminationsInOrder(3);
  for (const TJobEvent& event : Terminations()) {
    EXPECT_EQ(event.Thread, CurrentThreadId());
    EXPECT_TRUE(event.Finished);
    EXPECT_FALSE(event.Exception) << event.Text;
  }
  // The job is over: a line from this thread belongs to no job.
  av::av_log(nullptr, AV_LOG_ERROR, "after the run\n");
  const auto events = Events();
  ASSERT_EQ(events.back().Text, "after the run");
  EXPECT_EQ(events.back().Index, -1);
}

TEST_F(JobsTest, StopAllBeforeStartReportsEveryJobFromTerminationThreads) {
  for (int i = 0; i < 3; ++i) AddJob(true);
  Component.StopAll();
  ASSERT_TRUE(WaitAllDone());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 4u);
  std::set<int> indices;
  for (int i = 0; i < 3; ++i) {
    indices.insert(terminations[i].Index);
    EXPECT_FALSE(terminations[i].Finished);
    EXPECT_FALSE(terminations[i].Exception);
    EXPECT_NE(terminations[i].Thread, CurrentThreadId());
  }
  EXPECT_EQ(indices, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(terminations.back().Index, -1);
  // A second stop reports nothing more.
  Component.StopAll();
  Component.ClearJobs();
  EXPECT_EQ(Terminations().size(), 4u);
}

TEST_F(JobsTest, WorkerRunsAtTheThreadPriority) {
  const std::pair<TConvertPriority, int> cases[] = {{tpLowest, 10}, {tpLower, 5}, {tpNormal, 0}};
  for (const auto& [priority, niceness] : cases) {
    Component.ClearJobs();
    std::atomic<int> seen = -100;
    Component.OnTerminate = [&seen](int index, bool, bool, const std::string&) {
      if (index >= 0) seen = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
    };
    Component.SetThreadPriority(priority);
    AddJob(true);
    Component.StartConversion(1);
    for (int wait = 0; wait < 600 && seen == -100; ++wait) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(seen, std::min(19, getpriority(PRIO_PROCESS, 0) + niceness));
  }
  Component.ClearJobs();
  std::atomic<int> policy = -1;
  Component.OnTerminate = [&policy](int index, bool, bool, const std::string&) {
    if (index >= 0) policy = sched_getscheduler(0);
  };
  Component.SetThreadPriority(tpIdle);
  AddJob(true);
  Component.StartConversion(1);
  for (int wait = 0; wait < 600 && policy == -1; ++wait) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(policy, SCHED_IDLE);
}

// Library lines of a worker belong to its job; one job runs at a time with one worker.
TEST_F(JobsTest, LibraryLinesAreAttributedToTheJobOfTheirThread) {
  for (int i = 0; i < 2; ++i) AddJob(true);
  Component.SetLogLevel(llDebug);  // closing files logs their statistics at this level
  Component.StartConversion(1);
  ASSERT_TRUE(WaitAllDone());
  int job = 0;
  int statisticsLines[2] = {};
  for (const TJobEvent& event : Events()) {
    if (event.Kind == kTerminate) {
      ++job;
    } else if (event.Kind == kLog && event.Text.find("Statistics:") != std::string::npos && job < 2) {
      EXPECT_EQ(event.Index, job) << event.Text;
      ++statisticsLines[job];
    }
  }
  EXPECT_GT(statisticsLines[0], 0);
  EXPECT_GT(statisticsLines[1], 0);
}

TEST_F(JobsTest, ErrorLevelDropsLibraryInfoButNotEngineInfo) {
  Component.SetLogLevel(llError);
  const int index = AddJob(false);
  av::av_log(nullptr, AV_LOG_INFO, "library information\n");
  TOutputOptions output;
  output.ExtraOptions = "version";  // an option that only logs a notice
  Component.SetOutputFile(index, Scratch("notice.avi"), &output);
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Index, 0);
  EXPECT_EQ(events[0].Level, llInfo);
  EXPECT_EQ(events[0].Text, "Do nothing: option - version");
}

TEST_F(JobsTest, RemovingAJobRenumbersTheOthers) {
  for (int i = 0; i < 3; ++i) AddJob(false);
  Component.RemoveJob(0);
  EXPECT_EQ(Component.JobCount(), 2);
  EXPECT_THROW(Component.SetOutputFile(2, Scratch("x.avi")), std::out_of_range);
  Component.StartConversion(1);
  ASSERT_TRUE(WaitAllDone());
  ExpectTerminationsInOrder(2);
}

TEST_F(JobsTest, RemovingAJobThatHasNotStartedKeepsTheRunGoing) {
  TQueueDispatcher dispatcher;
  Component.SetDispatcher(&dispatcher);
  for (int i = 0; i < 3; ++i) AddJob(false);
  Component.StartConversion(0);  // the first job waits for its timer
  Component.RemoveJob(1);
  ASSERT_TRUE(dispatcher.PumpUntil([this] { return AllDone(); }, 10s));
  ExpectTerminationsInOrder(2);
}

TEST_F(JobsTest, OneWorkerRunsThreeJobsOneAfterAnother) {
  for (int i = 0; i < 3; ++i) AddJob(true);
  Component.StartConversion(1);
  ASSERT_TRUE(WaitAllDone());
  ExpectTerminationsInOrder(3);
  // Every event of a job comes after the termination of the job before it.
  int running = 0;
  for (const TJobEvent& event : Events()) {
    if (event.Index < 0) continue;
    EXPECT_EQ(event.Index, running) << event.Kind << " " << event.Text;
    if (event.Kind == kTerminate) {
      EXPECT_TRUE(event.Finished);
      EXPECT_FALSE(event.Exception) << event.Text;
      EXPECT_EQ(event.Text, "");
      ++running;
    }
  }
  EXPECT_TRUE(HasProgress(Events(), 2));
  for (int i = 0; i < 3; ++i) EXPECT_GT(std::filesystem::file_size(Scratch(Format("out%d.avi", i))), 0u);
}

TEST_F(JobsTest, TwoWorkersRunTwoJobsAtOnce) {
  for (int i = 0; i < 3; ++i) AddJob(true, true);
  Component.StartConversion(2);
  ASSERT_TRUE(WaitAllDone());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 4u);
  EXPECT_EQ((std::set<int>{terminations[0].Index, terminations[1].Index}), (std::set<int>{0, 1}));
  EXPECT_EQ(terminations[2].Index, 2);
  EXPECT_EQ(terminations[3].Index, -1);
  // Jobs 0 and 1 both report progress before either ends; job 2 waits for one of them to end.
  bool firstEnded = false;
  bool progressedBeforeAnEnd[2] = {};
  for (const TJobEvent& event : Events()) {
    if (event.Kind == kTerminate) firstEnded = true;
    if (event.Kind == kProgress && event.Index < 2 && !firstEnded) progressedBeforeAnEnd[event.Index] = true;
    if (event.Index == 2) {
      EXPECT_TRUE(firstEnded);
    }
  }
  EXPECT_TRUE(progressedBeforeAnEnd[0]);
  EXPECT_TRUE(progressedBeforeAnEnd[1]);
}

TEST_F(JobsTest, StopAllDuringTheFirstOfThree) {
  for (int i = 0; i < 3; ++i) AddJob(true, true);
  Component.StartConversion(1);
  ASSERT_TRUE(WaitFor([](const auto& events) { return HasProgress(events, 0); }));
  Component.StopAll();
  ASSERT_TRUE(WaitAllDone());
  // One termination each, in whatever order the stopped run and the termination threads end.
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 4u);
  std::set<int> indices;
  for (int i = 0; i < 3; ++i) {
    const TJobEvent& event = terminations[i];
    indices.insert(event.Index);
    EXPECT_FALSE(event.Finished);
    EXPECT_FALSE(event.Exception) << event.Text;
    if (event.Index > 0) {
      EXPECT_NE(event.Thread, CurrentThreadId());
    }
  }
  EXPECT_EQ(indices, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(terminations[3].Index, -1);
  EXPECT_FALSE(HasProgress(Events(), 1));
  EXPECT_FALSE(HasProgress(Events(), 2));
  // The stopped job's file was finished normally; the others never ran and leave nothing behind.
  EXPECT_GT(std::filesystem::file_size(Scratch("out0.avi")), 0u);
  Component.ClearJobs();
  EXPECT_FALSE(std::filesystem::exists(Scratch("out1.avi")));
}

TEST_F(JobsTest, PauseHoldsTheJobStillUntilResumed) {
  AddJob(true, true);
  Component.StartConversion(1);
  ASSERT_TRUE(WaitFor([](const auto& events) { return HasProgress(events, 0); }));
  Component.PauseAll();
  std::this_thread::sleep_for(500ms);  // the worker reaches its next pause point
  const int progressAtPause = ProgressCount();
  const int frameAtPause = LastFrameNumber();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ProgressCount(), progressAtPause);
  EXPECT_EQ(LastFrameNumber(), frameAtPause);
  EXPECT_TRUE(Terminations().empty());
  // A line from this thread while a worker runs belongs to no job.
  av::av_log(nullptr, AV_LOG_ERROR, "from the main thread\n");
  EXPECT_EQ(Events().back().Text, "from the main thread");
  EXPECT_EQ(Events().back().Index, -1);
  Component.ResumeAll();
  ASSERT_TRUE(WaitAllDone());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 2u);
  EXPECT_TRUE(terminations[0].Finished);
  EXPECT_GT(LastFrameNumber(), frameAtPause);
}

TEST_F(JobsTest, StopWakesAPausedJob) {
  AddJob(true, true);
  Component.StartConversion(1);
  ASSERT_TRUE(WaitFor([](const auto& events) { return HasProgress(events, 0); }));
  Component.PauseAll();
  Component.StopAll();
  ASSERT_TRUE(WaitAllDone());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 2u);
  EXPECT_FALSE(terminations[0].Finished);
  EXPECT_FALSE(terminations[0].Exception) << terminations[0].Text;
}

// A worker blocked where a stop cannot reach it (reading a pipe that gives no data): removing its job
// returns after about a second; the job then belongs to the worker, which releases it when it ends.
TEST_F(JobsTest, RemovingAJobWhoseWorkerIsBlockedLeavesTheJobToTheWorker) {
  const std::string source = Scratch("long.avi");
  testmedia::TClipSpec clipSpec{.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame", .DurationSeconds = 4};
  ASSERT_EQ(testmedia::WriteClip(source, clipSpec), "");
  std::string data;
  {
    std::ifstream file(source, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(file), {});
  }
  const std::string pipe = Scratch("input.fifo");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

  std::mutex releaseMutex;
  std::condition_variable releaseChanged;
  bool released = false;
  std::thread writer([&] {
    const int fd = open(pipe.c_str(), O_WRONLY);
    auto send = [fd](const char* bytes, size_t size) {
      while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written <= 0) return;
        bytes += written;
        size -= static_cast<size_t>(written);
      }
    };
    send(data.data(), data.size() / 2);
    std::unique_lock lock(releaseMutex);
    releaseChanged.wait(lock, [&] { return released; });
    send(data.data() + data.size() / 2, data.size() - data.size() / 2);
    close(fd);
  });
  auto release = [&] {
    {
      std::lock_guard lock(releaseMutex);
      released = true;
    }
    releaseChanged.notify_all();
    writer.join();
  };

  const int index = Component.AddInputFile(pipe);
  if (index < 0 || !Component.SetOutputFile(index, Scratch("from-pipe.avi"))) {
    release();
    FAIL() << Component.LastErrorText();
  }
  Component.StartConversion(1);
  unsigned long worker = 0;
  for (int wait = 0; wait < 6000 && (worker = ThreadBlockedReading(pipe)) == 0; ++wait)
    std::this_thread::sleep_for(10ms);
  if (worker == 0) {
    release();
    FAIL() << "the worker never blocked on the pipe";
  }

  Component.RemoveJob(0);  // the worker does not end: this returns after about a second
  EXPECT_EQ(Component.JobCount(), 0);
  EXPECT_EQ(ThreadBlockedReading(pipe), worker);

  release();
  // The worker sees the stop, finishes the file and ends; its termination goes to nobody.
  for (int wait = 0; wait < 6000 && ThreadAlive(worker); ++wait) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(ThreadAlive(worker));
  EXPECT_TRUE(Terminations().empty());
  EXPECT_GT(std::filesystem::file_size(Scratch("from-pipe.avi")), 0u);
}

// ---- Handlers that change the component while jobs end ----------------------------------------------

// Clearing the jobs from the all-done call does not wait a second for the delivering thread itself;
// the jobs leave the list once the delivery has returned.
TEST_F(JobsTest, ClearJobsFromTheAllDoneCallDoesNotWaitForItself) {
  AddJob(true);
  std::atomic<int64_t> clearMs{-1};
  Component.OnTerminate = [this, &clearMs](int index, bool finished, bool exception, const std::string& message) {
    if (index < 0) {
      const auto start = std::chrono::steady_clock::now();
      Component.ClearJobs();
      clearMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
    Record(TJobEvent{kTerminate, index, CurrentThreadId(), finished, exception, message});
  };
  Component.StartConversion(1);
  ASSERT_TRUE(WaitAllDone());
  EXPECT_LT(clearMs.load(), 200);
  for (int wait = 0; wait < 100 && Component.JobCount() > 0; ++wait) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Component.JobCount(), 0);
  EXPECT_GT(std::filesystem::file_size(Scratch("out0.avi")), 0u);
}

// With two workers, a handler that clears the jobs when the first one ends still gets the other
// worker's termination (it was stopped) and the all-done call.
TEST_F(JobsTest, ClearJobsFromATerminationKeepsTheOtherWorkersTermination) {
  AddJob(true);        // short: ends first
  AddJob(true, true);  // real time: still running then
  Component.OnTerminate = [this](int index, bool finished, bool exception, const std::string& message) {
    if (index == 0) Component.ClearJobs();
    Record(TJobEvent{kTerminate, index, CurrentThreadId(), finished, exception, message});
  };
  Component.StartConversion(2);
  ASSERT_TRUE(WaitAllDone());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 3u);
  EXPECT_EQ(terminations[0].Index, 0);
  EXPECT_EQ(terminations[1].Index, 1);
  EXPECT_FALSE(terminations[1].Finished);
  EXPECT_FALSE(terminations[1].Exception) << terminations[1].Text;
  EXPECT_EQ(terminations[2].Index, -1);
}

// A job refused at its start (no output) releases its files under the component's lock while a
// library line may be logged under CodecLock on another thread: the two locks must never be taken in
// opposite orders. Here a thread holds CodecLock and then logs; the refused job starts meanwhile.
TEST_F(JobsTest, RefusedStartAndALineLoggedUnderCodecLockDoNotDeadlock) {
  AddJob(false);
  std::promise<void> codecLockHeld;
  auto logger = std::async(std::launch::async, [&codecLockHeld] {
    std::lock_guard lock(CodecLock);
    codecLockHeld.set_value();
    std::this_thread::sleep_for(300ms);  // the start below waits for CodecLock meanwhile, if it takes it
    av::av_log(nullptr, AV_LOG_ERROR, "logged under CodecLock\n");
  });
  codecLockHeld.get_future().wait();
  auto start = std::async(std::launch::async, [this] { Component.StartConversion(1); });
  const bool ended = start.wait_for(10s) == std::future_status::ready && logger.wait_for(10s) == std::future_status::ready;
  if (!ended) {
    ADD_FAILURE() << "the component lock and CodecLock deadlocked";
    std::_Exit(1);  // the deadlocked threads cannot be joined
  }
  ASSERT_TRUE(WaitAllDone());
  EXPECT_TRUE(Terminations()[0].Exception);
}

// Detaching an event while a job runs: once SetEvent has returned, the old handler never runs again.
TEST_F(JobsTest, DetachedProgressHandlerNeverRunsAfterSetEvent) {
  AddJob(true, true);
  std::atomic<int> calls{0};
  std::atomic<bool> detached{false};
  std::atomic<bool> calledAfterDetach{false};
  Component.OnProgress = [&](int, int, int, int, float, float, int64_t, int) {
    ++calls;
    if (detached) calledAfterDetach = true;
  };
  Component.StartConversion(1);
  for (int wait = 0; wait < 500 && calls == 0; ++wait) std::this_thread::sleep_for(10ms);
  ASSERT_GT(calls.load(), 0);
  Component.SetEvent(&TCustomFFmpegComponent::OnProgress, TProgressEvent{});
  detached = true;
  std::this_thread::sleep_for(400ms);
  EXPECT_FALSE(calledAfterDetach);
  Component.SetEvent(&TCustomFFmpegComponent::OnTerminate, TTerminateEvent{});
  Component.StopAll();
  Component.ClearJobs();
  EXPECT_EQ(Component.JobCount(), 0);
}

// ---- Several jobs at once ------------------------------------------------------------------------------

// Jobs started one by one run side by side, each on a thread of its own; every event names its job,
// each job ends once, and the all-done call comes once, after the last of them.
TEST_F(JobsTest, StartedJobsRunSideBySideEachUnderItsOwnIndex) {
  for (int i = 0; i < 3; ++i) AddJob(true, true);  // real time: each lasts about a second
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Component.StartJob(i)) << Component.LastErrorText();
  EXPECT_EQ(Component.RunningJobs(), 3);
  EXPECT_FALSE(Component.StartJob(1));
  EXPECT_EQ(Component.LastErrorText(), "Job 1 has already started");
  EXPECT_FALSE(Component.StartJob(3));
  ASSERT_TRUE(WaitFor([](const auto& events) { return HasProgress(events, 0) && HasProgress(events, 1) &&
                                                      HasProgress(events, 2); }));
  // All three were converting at once: none had ended when the last one reported progress.
  EXPECT_TRUE(Terminations().empty());
  ASSERT_TRUE(WaitAllDone());
  EXPECT_EQ(Component.RunningJobs(), 0);

  std::map<int, std::set<unsigned long>> threads;
  std::map<int, int> ends;
  bool endedBefore[3] = {};
  for (const TJobEvent& event : Events()) {
    if (event.Index < 0) continue;
    ASSERT_LT(event.Index, 3);
    EXPECT_FALSE(endedBefore[event.Index]) << "an event of job " << event.Index << " after its end";
    if (event.Kind == kTerminate) {
      endedBefore[event.Index] = true;
      ++ends[event.Index];
      EXPECT_TRUE(event.Finished);
      EXPECT_FALSE(event.Exception) << event.Text;
    } else if (event.Kind == kProgress) {
      threads[event.Index].insert(event.Thread);
    }
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ends[i], 1);
    EXPECT_EQ(threads[i].size(), 1u);
  }
  EXPECT_NE(*threads[0].begin(), *threads[1].begin());
  EXPECT_NE(*threads[1].begin(), *threads[2].begin());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 4u);
  EXPECT_EQ(terminations.back().Index, -1);
}

// An ended job taken out (here from inside its own termination event) leaves its position empty: the
// job still running keeps its index for its remaining events, and the next job gets a new one.
TEST_F(JobsTest, ReleasingAnEndedJobRenumbersNoOther) {
  std::atomic<int> releasedInEvent = -1;
  Component.OnTerminate = [this, &releasedInEvent](int index, bool finished, bool exception,
                                                   const std::string& message) {
    if (index == 0 && Component.ReleaseJob(0)) releasedInEvent = 0;
    Record(TJobEvent{kTerminate, index, CurrentThreadId(), finished, exception, message});
  };
  AddJob(true);        // ends quickly
  AddJob(true, true);  // real time: still running when the first has ended
  ASSERT_TRUE(Component.StartJob(0));
  ASSERT_TRUE(Component.StartJob(1));
  ASSERT_TRUE(WaitFor([](const auto& events) {
    return std::any_of(events.begin(), events.end(), [](const TJobEvent& e) { return e.Kind == kTerminate; });
  }));
  EXPECT_EQ(releasedInEvent, 0);
  EXPECT_FALSE(Component.ReleaseJob(1));  // still converting
  EXPECT_EQ(Component.LastErrorText(), "Job 1 has not ended");
  EXPECT_FALSE(Component.ReleaseJob(0));  // already out
  EXPECT_EQ(Component.JobCount(), 2);
  const size_t eventsBefore = Events().size();

  const int next = AddJob(true, true);
  EXPECT_EQ(next, 2);
  ASSERT_TRUE(Component.StartJob(next));
  ASSERT_TRUE(WaitAllDone());
  const auto events = Events();
  bool progressOfJob1AfterRelease = false;
  for (size_t i = eventsBefore; i < events.size(); ++i) {
    EXPECT_NE(events[i].Index, 0) << events[i].Text;
    progressOfJob1AfterRelease = progressOfJob1AfterRelease || (events[i].Kind == kProgress && events[i].Index == 1);
  }
  EXPECT_TRUE(progressOfJob1AfterRelease);
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 4u);  // 0, then 1 and 2 in either order, then all done
  EXPECT_EQ(terminations[0].Index, 0);
  EXPECT_EQ((std::set<int>{terminations[1].Index, terminations[2].Index}), (std::set<int>{1, 2}));
  EXPECT_EQ(terminations[3].Index, -1);

  // Ended jobs can all be released; clearing the list starts the indexes again at 0.
  EXPECT_TRUE(Component.ReleaseJob(1));
  EXPECT_TRUE(Component.ReleaseJob(2));
  EXPECT_EQ(Component.JobCount(), 3);
  Component.ClearJobs();
  EXPECT_EQ(Component.JobCount(), 0);
  EXPECT_EQ(AddJob(false), 0);
}

// Stopping one job (a skipped file) ends it as stopped; the other goes on to its end.
TEST_F(JobsTest, StopJobStopsThatJobAlone) {
  for (int i = 0; i < 2; ++i) AddJob(true, true);
  const int notStarted = AddJob(true);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Component.StartJob(i));
  ASSERT_TRUE(WaitFor([](const auto& events) { return HasProgress(events, 0) && HasProgress(events, 1); }));
  Component.StopJob(1);
  Component.StopJob(7);  // no such job: nothing
  ASSERT_TRUE(WaitFor([](const auto& events) {
    return std::any_of(events.begin(), events.end(), [](const TJobEvent& e) { return e.Kind == kTerminate; });
  }));
  // A job that never started reports its end from a termination thread, and is not run afterwards.
  Component.StopJob(notStarted);
  EXPECT_FALSE(Component.StartJob(notStarted));
  ASSERT_TRUE(WaitAllDone());
  std::map<int, bool> finished;
  for (const TJobEvent& event : Terminations()) finished[event.Index] = event.Finished;
  EXPECT_EQ(Terminations().front().Index, 1);
  EXPECT_FALSE(finished[1]);
  EXPECT_TRUE(finished[0]);
  EXPECT_FALSE(finished[notStarted]);
  EXPECT_EQ(Terminations().size(), 4u);
  EXPECT_EQ(Terminations().back().Index, -1);
}

// Pause and resume act on every running job.
TEST_F(JobsTest, PauseAllHoldsEveryStartedJob) {
  for (int i = 0; i < 2; ++i) AddJob(true, true);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Component.StartJob(i));
  ASSERT_TRUE(WaitFor([](const auto& events) { return HasProgress(events, 0) && HasProgress(events, 1); }));
  Component.PauseAll();
  std::this_thread::sleep_for(1500ms);  // longer than either job has left
  EXPECT_TRUE(Terminations().empty());
  EXPECT_EQ(Component.RunningJobs(), 2);
  Component.ResumeAll();
  ASSERT_TRUE(WaitAllDone());
  for (const TJobEvent& event : Terminations()) EXPECT_TRUE(event.Finished);
}

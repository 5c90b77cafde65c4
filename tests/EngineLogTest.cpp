// The engine log: library messages filtered by level, joined into lines per thread, prefixed with their
// origin and delivered to the component's OnLog.
#include <gtest/gtest.h>

#include <cinttypes>
#include <mutex>
#include <thread>
#include <vector>

#include "EngineLog.h"
#include "FFmpegComponent.h"
#include "Format.h"

namespace {

// One OnLog call as received: the index passed, its level and the line text.
struct TLoggedLine {
  int Index;
  TLogLevel Level;
  std::string Text;
};

// A bound component that records every OnLog call.
class EngineLogTest : public ::testing::Test {
 protected:
  // The libraries are bound before OnLog is set. The handler takes the mutex because lines can be
  // delivered from threads other than the test's own.
  void SetUp() override {
    ASSERT_TRUE(Component.BindMediaLibraries("", true)) << Component.LastErrorText();
    Component.OnLog = [this](int index, TLogLevel level, const std::string& text) {
      std::lock_guard lock(Mutex);
      Lines.push_back({index, level, text});
    };
  }

  // Returns a copy made under the lock, so a test reads a stable snapshot while other threads may
  // still be logging.
  std::vector<TLoggedLine> Logged() {
    std::lock_guard lock(Mutex);
    return Lines;
  }

  std::mutex Mutex;
  std::vector<TLoggedLine> Lines;
  ZUVerivERO Component;  // last: destroyed first
};

}  // namespace

// A message without a line end produces no OnLog call. The held text is joined to the next
// fragment from the same thread. A message with no object arrives with index -1, and AV_LOG_INFO
// maps to llInfo.
TEST_F(EngineLogTest, FragmentIsHeldUntilItsLineEnds) {
  av::av_log(nullptr, AV_LOG_INFO, "first part, ");
  EXPECT_TRUE(Logged().empty());
  av::av_log(nullptr, AV_LOG_INFO, "%s\n", "second part");
  const auto lines = Logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, "first part, second part");
  EXPECT_EQ(lines[0].Index, -1);
  EXPECT_EQ(lines[0].Level, llInfo);
}

// "three" stays held until the lone line feed ends it, so exactly three calls arrive, each at the
// error level.
TEST_F(EngineLogTest, SeveralLinesInOneMessageArriveOneByOne) {
  av::av_log(nullptr, AV_LOG_ERROR, "one\ntwo\nthree");
  av::av_log(nullptr, AV_LOG_ERROR, "\n");
  const auto lines = Logged();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Text, "one");
  EXPECT_EQ(lines[1].Text, "two");
  EXPECT_EQ(lines[2].Text, "three");
  EXPECT_EQ(lines[0].Level, llError);
}

// The turn counter forces the order alpha, beta, one, two across the two threads. A single buffer
// shared by both threads would mix their fragments instead of giving "alpha one" and "beta two".
TEST_F(EngineLogTest, EachThreadJoinsItsOwnFragments) {
  std::mutex turnMutex;
  std::condition_variable turnChanged;
  int turn = 0;
  auto takeTurn = [&](int mine, const char* text) {
    std::unique_lock lock(turnMutex);
    turnChanged.wait(lock, [&] { return turn == mine; });
    av::av_log(nullptr, AV_LOG_INFO, "%s", text);
    ++turn;
    turnChanged.notify_all();
  };
  // The fragments interleave: A, B, A, B.
  std::thread a([&] {
    takeTurn(0, "alpha ");
    takeTurn(2, "one\n");
  });
  std::thread b([&] {
    takeTurn(1, "beta ");
    takeTurn(3, "two\n");
  });
  a.join();
  b.join();
  const auto lines = Logged();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, "alpha one");
  EXPECT_EQ(lines[1].Text, "beta two");
}

// The first line from an object starts with its class name and the address of its class descriptor
// in sixteen uppercase hex digits. The descriptor is read before the context is freed.
TEST_F(EngineLogTest, FirstLineOfAnObjectCarriesItsOrigin) {
  AVFormatContext* context = av::avformat_alloc_context();
  ASSERT_NE(context, nullptr);
  av::av_log(context, AV_LOG_INFO, "hello ");
  av::av_log(context, AV_LOG_INFO, "world\n");
  const auto descriptor = reinterpret_cast<uintptr_t>(context->av_class);
  av::avformat_free_context(context);
  const auto lines = Logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, Format("[NULL @ %016" PRIXPTR "]hello world", descriptor));
}

// With the threshold at error, info and warning messages are dropped and only the error line
// reaches OnLog.
TEST_F(EngineLogTest, LevelAboveTheThresholdIsDropped) {
  Component.SetLogLevel(llError);
  av::av_log(nullptr, AV_LOG_INFO, "dropped\n");
  av::av_log(nullptr, AV_LOG_ERROR, "kept\n");
  av::av_log(nullptr, AV_LOG_WARNING, "dropped too\n");
  const auto lines = Logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, "kept");
}

// A fragment too long to hold is delivered cut to 2047 characters without waiting for a line end.
// The other 953 characters are dropped, so the following line arrives as just "next".
TEST_F(EngineLogTest, OverlongFragmentIsDeliveredRatherThanHeldForever) {
  const std::string longText(3000, 'x');
  av::av_log(nullptr, AV_LOG_INFO, "%s", longText.c_str());
  av::av_log(nullptr, AV_LOG_INFO, "next\n");
  const auto lines = Logged();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, std::string(2047, 'x'));
  EXPECT_EQ(lines[1].Text, "next");
}

// Starting a conversion discards held fragments, so "stale " never joins the next line.
TEST_F(EngineLogTest, StartingAConversionDropsUnfinishedFragments) {
  av::av_log(nullptr, AV_LOG_INFO, "stale ");
  Component.StartConversion(1);  // no jobs: nothing runs
  av::av_log(nullptr, AV_LOG_INFO, "fresh\n");
  const auto lines = Logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, "fresh");
}

// A second component receives messages while it is alive. After its scope ends only the fixture's
// component gets "to one", so delivered stays at 1 while the fixture holds both lines.
TEST_F(EngineLogTest, DestroyedComponentReceivesNothing) {
  int delivered = 0;
  {
    ZUVerivERO other;
    other.OnLog = [&](int, TLogLevel, const std::string&) { ++delivered; };
    av::av_log(nullptr, AV_LOG_INFO, "to both\n");
  }
  av::av_log(nullptr, AV_LOG_INFO, "to one\n");
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(Logged().size(), 2u);
}

// Find returns the record for an id and creates one when absent. After Clear, lookups give empty
// text, and the freed first record goes to whichever id is asked first.
TEST(LogList, FindTakesTheFirstRecordThenChains) {
  TLogList list;
  list.Find(7).Text = "seven";
  EXPECT_EQ(list.Find(7).Text, "seven");
  list.Find(9).Text = "nine";
  EXPECT_EQ(list.Find(9).Text, "nine");
  EXPECT_EQ(list.Find(7).Text, "seven");
  list.Clear();
  EXPECT_EQ(list.Find(9).Text, "");  // the freed first record is taken again
  EXPECT_EQ(list.Find(7).Text, "");
}

// Records of threads whose lines all ended go, so that a long run of jobs, each with threads of its
// own, leaves none behind; a chained record moves up when the first goes.
TEST(LogList, ForgetDropsEndedThreads) {
  TLogList list;
  list.Find(7).Text = "seven";
  list.Find(9).Text = "nine";
  list.Find(11).Text = "eleven";
  EXPECT_EQ(list.Records(), 3);
  list.Forget(7);  // the first
  EXPECT_EQ(list.Records(), 2);
  EXPECT_EQ(list.Find(9).Text, "nine");
  EXPECT_EQ(list.Find(11).Text, "eleven");
  EXPECT_EQ(list.Records(), 2);
  list.Forget(9);
  list.Forget(12);  // no record: nothing
  list.Forget(11);
  EXPECT_EQ(list.Records(), 1);
  EXPECT_EQ(list.Find(13).Text, "");  // the free first record
  EXPECT_EQ(list.Records(), 1);
}


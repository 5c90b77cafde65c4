// The sync arithmetic of the video and audio output stages.
#include <gtest/gtest.h>

#include "OutputSync.h"

namespace {

// One row per scenario for VideoFramesToEmit. Opts is the output position passed in by reference,
// and OptsAfter is what the call must leave in it.
struct TVideoCase {
  const char* Name;
  int Method;
  double TimeBase;
  double SyncIpts;  // source time in seconds
  int64_t Opts;     // output position before
  int Frames;
  int64_t OptsAfter;
};

// With a 1/25 time base, a source time 15 periods in against output position 10 expects five
// frames under methods -1 and 1. The same input under method 2 gives one frame and moves opts to
// 15. For the time-base rows, 2.5 s over 0.002 is 1250 periods, and 1250 − 1000 gives 250 frames.
// With 0.001 the output simply follows the input, so opts becomes 2500.
TEST(VideoSyncTest, FramesToEmitFollowTheSourceClock) {
  const double tb = 1.0 / 25;
  const TVideoCase cases[] = {
      {"on time", -1, tb, 10 * tb, 10, 1, 10},
      {"gap of five periods repeats five times", -1, tb, 15 * tb, 10, 5, 10},
      {"two periods behind drops", -1, tb, 8 * tb, 10, 0, 10},
      {"1.05 ahead emits one", 1, tb, 11.05 * tb, 10, 1, 10},
      {"1.5 ahead emits two", 1, tb, 11.5 * tb, 10, 2, 10},
      {"2.5 ahead emits two (halves to even)", 1, tb, 12.5 * tb, 10, 2, 10},
      {"3.5 ahead emits four (halves to even)", 1, tb, 13.5 * tb, 10, 4, 10},
      {"method 2 jumps instead of repeating", 2, tb, 15 * tb, 10, 1, 15},
      {"method 2 still drops", 2, tb, 8 * tb, 10, 0, 10},
      {"off follows the input", 0, tb, 15 * tb, 10, 1, 15},
      {"automatic with a millisecond time base is off", -1, 0.001, 2.5, 10, 1, 2500},
      {"automatic with a coarser time base is on", -1, 0.002, 2.5, 1000, 250, 1000},
  };
  for (const TVideoCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int64_t opts = c.Opts;
    EXPECT_EQ(VideoFramesToEmit(c.Method, c.TimeBase, c.SyncIpts, opts), c.Frames);
    EXPECT_EQ(opts, c.OptsAfter);
  }
}

// Delta is counted in samples. Bytes assume 16-bit samples, so 22050 samples in stereo give 22050
// × 4 bytes. Compensation is checked only for Compensate rows. Placed tells whether the chunk
// itself still goes out after the action.
struct TAudioCase {
  const char* Name;
  double Delta;
  int Method;
  bool IsStart;
  int EncoderRate, DecoderRate, Channels, ChunkSize;
  TAudioSyncAction::TKind Kind;
  int Bytes;
  int Compensation;
  bool Placed;
};

// Trim rows convert output samples to input bytes. For example, 4410 samples at 44100 Hz become
// 2205 samples at 22050 Hz, times 2 bytes, giving 4410. A lead of 8820 stereo samples is 35280
// bytes, which exceeds the 8192-byte chunk. Compensation is clamped to ±Method.
TEST(AudioSyncTest, ActionsFollowTheDriftRules) {
  using A = TAudioSyncAction;
  const TAudioCase cases[] = {
      {"30 samples change nothing", 30, 1, true, 44100, 44100, 2, 4096, A::None, 0, 0, false},
      {"half a second late at the start inserts silence", 22050, 1, true, 44100, 44100, 2, 4096, A::Insert,
       22050 * 4, 0, true},
      {"small lag at the start is placed", 100, 1, true, 44100, 44100, 2, 4096, A::Insert, 400, 0, true},
      {"early start trims the chunk's head", -1000, 1, true, 44100, 44100, 2, 8192, A::Trim, 4000, 0, true},
      {"a chunk shorter than the lead is dropped whole", -8820, 1, true, 44100, 44100, 2, 8192, A::Trim, 8192, 0,
       false},
      {"trim counts input samples at the input rate", -4410, 1, true, 44100, 22050, 1, 8192, A::Trim, 4410, 0,
       true},
      {"small drift after the start with async 1 stays", 80, 1, false, 44100, 44100, 2, 4096, A::None, 0, 0,
       false},
      {"small drift is compensated", 80, 100, false, 44100, 44100, 2, 4096, A::Compensate, 0, 80, false},
      {"compensation is clamped to the async value", 200, 100, false, 44100, 44100, 2, 4096, A::Compensate, 0, 100,
       false},
      {"negative compensation is clamped too", -300, 100, false, 44100, 44100, 2, 4096, A::Compensate, 0, -100,
       false},
      {"large drift after the start inserts silence", 5000, 100, false, 44100, 44100, 2, 4096, A::Insert, 20000, 0,
       true},
  };
  for (const TAudioCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // 0.1 is the drift threshold in seconds. At 44100 Hz that is 4410 samples, so a delta of 5000
    // after the start inserts silence.
    const A action =
        AudioSyncAction(c.Delta, c.Method, c.IsStart, 0.1, c.EncoderRate, c.DecoderRate, c.Channels, c.ChunkSize);
    EXPECT_EQ(action.Kind, c.Kind);
    EXPECT_EQ(action.Bytes, c.Bytes);
    EXPECT_EQ(action.Compensation, c.Compensation);
    EXPECT_EQ(action.Placed, c.Placed);
  }
}

// Each chunk holds 1000 sample frames. A drift of 200000 samples forces silence up to the padding
// cap.
TEST(AudioSyncTest, CappedSilenceKeepsWholeSampleFramesForEveryChannelCount) {
  for (int channels : {1, 2, 3, 5, 6, 8}) {
    SCOPED_TRACE(channels);
    const int chunk = 1000 * 2 * channels;
    const TAudioSyncAction action = AudioSyncAction(200000, 1, true, 0.1, 48000, 48000, channels, chunk);
    ASSERT_EQ(action.Kind, TAudioSyncAction::Insert);
    EXPECT_FALSE(action.Placed);  // the next chunk is placed again
    EXPECT_EQ(action.Bytes % (2 * channels), 0);
    // These two bounds require the silence to be the largest whole number of sample frames that
    // still fits under kMaxPaddedChunk together with the chunk.
    EXPECT_LE(action.Bytes + chunk, kMaxPaddedChunk);
    EXPECT_GT(action.Bytes + chunk, kMaxPaddedChunk - 2 * channels);
  }
}

}  // namespace

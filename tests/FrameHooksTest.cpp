// Picture pre-processing in real conversions: the video hook modules gated by time ranges and by the
// before-hook event, the custom hook's bitmap with its update and stop, handler failures, a picture
// size change, and deinterlacing of a generated interlaced clip.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ostream>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "FFmpegComponent.h"
#include "TestMedia.h"

using namespace testmedia;
using namespace std::chrono_literals;

namespace {

constexpr int kFrameMicroseconds = 40000;  // 25 pictures a second
constexpr int kHookClipPictures = 150;

// Six seconds of small pictures, 25 a second, no sound.
TClipSpec HookClipSpec() {
  return {.Container = "avi", .VideoEncoder = "mpeg4", .Width = 64, .Height = 48, .DurationSeconds = 6.0};
}

// One second of interlaced pictures whose box moves between the fields, stored losslessly.
TClipSpec InterlacedClipSpec() {
  return {.Container = "matroska", .VideoEncoder = "ffv1", .Width = 160, .Height = 120, .Interlaced = true};
}

// A variable of the test hook module, which the engine has loaded into this process.
template <typename T>
T& HookModuleVariable(const char* name) {
  void* handle = dlopen(HOOK_COMPLETE, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) throw std::runtime_error("the test hook module is not loaded");
  T* variable = static_cast<T*>(dlsym(handle, name));
  dlclose(handle);  // the engine's own reference keeps it loaded
  if (!variable) throw std::runtime_error(std::string("no variable ") + name);
  return *variable;
}

// The times of the pictures the test hook module processed, in order.
std::vector<int64_t> ProcessedPts() {
  const int count = HookModuleVariable<int>("TestHookProcessCount");
  const int64_t* pts = &HookModuleVariable<int64_t>("TestHookProcessedPts");
  return std::vector<int64_t>(pts, pts + count);
}

// The times of the hook clip's pictures n with first <= n <= last.
std::vector<int64_t> PictureTimes(int first, int last) {
  std::vector<int64_t> times;
  for (int n = first; n <= last; ++n) times.push_back(int64_t{n} * kFrameMicroseconds);
  return times;
}

// One decoded picture: its size and its three planes, rows packed.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Planes[3];
  int Luma(int x, int y) const { return Planes[0][static_cast<size_t>(y) * Width + x]; }
  bool operator==(const TPicture&) const = default;
};

std::vector<TPicture> DecodePictures(const std::string& path) {
  std::vector<TPicture> pictures;
  std::string error;
  const int count = DecodeVideoFrames(
      path,
      [&](const AVFrame& frame) {
        EXPECT_EQ(frame.format, AV_PIX_FMT_YUV420P);
        TPicture picture{frame.width, frame.height, {}};
        for (int plane = 0; plane < 3; ++plane) {
          const int w = plane ? (frame.width + 1) / 2 : frame.width;
          const int h = plane ? (frame.height + 1) / 2 : frame.height;
          for (int y = 0; y < h; ++y) {
            const uint8_t* row = frame.data[plane] + static_cast<ptrdiff_t>(y) * frame.linesize[plane];
            picture.Planes[plane].insert(picture.Planes[plane].end(), row, row + w);
          }
        }
        pictures.push_back(std::move(picture));
      },
      &error);
  EXPECT_GE(count, 0) << error;
  return pictures;
}

// How combed a picture is: the vertical second difference of each line against its neighbours (the
// other field) over the same against the lines two away (its own field). Progressive pictures give
// about 0.5 to 0.9, pictures whose fields were taken at different instants of a motion well above 1.
double CombRatio(const uint8_t* pixels, int rowStride, int pixelStep, int width, int height) {
  double adjacent = 0, sameField = 0;
  for (int y = 2; y + 2 < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto at = [&](int row) { return int{pixels[static_cast<ptrdiff_t>(row) * rowStride + x * pixelStep]}; };
      adjacent += std::abs(2 * at(y) - at(y - 1) - at(y + 1));
      sameField += std::abs(2 * at(y) - at(y - 2) - at(y + 2));
    }
  return sameField > 0 ? adjacent / sameField : 0.0;
}

double CombRatio(const TPicture& picture) {
  return CombRatio(picture.Planes[0].data(), picture.Width, 1, picture.Width, picture.Height);
}

// The green bytes of the bitmap follow the picture's brightness closely enough to show combing.
double CombRatio(const THookBitmap& bitmap) {
  return CombRatio(bitmap.ScanLine(0) + 1, bitmap.Stride(), 3, bitmap.Width(), bitmap.Height());
}

// A handler's drawing: a red rectangle above the moving box.
constexpr int kRectLeft = 8, kRectTop = 4, kRectRight = 24, kRectBottom = 14;
constexpr int kRedLuma = 82;  // 16 + 0.257 x 255
void DrawRectangle(THookBitmap& bitmap) { bitmap.FillRect(kRectLeft, kRectTop, kRectRight, kRectBottom, 0, 0, 255); }
bool HasRectangle(const TPicture& picture) { return std::abs(picture.Luma(16, 9) - kRedLuma) <= 4; }

// ---- Conversions through the engine ----------------------------------------------------------------

class FrameHooks : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    av::av_log_set_level(AV_LOG_QUIET);
    Engine.PrepareJob();
    Engine.FLogCallback = [this](TCustomFFmpeg&, int level, const std::string& text) {
      std::lock_guard lock(FLogMutex);
      Log.emplace_back(level, text);
    };
  }
  void TearDown() override { Engine.FreeFileState(); }

  // Converts to a lossless output (unless the options choose another codec), so the output's pixels
  // are the pre-processed pictures. The job's files stay open until TearDown, so the hook state can
  // be inspected.
  void Convert(const std::string& input, const std::string& output,
               const std::vector<std::pair<std::string, std::string>>& options = {}) {
    ASSERT_TRUE(Engine.OpenInputFile(input)) << Engine.FLastErrorText;
    Engine.SetOption("vcodec", "ffv1");
    for (const auto& [name, value] : options) Engine.SetOption(name, value);
    ASSERT_TRUE(Engine.OpenOutputFile(output)) << Engine.FLastErrorText;
    ASSERT_NO_THROW(Engine.Transcode());
    EXPECT_TRUE(Engine.FFinished);
  }

  bool Logged(int level, const std::string& text) {
    std::lock_guard lock(FLogMutex);
    for (const auto& line : Log)
      if (line.first == level && line.second == text) return true;
    return false;
  }

  TCustomFFmpeg Engine;
  std::mutex FLogMutex;
  std::vector<std::pair<int, std::string>> Log;
};

TEST_F(FrameHooks, WithoutHooksOrDeinterlacingPicturesAreUntouchedAndNothingIsAllocated) {
  const std::string input = WriteScratchClip("hooks.avi", HookClipSpec());
  const std::string output = Scratch("plain.mkv");
  Convert(input, output);
  EXPECT_EQ(Engine.FHookFrameNumber, kHookClipPictures);
  EXPECT_EQ(Engine.FHookBufferPool, nullptr);
  EXPECT_EQ(Engine.FHookRGBBuffer, nullptr);
  EXPECT_EQ(Engine.FHookBitmap, nullptr);
  EXPECT_EQ(Engine.FToRGBContext, nullptr);
  EXPECT_EQ(Engine.FDeinterlacer, nullptr);
  EXPECT_EQ(DecodePictures(output), DecodePictures(input));
}

TEST_F(FrameHooks, CustomHookDrawingReachesTheOutputOnlyWithUpdate) {
  const std::string input = WriteScratchClip("hooks.avi", HookClipSpec());
  const std::vector<TPicture> decoded = DecodePictures(input);
  ASSERT_EQ(decoded.size(), size_t{kHookClipPictures});
  ASSERT_FALSE(HasRectangle(decoded[0]));

  for (const bool update : {true, false}) {
    SCOPED_TRACE(update ? "update" : "no update");
    Engine.PrepareJob();
    Engine.FCustomHookCallback = [update](TCustomFFmpeg&, THookBitmap& bitmap, int, int64_t, bool& AUpdate, bool&) {
      DrawRectangle(bitmap);
      if (!update) AUpdate = false;
    };
    const std::string output = Scratch(update ? "drawn.mkv" : "not_drawn.mkv");
    Convert(input, output);
    const std::vector<TPicture> pictures = DecodePictures(output);
    ASSERT_EQ(pictures.size(), decoded.size());
    if (update) {
      for (const TPicture& picture : pictures) EXPECT_TRUE(HasRectangle(picture));
      // Away from the rectangle the picture survives the round trip through the bitmap.
      EXPECT_NEAR(pictures[0].Luma(50, 40), decoded[0].Luma(50, 40), 3);
    } else {
      EXPECT_EQ(pictures, decoded);
    }
  }
}

TEST_F(FrameHooks, EncoderWithBFramesGetsEachPicturesOwnDrawing) {
  // With B-frames the encoder takes several pictures before it encodes them; each must keep what the
  // hook drew on it, though the next pictures are drawn meanwhile.
  const std::string input = WriteScratchClip("hooks.avi", HookClipSpec());
  auto squareLeft = [](int frameNumber) { return 4 * (frameNumber % 12); };
  Engine.FCustomHookCallback = [&](TCustomFFmpeg&, THookBitmap& bitmap, int frameNumber, int64_t, bool&, bool&) {
    bitmap.FillRect(0, 0, bitmap.Width(), 12, 0, 0, 0);
    bitmap.FillRect(squareLeft(frameNumber), 2, squareLeft(frameNumber) + 8, 10, 255, 255, 255);
  };
  const std::string output = Scratch("delayed.avi");
  Convert(input, output, {{"vcodec", "mpeg4"}, {"bf", "2"}, {"qscale", "2"}});
  const std::vector<TPicture> pictures = DecodePictures(output);
  ASSERT_EQ(pictures.size(), size_t{kHookClipPictures});
  for (size_t n = 0; n < pictures.size(); ++n) {
    int left = 0;
    while (left < 64 && pictures[n].Luma(left, 6) < 128) ++left;
    EXPECT_EQ(left, squareLeft(int(n) + 1)) << n;
  }
}

// The custom hook sees every decoded picture, so it tells how far the input was read: a cut at one
// second of a six-second clip stops reading there, also when the AAC encoder holds the last partial
// frame of sound back (the muxer's sound never reaches the cut before the end).
TEST_F(FrameHooks, CutStopsReadingTheInputAtTheCut) {
  TClipSpec clipSpec = HookClipSpec();
  clipSpec.Container = "matroska";
  clipSpec.AudioEncoder = "aac";
  const std::string input = WriteScratchClip("sound.mkv", clipSpec);
  int decoded = 0;
  Engine.FCustomHookCallback = [&](TCustomFFmpeg&, THookBitmap&, int, int64_t, bool&, bool&) { ++decoded; };
  const std::string output = Scratch("cut.mp4");
  Convert(input, output, {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"t", "1"}});
  EXPECT_EQ(DecodeVideoFrames(output, nullptr), 25);
  // A second of pictures, and what the demuxer's interleaving and the decoder's delay bring along.
  EXPECT_GE(decoded, 25);
  EXPECT_LE(decoded, 35);
}

TEST_F(FrameHooks, HandlerThatRaisesIsLoggedAndOfferedTheNextPicture) {
  const std::string input = WriteScratchClip("hooks.avi", HookClipSpec());
  std::vector<int> offered;
  Engine.FCustomHookCallback = [&](TCustomFFmpeg&, THookBitmap& bitmap, int frameNumber, int64_t, bool&, bool&) {
    offered.push_back(frameNumber);
    DrawRectangle(bitmap);
    if (frameNumber == 3) throw std::runtime_error("cannot draw");
  };
  const std::string output = Scratch("raised.mkv");
  Convert(input, output);
  EXPECT_TRUE(Logged(0, "Error occurs OnCustomHook: cannot draw"));
  EXPECT_EQ(offered.size(), size_t{kHookClipPictures});
  const std::vector<TPicture> pictures = DecodePictures(output);
  ASSERT_EQ(pictures.size(), size_t{kHookClipPictures});
  EXPECT_TRUE(HasRectangle(pictures[1]));
  EXPECT_FALSE(HasRectangle(pictures[2]));  // picture 3 keeps its decoded pixels
  EXPECT_TRUE(HasRectangle(pictures[3]));
}

TEST_F(FrameHooks, PictureSizeChangeGetsABitmapOfTheNewSize) {
  // Two MPEG-2 streams of different sizes, one after the other: the decoder changes size mid-stream.
  const std::string small = WriteScratchClip("small.m2v", {.VideoEncoder = "mpeg2video", .Width = 64, .Height = 48});
  const std::string large = WriteScratchClip("large.m2v", {.VideoEncoder = "mpeg2video", .Width = 96, .Height = 64});
  const std::string joined = Scratch("joined.m2v");
  {
    std::ofstream out(joined, std::ios::binary);
    for (const std::string& part : {small, large}) {
      std::ifstream in(part, std::ios::binary);
      out << in.rdbuf();
    }
  }
  std::vector<std::pair<int, int>> sizes;
  bool bitmapMatches = true;
  Engine.FCustomHookCallback = [&](TCustomFFmpeg& engine, THookBitmap& bitmap, int, int64_t, bool&, bool&) {
    if (sizes.empty() || sizes.back() != std::pair{bitmap.Width(), bitmap.Height()})
      sizes.emplace_back(bitmap.Width(), bitmap.Height());
    bitmapMatches = bitmapMatches && engine.FHookBitmap.get() == &bitmap;
  };
  Convert(joined, Scratch("joined.mkv"));
  EXPECT_TRUE(bitmapMatches);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{64, 48}, {96, 64}}));
  EXPECT_EQ(Engine.FHookFrameNumber, DecodeVideoFrames(joined, nullptr));
}

TEST_F(FrameHooks, DeinterlacingRemovesTheCombingOfEveryPictureAndKeepsTheTiming) {
  const TClipSpec clipSpec = InterlacedClipSpec();
  const std::string input = WriteScratchClip("interlaced.mkv", clipSpec);
  const std::vector<TPicture> combed = DecodePictures(input);
  ASSERT_EQ(combed.size(), size_t(clipSpec.VideoFrameCount()));
  for (const TPicture& picture : combed) EXPECT_GT(CombRatio(picture), 2.0);

  const std::string output = Scratch("deinterlaced.mkv");
  Convert(input, output, {{"deinterlace", ""}});
  EXPECT_FALSE(Logged(0, "deinterlace error."));
  const std::vector<TPicture> pictures = DecodePictures(output);
  ASSERT_EQ(pictures.size(), combed.size());
  const int row = BoxTop(clipSpec.Height) + BoxSize(clipSpec.Height) / 2;
  for (size_t n = 0; n < pictures.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_LT(CombRatio(pictures[n]), 1.0);  // the first and the last picture too
    // Each picture shows its own instant: the box's left edge lies where one of its fields had it.
    int left = 0;
    while (left < clipSpec.Width && pictures[n].Luma(left, row) < 180) ++left;
    const int first = BoxLeft(int(2 * n), clipSpec.Width, clipSpec.Height);
    const int second = BoxLeft(int(2 * n + 1), clipSpec.Width, clipSpec.Height);
    EXPECT_GE(left, std::min(first, second) - 1);
    EXPECT_LE(left, std::max(first, second) + 1);
  }
  const TProbedFile in = ProbeFile(input), out = ProbeFile(output);
  ASSERT_EQ(out.Error, "");
  EXPECT_NEAR(out.Duration, in.Duration, kFrameMicroseconds / 2);
}

TEST_F(FrameHooks, DeinterlaceFailureIsLoggedAndThePictureGoesOnAsDecoded) {
  // Two lines are too few for the deinterlacer, which needs the lines around each one it makes.
  constexpr int width = 16, height = 2;
  std::vector<uint8_t> luma;
  for (int i = 0; i < width * height; ++i) luma.push_back(uint8_t(16 + 7 * i));
  Engine.FDeinterlace = 1;
  TInputStreamState ist;
  for (int n = 0; n < 2; ++n) {
    AVFrame* picture = av::av_frame_alloc();
    ASSERT_NE(picture, nullptr);
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    ASSERT_GE(av::av_frame_get_buffer(picture, 0), 0);
    for (int y = 0; y < height; ++y) std::copy_n(&luma[y * width], width, picture->data[0] + y * picture->linesize[0]);
    std::fill_n(picture->data[1], picture->linesize[1], 128);
    std::fill_n(picture->data[2], picture->linesize[2], 128);
    const uint8_t* decoded = picture->data[0];
    Engine.PreprocessPicture(ist, picture);
    // The outputs read the work copy, with the decoded pixels.
    EXPECT_NE(picture->data[0], decoded);
    ASSERT_NE(picture->buf[0], nullptr);
    EXPECT_EQ(picture->data[0], picture->buf[0]->data);
    std::vector<uint8_t> passed;
    for (int y = 0; y < height; ++y)
      passed.insert(passed.end(), picture->data[0] + y * picture->linesize[0],
                    picture->data[0] + y * picture->linesize[0] + width);
    EXPECT_EQ(passed, luma);
    av::av_frame_free(&picture);
  }
  EXPECT_EQ(std::count(Log.begin(), Log.end(), std::pair<int, std::string>{0, "deinterlace error."}), 2);
}

TEST_F(FrameHooks, CustomHookSeesTheDeinterlacedPicture) {
  const std::string input = WriteScratchClip("interlaced.mkv", InterlacedClipSpec());
  for (const bool deinterlace : {false, true}) {
    SCOPED_TRACE(deinterlace ? "deinterlaced" : "as decoded");
    Engine.PrepareJob();
    std::vector<double> combing;
    Engine.FCustomHookCallback = [&](TCustomFFmpeg&, THookBitmap& bitmap, int, int64_t, bool&, bool&) {
      combing.push_back(CombRatio(bitmap));
    };
    std::vector<std::pair<std::string, std::string>> options;
    if (deinterlace) options.emplace_back("deinterlace", "");
    Convert(input, Scratch(deinterlace ? "seen_deinterlaced.mkv" : "seen_combed.mkv"), options);
    ASSERT_EQ(combing.size(), size_t(InterlacedClipSpec().VideoFrameCount()));
    for (const double ratio : combing) {
      if (deinterlace)
        EXPECT_LT(ratio, 1.0);
      else
        EXPECT_GT(ratio, 2.0);
    }
  }
}

TEST_F(FrameHooks, VideoHookModuleProcessesACopyOfEveryPicture) {
  const std::string input = WriteScratchClip("hooks.avi", HookClipSpec());
  Engine.SetOption("vhook", std::string(HOOK_COMPLETE) + " 100");
  const std::string output = Scratch("module.mkv");
  Convert(input, output);
  EXPECT_EQ(ProcessedPts(), PictureTimes(0, kHookClipPictures - 1));
  EXPECT_EQ(HookModuleVariable<int>("TestHookLastWidth"), 64);
  EXPECT_EQ(HookModuleVariable<int>("TestHookLastHeight"), 48);
  // The module added 100 to the first luma byte of each picture, in the copy the outputs read.
  const std::vector<TPicture> decoded = DecodePictures(input), pictures = DecodePictures(output);
  ASSERT_EQ(pictures.size(), decoded.size());
  for (size_t n = 0; n < pictures.size(); ++n) EXPECT_EQ(pictures[n].Luma(0, 0), decoded[n].Luma(0, 0) + 100) << n;
}

TEST_F(FrameHooks, SampleBoxModuleDrawsItsBoxInItsColour) {
  const std::string input = WriteScratchClip("hooks.avi", HookClipSpec());
  // A green box 16 x 10 at (8, 4): Y 144, U 54, V 34 in ITU-R BT.601 video range.
  Engine.SetOption("vhook", std::string(BOX_HOOK) + " 8 4 16 10 00FF00");
  const std::string output = Scratch("box.mkv");
  Convert(input, output);
  const std::vector<TPicture> decoded = DecodePictures(input), pictures = DecodePictures(output);
  ASSERT_EQ(pictures.size(), decoded.size());
  for (const TPicture& picture : pictures) {
    for (const auto& [x, y] : {std::pair{8, 4}, std::pair{23, 13}, std::pair{16, 9}}) EXPECT_EQ(picture.Luma(x, y), 144);
    EXPECT_EQ(picture.Planes[1][4 * 32 + 8], 54);
    EXPECT_EQ(picture.Planes[2][4 * 32 + 8], 34);
  }
  // Outside the box the pictures are as decoded.
  EXPECT_EQ(pictures[0].Luma(40, 30), decoded[0].Luma(40, 30));
  EXPECT_EQ(pictures[0].Luma(24, 14), decoded[0].Luma(24, 14));
}

TEST_F(FrameHooks, SampleBoxModuleRefusesWrongArguments) {
  for (const char* arguments : {"", " 8 4 16", " 8 4 16 10 GREEN!", " 8 4 -16 10", " 8 4 16 10 00FF00 extra"}) {
    const std::string value = std::string(BOX_HOOK) + arguments;
    try {
      Engine.SetOption("vhook", value);
      ADD_FAILURE() << "accepted: " << value;
    } catch (const FFMpegException& failure) {
      EXPECT_EQ(failure.what(), "Failed to add video hook function: " + value);
    }
  }
  EXPECT_FALSE(Engine.FUsingVHook);
}

// ---- Hooks through the component ------------------------------------------------------------------

class ComponentHooks : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    ASSERT_TRUE(Component.BindMediaLibraries("", true)) << Component.LastErrorText();
    Component.SetLogLevel(llError);
    Component.OnTerminate = [this](int index, bool finished, bool exception, const std::string& message) {
      std::lock_guard lock(FMutex);
      if (index == 0) {
        FFinished = finished;
        FFailure = exception ? message : "";
      }
      if (index == -1) FAllDone = true;
      FChanged.notify_all();
    };
    Component.OnLog = [this](int, TLogLevel level, const std::string& text) {
      std::lock_guard lock(FMutex);
      FLog.emplace_back(level, text);
    };
  }

  // Converts the hook clip with the record on one worker and waits for the end.
  void Run(TOutputOptions& record) {
    const std::string input = Scratch("hooks.avi");
    ASSERT_EQ(WriteClip(input, HookClipSpec()), "");
    ASSERT_EQ(Component.AddInputFile(input), 0) << Component.LastErrorText();
    ASSERT_TRUE(Component.SetOutputFile(0, Scratch("out.avi"), &record)) << Component.LastErrorText();
    Component.StartConversion(1);
    std::unique_lock lock(FMutex);
    ASSERT_TRUE(FChanged.wait_for(lock, 120s, [this] { return FAllDone; }));
    EXPECT_TRUE(FFinished);
    EXPECT_EQ(FFailure, "");
  }

  static TOutputOptions WithModule() {
    TOutputOptions record;
    record.ExtraOptions = std::string("vhook=") + HOOK_COMPLETE + " 1";
    return record;
  }

  bool Logged(TLogLevel level, const std::string& text) {
    std::lock_guard lock(FMutex);
    for (const auto& line : FLog)
      if (line.first == level && line.second == text) return true;
    return false;
  }

  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FAllDone = false, FFinished = false;
  std::string FFailure;
  std::vector<std::pair<TLogLevel, std::string>> FLog;
  ZUVerivERO Component;  // last: destroyed first, while its handlers can still record
};

struct TRangeCase {
  const char* Name;
  const char* Ranges;
  std::vector<int64_t> Processed;
};
void PrintTo(const TRangeCase& c, std::ostream* out) { *out << c.Ranges; }

std::vector<int64_t> Join(std::vector<int64_t> a, const std::vector<int64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One case per test: the module's record of what it processed lasts as long as the process.
class ComponentRanges : public ComponentHooks, public ::testing::WithParamInterface<TRangeCase> {};

TEST_P(ComponentRanges, TimeRangesChooseThePicturesOfTheModules) {
  TOutputOptions record = WithModule();
  record.HookRanges = GetParam().Ranges;
  Run(record);
  EXPECT_EQ(ProcessedPts(), GetParam().Processed);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ComponentRanges,
    ::testing::Values(
        // 2 s to 5 s inclusive: pictures 50 to 125; picture 126 stops the hooking.
        TRangeCase{"OneRange", "2000-5000", PictureTimes(50, 125)},
        // The gap between the ranges is skipped: 3 s is ignored, 4.5 s processed.
        TRangeCase{"TwoRanges", "1000-2000,4000-5000", Join(PictureTimes(25, 50), PictureTimes(100, 125))},
        // Ranges are visited in order of their ends, whatever the order of the text.
        TRangeCase{"Unordered", "4000-5000, 1000-2000", Join(PictureTimes(25, 50), PictureTimes(100, 125))}),
    [](const ::testing::TestParamInfo<TRangeCase>& info) { return std::string(info.param.Name); });

TEST_F(ComponentHooks, BeforeHookDecidesPerPictureUntilItStops) {
  std::vector<int64_t> asked;
  Component.OnBeforeHook = [&](int index, int64_t pts, THookAction& action) {
    EXPECT_EQ(index, 0);
    asked.push_back(pts);
    // Pictures before 1 s are ignored, then processed until the picture at 4 s asks to stop.
    if (pts < 1000000) action = haIgnore;
    else if (pts == 1000000) action = haContinue;
    else if (pts == 4000000) action = haStop;
  };
  TOutputOptions record = WithModule();
  record.BeforeHook = true;
  Run(record);
  EXPECT_EQ(asked, PictureTimes(0, 100));  // never asked again after the stop
  EXPECT_EQ(ProcessedPts(), PictureTimes(25, 99));
}

TEST_F(ComponentHooks, BeforeHookThatNeverAssignsKeepsProcessing) {
  int asked = 0;
  Component.OnBeforeHook = [&](int, int64_t, THookAction&) { ++asked; };
  TOutputOptions record = WithModule();
  record.BeforeHook = true;
  Run(record);
  EXPECT_EQ(asked, kHookClipPictures);
  EXPECT_EQ(ProcessedPts(), PictureTimes(0, kHookClipPictures - 1));
}

TEST_F(ComponentHooks, BeforeHookThatRaisesStopsTheModules) {
  int asked = 0;
  Component.OnBeforeHook = [&](int, int64_t, THookAction&) {
    if (++asked == 5) throw std::runtime_error("no decision");
  };
  TOutputOptions record = WithModule();
  record.BeforeHook = true;
  Run(record);
  EXPECT_TRUE(Logged(llError, "Error occurs OnBeforeHook: no decision"));
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(ProcessedPts(), PictureTimes(0, 3));
}

TEST_F(ComponentHooks, CustomHookGetsEveryPictureWithItsNumberAndTimeUntilItStops) {
  std::vector<std::pair<int, int64_t>> offered;
  Component.OnCustomHook = [&](int index, THookBitmap& bitmap, int frameNumber, int64_t pts, bool&, bool& stop) {
    EXPECT_EQ(index, 0);
    EXPECT_EQ(bitmap.Width(), 64);
    EXPECT_EQ(bitmap.Height(), 48);
    offered.emplace_back(frameNumber, pts);
    if (frameNumber == 100) stop = true;
  };
  TOutputOptions record;
  record.CustomHook = true;
  Run(record);
  ASSERT_EQ(offered.size(), 100u);
  for (int n = 0; n < 100; ++n) EXPECT_EQ(offered[n], std::make_pair(n + 1, int64_t{n} * kFrameMicroseconds));
  const TProbedFile out = ProbeFile(Scratch("out.avi"));
  ASSERT_EQ(out.Error, "");
  EXPECT_EQ(out.Streams.at(0).PacketCount, kHookClipPictures);  // the pictures after the stop go on
}

}  // namespace

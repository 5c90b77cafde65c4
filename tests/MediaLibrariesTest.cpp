/*
 * Tests for binding the media libraries at run time: binding by versioned names from the system
 * search path, binding by plain names from a temporary folder of symlinks, and binding the filter
 * library only on first use. They also cover the failure paths, which report the library and
 * function in the error text and leave nothing loaded. SystemLibraryFolder finds where the real
 * libraries live, and TempFolder builds throwaway folders that link to them. The last test checks
 * the mapping between library and engine log levels.
 */
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ClipWriter.h"
#include "FFmpeg.h"
#include "MediaLibraries.h"

namespace fs = std::filesystem;

namespace {

// The folder the system loads the media libraries from.
fs::path SystemLibraryFolder() {
  // RTLD_NOLOAD returns a handle only if libavutil is already mapped into the process; otherwise
  // the next line loads it so that its origin can be read.
  void* handle = dlopen("libavutil.so.57", RTLD_NOW | RTLD_NOLOAD);
  if (!handle) handle = dlopen("libavutil.so.57", RTLD_NOW);
  char origin[4096] = {};
  // RTLD_DI_ORIGIN writes the directory the object was loaded from into the buffer.
  EXPECT_EQ(dlinfo(handle, RTLD_DI_ORIGIN, origin), 0);
  return origin;
}

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
    // rather than a literal pointer.
    char pattern[] = "/tmp/clipvane-bind-XXXXXX";
    FPath = mkdtemp(pattern);
  }
  // remove_all deletes the symlinks themselves, not the system libraries they point to.
  ~TempFolder() { fs::remove_all(FPath); }
  void Link(const std::string& name, const fs::path& target) const { fs::create_symlink(target, FPath / name); }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

bool NothingLoaded() {
  return !AVCodecLibrary().Loaded() && !AVFormatLibrary().Loaded() && !AVUtilLibrary().Loaded() &&
         !SwScaleLibrary().Loaded() && !SwResampleLibrary().Loaded() && !AVFilterLibrary().Loaded();
}

}  // namespace

TEST(MediaLibraries, BindsFromTheSystemSearchPath) {
  // With true, the library file names carry the major version suffix, as the expected
  // libavformat.so.59 below shows.
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  EXPECT_TRUE(MediaLibrariesBound());
  EXPECT_EQ(MediaLibraryError(), "");
  // The version functions return (major << 16) | (minor << 8) | micro, so shifting by 16 leaves
  // the major number to compare with the headers.
  EXPECT_EQ(av::avcodec_version() >> 16, unsigned(LIBAVCODEC_VERSION_MAJOR));
  EXPECT_EQ(av::swresample_version() >> 16, unsigned(LIBSWRESAMPLE_VERSION_MAJOR));
  EXPECT_EQ(AVFormatLibrary().LibraryFileName(), "libavformat.so.59");
  // A second call returns at once, even with another folder.
  EXPECT_TRUE(BindAllLibraries("/nonexistent", false));
}

TEST(MediaLibraries, FilterLibraryIsBoundOnFirstUseOnly) {
  // Before BindAllLibraries succeeds, binding on use is refused with a fixed message rather than
  // trying to load anything.
  EXPECT_FALSE(BindLibraryOnUse(AVFilterLibrary()));
  EXPECT_EQ(AVFilterLibrary().ErrorText(), "The media libraries are not bound.");
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  EXPECT_FALSE(AVFilterLibrary().Loaded());
  // The filter entry points stay null function pointers until the filter library is bound on use.
  EXPECT_EQ(av::avfilter_version, nullptr);
  ASSERT_TRUE(BindLibraryOnUse(AVFilterLibrary())) << AVFilterLibrary().ErrorText();
  EXPECT_EQ(av::avfilter_version() >> 16, unsigned(LIBAVFILTER_VERSION_MAJOR));
  // A second bind on use succeeds again once the library is loaded.
  EXPECT_TRUE(BindLibraryOnUse(AVFilterLibrary()));
  UnloadAllLibraries();
  EXPECT_TRUE(NothingLoaded());
  // Unloading resets the bound function pointers to null as well.
  EXPECT_EQ(av::avfilter_version, nullptr);
}

TEST(MediaLibraries, BindsPlainNamesFromAFolder) {
  const fs::path system = SystemLibraryFolder();
  TempFolder folder;
  for (const char* name : {"avcodec", "avformat", "avutil", "swscale", "swresample", "avfilter"})
    folder.Link(std::string("lib") + name + ".so", system / (std::string("lib") + name + ".so"));
  ASSERT_TRUE(BindAllLibraries(folder.Path(), false)) << MediaLibraryError();
  EXPECT_EQ(AVUtilLibrary().LibraryFileName(), "libavutil.so");
  // The library bound on use comes from the same folder under the same kind of name.
  ASSERT_TRUE(BindLibraryOnUse(AVFilterLibrary())) << AVFilterLibrary().ErrorText();
  EXPECT_EQ(AVFilterLibrary().LibraryFileName(), "libavfilter.so");
}

TEST(MediaLibraries, MissingFilterLibraryFailsOnUseAndLeavesTheOthersBound) {
  const fs::path system = SystemLibraryFolder();
  TempFolder folder;
  for (const char* name : {"avcodec", "avformat", "avutil", "swscale", "swresample"})
    folder.Link(std::string("lib") + name + ".so", system / (std::string("lib") + name + ".so"));
  ASSERT_TRUE(BindAllLibraries(folder.Path(), false)) << MediaLibraryError();
  // The folder has no libavfilter link, so this load fails while the five other libraries stay
  // bound.
  EXPECT_FALSE(BindLibraryOnUse(AVFilterLibrary()));
  EXPECT_EQ(AVFilterLibrary().ErrorText().rfind("Load libraray libavfilter.so error: ", 0), 0u)
      << AVFilterLibrary().ErrorText();
  EXPECT_FALSE(AVFilterLibrary().Loaded());
  EXPECT_TRUE(MediaLibrariesBound());

  // Converting goes on without it; a run that deinterlaces fails at its start with the reason.
  const std::string input = (folder.Path() / "clip.mkv").string(), output = (folder.Path() / "out.mkv").string();
  // WriteClip returns an empty string on success, so a short mpeg4 clip is the input.
  ASSERT_EQ(testmedia::WriteClip(input, {.VideoEncoder = "mpeg4", .DurationSeconds = 0.2}), "");
  for (const bool deinterlace : {false, true}) {
    TCustomFFmpeg engine;
    engine.PrepareJob();
    ASSERT_TRUE(engine.OpenInputFile(input)) << engine.FLastErrorText;
    if (deinterlace) engine.SetOption("deinterlace", "");
    ASSERT_TRUE(engine.OpenOutputFile(output)) << engine.FLastErrorText;
    std::string failure;
    try {
      engine.Transcode();
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // Only the deinterlacing run needs the filter library, and its exception text is exactly the
    // stored filter load error.
    EXPECT_EQ(failure, deinterlace ? AVFilterLibrary().ErrorText() : "");
  }
}

TEST(MediaLibraries, FolderWithOnlyAPlainNamedLibraryFailsOnTheVersionedName) {
  TempFolder folder;
  folder.Link("libavcodec.so", SystemLibraryFolder() / "libavcodec.so");
  // With only libavcodec.so present, versioned lookup for libavcodec.so.59 fails before any
  // library is kept.
  EXPECT_FALSE(BindAllLibraries(folder.Path(), true));
  EXPECT_FALSE(MediaLibrariesBound());
  EXPECT_EQ(MediaLibraryError().rfind("Load libraray libavcodec.so.59 error: ", 0), 0u) << MediaLibraryError();
  EXPECT_NE(MediaLibraryError().find("libavcodec.so.59"), std::string::npos);
  EXPECT_TRUE(NothingLoaded());
}

TEST(MediaLibraries, MissingFunctionNamesItAndItsLibraryAndUnloadsEverything) {
  TempFolder folder;
  folder.Link("libavcodec.so.59", SystemLibraryFolder() / "libavcodec.so.59");
  // The library linked here lacks avformat_version, as the expected error names that symbol with
  // its library.
  folder.Link("libavformat.so.59", FAKE_AVFORMAT_PATH);
  EXPECT_FALSE(BindAllLibraries(folder.Path(), true));
  EXPECT_EQ(MediaLibraryError().rfind("Load function avformat_version@libavformat.so.59 error: ", 0), 0u)
      << MediaLibraryError();
  EXPECT_TRUE(NothingLoaded());
  // A failed function lookup also clears pointers already bound from the earlier library.
  EXPECT_EQ(av::avcodec_version, nullptr);
  // A later call with a usable source starts afresh.
  EXPECT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
}

TEST(MediaLibraries, LogLevelsMapInOrder) {
  struct Case {
    int library;
    int engine;
  };
  const Case cases[] = {{AV_LOG_QUIET, -1}, {AV_LOG_PANIC, 0},   {AV_LOG_FATAL, 0},   {AV_LOG_ERROR, 0},
                        {AV_LOG_WARNING, 1}, {AV_LOG_INFO, 1},   {AV_LOG_VERBOSE, 2}, {AV_LOG_DEBUG, 2},
                        {AV_LOG_TRACE, 3},   {AV_LOG_INFO | (3 << 8), 1}};
  for (const Case& c : cases) EXPECT_EQ(EngineLogLevelOf(c.library), c.engine) << c.library;
  EXPECT_EQ(LibraryLogLevel(-1), AV_LOG_QUIET);
  EXPECT_EQ(LibraryLogLevel(0), AV_LOG_ERROR);
  EXPECT_EQ(LibraryLogLevel(1), AV_LOG_INFO);
  EXPECT_EQ(LibraryLogLevel(2), AV_LOG_DEBUG);
  EXPECT_EQ(LibraryLogLevel(3), AV_LOG_TRACE);
}

// Run-time binding of the FFmpeg libraries. Nothing links libav* at build time: every call the
// program makes goes through the function pointers in namespace av, which BindAllLibraries fills
// (and BindLibraryOnUse for the one library that only some jobs need).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avio.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <mutex>
#include <string>

#include "MediaFunctions.h"

namespace av {
#define CLIPVANE_DECLARE_MEDIA_FUNCTION(library, name) extern decltype(&::name) name;
CLIPVANE_MEDIA_FUNCTIONS(CLIPVANE_DECLARE_MEDIA_FUNCTION)
#undef CLIPVANE_DECLARE_MEDIA_FUNCTION
}  // namespace av

// One media library: its file names and the state of its binding.
class TMediaLibrary {
 public:
  TMediaLibrary(const char* name, int major) : FName(name), FMajor(major) {}

  // "lib<name>.so.<major>" with versioned names, "lib<name>.so" without.
  std::string LibraryFileName() const;
  // Loads the file (from Folder when it is not empty, else through the system's search path).
  bool LoadLibraryFile();
  // Looks up every function of this library; throws on the first missing one.
  void BindFunctions();
  // Loads and binds; on failure ErrorText() says why.
  bool BindLibrary(const std::string& folder, bool versioned);
  // Unloads the file and clears this library's function pointers.
  void UnloadLibrary();

  const std::string& ErrorText() const { return FErrorText; }
  void SetErrorText(const std::string& text) { FErrorText = text; }
  bool Bound() const { return FBound; }
  bool Loaded() const { return FHandle != nullptr; }
  const char* Name() const { return FName; }

 private:
  void* BindFunction(const char* function);
  void ClearFunctions();

  const char* FName;
  int FMajor;
  void* FHandle = nullptr;
  std::string FFolder;
  std::string FErrorText;
  bool FBound = false;
  bool FVersioned = true;
};

// Binds libavcodec, libavformat, libavutil, libswscale and libswresample, in that order, stopping at
// the first failure. A non-empty folder loads from that folder only; an empty one uses the system's
// library search path. Returns True at once when the libraries are already bound. On failure every
// library is unloaded again and MediaLibraryError() holds the reason.
// libavfilter is not loaded here: only deinterlacing uses it, and loading it maps some sixty further
// libraries (speech voices, SVG, OCR, GPU filters) that cost every process about 11 MiB.
bool BindAllLibraries(const std::string& folder, bool versionedNames);
// Binds a library left out of BindAllLibraries (libavfilter) the first time a job needs it, from the
// folder and with the file names BindAllLibraries used; True at once when it is bound. Safe from any
// thread; the library's functions may be called once it returned True. On failure nothing of the
// library stays loaded and its ErrorText() says why.
bool BindLibraryOnUse(TMediaLibrary& library);
void UnloadAllLibraries();
bool MediaLibrariesBound();
std::string MediaLibraryError();

// The six libraries, for version reports (libavfilter's functions need BindLibraryOnUse first).
TMediaLibrary& AVCodecLibrary();
TMediaLibrary& AVFormatLibrary();
TMediaLibrary& AVUtilLibrary();
TMediaLibrary& SwScaleLibrary();
TMediaLibrary& SwResampleLibrary();
TMediaLibrary& AVFilterLibrary();

// Held around stream probing and around every codec open and close, process-wide.
extern std::recursive_mutex CodecLock;

// Engine log levels run from -1 (always) to 3 (everything); the library has its own scale.
// The process-wide engine level gates what the engine log delivers.
extern std::atomic<int> GlobalLogLevel;
int LibraryLogLevel(int engineLevel);     // engine level -> library threshold
int EngineLogLevelOf(int libraryLevel);   // library message level -> engine level
// Sets the library's log level and the engine's global level together.
void SetMediaLogLevel(int engineLevel);

// The library's text for an error code.
std::string MediaErrorText(int error);

// Collects the library's warnings and errors that the calling thread logs while it lives, whatever
// the log level, so that an operation can explain a library failure in the library's own words (a
// codec tag it does not support, for example). The engine log receiver hands the messages in;
// without that receiver installed nothing is collected.
class TLibraryMessageCapture {
 public:
  TLibraryMessageCapture();
  ~TLibraryMessageCapture();
  TLibraryMessageCapture(const TLibraryMessageCapture&) = delete;
  TLibraryMessageCapture& operator=(const TLibraryMessageCapture&) = delete;

  // The messages so far, each ending with its line feed as the library wrote it.
  const std::string& Text() const { return FText; }

  // For the log receiver: whether a message of this library level is collected on this thread, and
  // collecting it.
  static bool Wants(int libraryLevel);
  static void Add(const char* message);

 private:
  std::string FText;
  TLibraryMessageCapture* FOuter;
};

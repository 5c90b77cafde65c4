/*
 * Loads the media libraries at run time with dlopen and fills the function pointers of namespace
 * av through dlsym, using the CLIPVANE_MEDIA_FUNCTIONS list that pairs each function with the
 * library it lives in. BindAllLibraries binds the five core libraries in a fixed order and stores
 * the folder and naming scheme it used. BindLibraryOnUse reuses them later, under GOnUseLock, for
 * libavfilter. A failed bind unloads everything and sets the affected pointers back to null. The
 * file also converts between engine and library log levels and keeps a per-thread chain of message
 * captures that the log receiver feeds.
 */
#include "MediaLibraries.h"

#include <dlfcn.h>

#include <stdexcept>

#include "Format.h"

namespace av {
// Each listed function gets a pointer of exactly its C declaration's type, null until its library
// binds it.
#define CLIPVANE_DEFINE_MEDIA_FUNCTION(library, name) decltype(&::name) name = nullptr;
CLIPVANE_MEDIA_FUNCTIONS(CLIPVANE_DEFINE_MEDIA_FUNCTION)
#undef CLIPVANE_DEFINE_MEDIA_FUNCTION
}  // namespace av

std::recursive_mutex CodecLock;
// Starts at engine level 1 until BindAllLibraries reads the library's own level after a successful
// bind.
std::atomic<int> GlobalLogLevel{1};

namespace {

// Each library pairs its base name with the major version from the headers the pointers were typed
// against, and LibraryFileName asks for that major.
TMediaLibrary GAVCodec("avcodec", LIBAVCODEC_VERSION_MAJOR);
TMediaLibrary GAVFormat("avformat", LIBAVFORMAT_VERSION_MAJOR);
TMediaLibrary GAVUtil("avutil", LIBAVUTIL_VERSION_MAJOR);
TMediaLibrary GSwScale("swscale", LIBSWSCALE_VERSION_MAJOR);
TMediaLibrary GSwResample("swresample", LIBSWRESAMPLE_VERSION_MAJOR);
TMediaLibrary GAVFilter("avfilter", LIBAVFILTER_VERSION_MAJOR);

// Bound by BindAllLibraries, in this order.
TMediaLibrary* const GLibraries[] = {&GAVCodec, &GAVFormat, &GAVUtil, &GSwScale, &GSwResample};
// Bound by BindLibraryOnUse.
TMediaLibrary* const GLibrariesOnUse[] = {&GAVFilter};

// True only after every library in GLibraries bound; BindLibraryOnUse refuses to bind anything
// without it.
bool GBound = false;
std::string GMediaLibraryError;
// Where BindAllLibraries found the libraries, for those bound on use.
std::string GFolder;
bool GVersionedNames = true;
// Guards the binding of libraries on use, which job threads may ask for at the same time.
std::mutex GOnUseLock;

// dlerror returns null when no error is pending, which becomes an empty text here.
std::string LastSystemError() {
  const char* text = dlerror();
  return text ? text : "";
}

}  // namespace

TMediaLibrary& AVCodecLibrary() { return GAVCodec; }
TMediaLibrary& AVFormatLibrary() { return GAVFormat; }
TMediaLibrary& AVUtilLibrary() { return GAVUtil; }
TMediaLibrary& SwScaleLibrary() { return GSwScale; }
TMediaLibrary& SwResampleLibrary() { return GSwResample; }
TMediaLibrary& AVFilterLibrary() { return GAVFilter; }

// With versioned names the major number follows ".so", so only a file of that major is loaded;
// unversioned names take whatever "lib<name>.so" resolves to.
std::string TMediaLibrary::LibraryFileName() const {
  if (FVersioned) return Format("lib%s.so.%d", FName, FMajor);
  return Format("lib%s.so", FName);
}

// A handle already held counts as loaded, so a repeated BindLibrary does not map the file a second
// time.
bool TMediaLibrary::LoadLibraryFile() {
  if (FHandle) return true;
  const std::string file = LibraryFileName();
  const std::string path = FFolder.empty() ? file : FFolder + "/" + file;
  // Clears any stale error so LastSystemError reports this dlopen. RTLD_NOW makes unresolved
  // dependencies fail here rather than at a first call, and RTLD_LOCAL keeps the symbols out of
  // the global namespace, so lookups go through FHandle.
  dlerror();
  // RTLD_NODELETE: the libraries' own dependencies keep process-wide state that they never release,
  // so a module stays mapped after an unload; a later binding finds it again.
  FHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!FHandle) FErrorText = Format("Load libraray %s error: %s", file.c_str(), LastSystemError().c_str());
  return FHandle != nullptr;
}

void* TMediaLibrary::BindFunction(const char* function) {
  dlerror();
  void* address = dlsym(FHandle, function);
  if (!address) {
    throw std::runtime_error(Format("Load function %s@%s error: %s", function, LibraryFileName().c_str(),
                                    LastSystemError().c_str()));
  }
  return address;
}

// FName is copied to a std::string so each expansion compares text with the library tag rather
// than pointers. Only functions tagged with this library's name are looked up, and the first
// missing one throws.
void TMediaLibrary::BindFunctions() {
  const std::string name = FName;
#define CLIPVANE_BIND_MEDIA_FUNCTION(library, function) \
  if (name == #library) av::function = reinterpret_cast<decltype(av::function)>(BindFunction(#function));
  CLIPVANE_MEDIA_FUNCTIONS(CLIPVANE_BIND_MEDIA_FUNCTION)
#undef CLIPVANE_BIND_MEDIA_FUNCTION
}

// The folder and naming scheme are stored before loading. If the lookup fails, the file stays
// loaded but unbound, so callers unload it themselves.
bool TMediaLibrary::BindLibrary(const std::string& folder, bool versioned) {
  FFolder = folder;
  FVersioned = versioned;
  if (!LoadLibraryFile()) return false;
  if (FBound) return true;
  try {
    BindFunctions();
  } catch (const std::exception& e) {
    FErrorText = e.what();
    return false;
  }
  FBound = true;
  return true;
}

void TMediaLibrary::ClearFunctions() {
  const std::string name = FName;
  // Pointers into an unloaded library must not be called again.
#define CLIPVANE_CLEAR_MEDIA_FUNCTION(library, function) \
  if (name == #library) av::function = nullptr;
  CLIPVANE_MEDIA_FUNCTIONS(CLIPVANE_CLEAR_MEDIA_FUNCTION)
#undef CLIPVANE_CLEAR_MEDIA_FUNCTION
}

// Pointers are cleared and FBound reset even when no handle is held, so a partly bound library
// leaves no stale pointer behind.
void TMediaLibrary::UnloadLibrary() {
  ClearFunctions();
  FBound = false;
  if (!FHandle) return;
  dlclose(FHandle);
  FHandle = nullptr;
}

// An earlier success makes this return True at once, ignoring a different folder or naming scheme.
bool BindAllLibraries(const std::string& folder, bool versionedNames) {
  if (GBound) return true;
  GMediaLibraryError.clear();
  bool ok = true;
  for (TMediaLibrary* library : GLibraries) {
    if (!library->BindLibrary(folder, versionedNames)) {
      GMediaLibraryError = library->ErrorText();
      ok = false;
      break;
    }
  }
  GBound = ok;
  if (GBound) {
    GFolder = folder;
    GVersionedNames = versionedNames;
    // av_log_get_level comes from libavutil, which is bound by this point in the order.
    GlobalLogLevel = EngineLogLevelOf(av::av_log_get_level());
  } else {
    // This also unloads the libraries that bound before the failing one.
    UnloadAllLibraries();
  }
  return GBound;
}

// The lock makes a second thread wait and then see Bound(), so the library is bound once. A
// failure unloads it but keeps its ErrorText.
bool BindLibraryOnUse(TMediaLibrary& library) {
  std::lock_guard lock(GOnUseLock);
  if (library.Bound()) return true;
  if (!GBound) {
    library.SetErrorText("The media libraries are not bound.");
    return false;
  }
  if (library.BindLibrary(GFolder, GVersionedNames)) return true;
  library.UnloadLibrary();
  return false;
}

// Holding GOnUseLock stops an on-use binding from running while the libraries are unloaded.
void UnloadAllLibraries() {
  std::lock_guard lock(GOnUseLock);
  GBound = false;
  for (TMediaLibrary* library : GLibraries) library->UnloadLibrary();
  for (TMediaLibrary* library : GLibrariesOnUse) library->UnloadLibrary();
}

bool MediaLibrariesBound() { return GBound; }
std::string MediaLibraryError() { return GMediaLibraryError; }

int LibraryLogLevel(int engineLevel) {
  if (engineLevel < 0) return AV_LOG_QUIET;
  if (engineLevel == 0) return AV_LOG_ERROR;
  if (engineLevel == 1) return AV_LOG_INFO;
  if (engineLevel == 2) return AV_LOG_DEBUG;
  return AV_LOG_TRACE;
}

// Example: AV_LOG_WARNING lies between AV_LOG_ERROR and AV_LOG_INFO, so it maps to 1.
// LibraryLogLevel(1) gives AV_LOG_INFO, which maps back to 1.
int EngineLogLevelOf(int libraryLevel) {
  if (libraryLevel < 0) return -1;  // AV_LOG_QUIET
  libraryLevel &= 0xff;             // upper bits may carry a colour
  if (libraryLevel <= AV_LOG_ERROR) return 0;
  if (libraryLevel <= AV_LOG_INFO) return 1;
  if (libraryLevel <= AV_LOG_DEBUG) return 2;
  return 3;
}

void SetMediaLogLevel(int engineLevel) {
  // The engine level is stored even while the libraries are unbound.
  GlobalLogLevel = engineLevel;
  // Every job start sets the level, while other jobs' threads read the library's plain variable:
  // it is written only when it changes.
  if (!av::av_log_set_level || !av::av_log_get_level) return;
  const int level = LibraryLogLevel(engineLevel);
  if (av::av_log_get_level() != level) av::av_log_set_level(level);
}

namespace {
// Each thread has its own innermost capture, and nested captures chain through FOuter. They must
// end in reverse order of creation on the thread that created them.
thread_local TLibraryMessageCapture* GCapture = nullptr;
}

TLibraryMessageCapture::TLibraryMessageCapture() : FOuter(GCapture) { GCapture = this; }

TLibraryMessageCapture::~TLibraryMessageCapture() { GCapture = FOuter; }

bool TLibraryMessageCapture::Wants(int libraryLevel) {
  // Only warnings and more severe levels are collected, never the negative quiet level, with
  // colour bits masked as in EngineLogLevelOf.
  return GCapture && libraryLevel >= 0 && (libraryLevel & 0xff) <= AV_LOG_WARNING;
}

void TLibraryMessageCapture::Add(const char* message) {
  // Only the innermost capture receives a message.
  if (GCapture) GCapture->FText += message;
}

std::string MediaErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // Falls back to "error <code>" when av_strerror is unbound or does not know the code.
  if (!av::av_strerror || av::av_strerror(error, text, sizeof text) < 0) return Format("error %d", error);
  return text;
}

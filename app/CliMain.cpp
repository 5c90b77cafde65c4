// Command-line front end. For now it binds the media libraries and reports their versions.
#include <cstdio>

#include "MediaLibraries.h"

namespace {

void ReportVersion(TMediaLibrary& library, unsigned version) {
  std::printf("  %-12s %s  %u.%u.%u\n", library.Name(), library.LibraryFileName().c_str(), version >> 16,
              (version >> 8) & 0xff, version & 0xff);
}

}  // namespace

int main() {
  if (!BindAllLibraries("", true)) {
    std::fprintf(stderr, "Clipvane cannot use the media libraries: %s\n", MediaLibraryError().c_str());
    return 1;
  }
  std::printf("Media libraries bound:\n");
  ReportVersion(AVCodecLibrary(), av::avcodec_version());
  ReportVersion(AVFormatLibrary(), av::avformat_version());
  ReportVersion(AVUtilLibrary(), av::avutil_version());
  ReportVersion(SwScaleLibrary(), av::swscale_version());
  ReportVersion(SwResampleLibrary(), av::swresample_version());
  return 0;
}

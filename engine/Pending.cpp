// Engine operations whose stage is still being written. Each block is removed when the stage that
// owns the operation lands; until then the operation fails clearly instead of doing anything.
#include "FFmpeg.h"

namespace {
[[noreturn]] void NotAvailable(const char* operation) {
  throw FFMpegException(std::string(operation) + " is not available in this build");
}
}  // namespace

// ---- input opening, output creation ----
bool TCustomFFmpeg::OpenInputFile(const std::string&) { NotAvailable("OpenInputFile"); }
bool TCustomFFmpeg::FindCodecId(const std::string&, AVMediaType, bool, AVCodecID&) { NotAvailable("FindCodecId"); }
std::string TCustomFFmpeg::OpenErrorText(const std::string&, int) { NotAvailable("OpenErrorText"); }
bool TCustomFFmpeg::OpenOutputFile(const std::string&) { NotAvailable("OpenOutputFile"); }
void TCustomFFmpeg::NewVideoStream(AVFormatContext*) { NotAvailable("NewVideoStream"); }
void TCustomFFmpeg::NewAudioStream(AVFormatContext*) { NotAvailable("NewAudioStream"); }
void TCustomFFmpeg::NewSubtitleStream(AVFormatContext*) { NotAvailable("NewSubtitleStream"); }
void TCustomFFmpeg::CheckInputStreamKinds(bool&, bool&, bool&) { NotAvailable("CheckInputStreamKinds"); }

// ---- transcode set-up, packet loop, subtitles and packet writing ----
void TCustomFFmpeg::Transcode() { NotAvailable("Transcode"); }
void TCustomFFmpeg::OutputSubtitle(AVFormatContext*, TOutputStreamState&, TInputStreamState&, AVSubtitle*, int64_t) {
  NotAvailable("OutputSubtitle");
}
void TCustomFFmpeg::WritePacket(AVFormatContext*, AVPacket*, TOutputStreamState&) { NotAvailable("WritePacket"); }

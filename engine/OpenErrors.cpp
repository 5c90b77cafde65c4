// Texts of failed file openings, and the refinement of the library's "invalid data" answer.
#include "OpenErrors.h"

#include "FFmpeg.h"
#include "Format.h"

// Each listed code maps to one fixed text with the file name in front, and the demuxer-not-found
// and invalid-data codes share the unknown-format text. Any code the switch does not list gets the
// generic opening text.
std::string TCustomFFmpeg::OpenErrorText(const std::string& fileName, int error) {
  const char* name = fileName.c_str();
  switch (error) {
    case AVERROR_INVALIDDATA:
    case AVERROR_DEMUXER_NOT_FOUND:
      return Format("%s: Unknown format", name);
    case IMAGE_NUMBER_PATTERN_ERROR:
      // The doubled percent signs come out of Format as a literal %d and %03d in the message.
      return Format(
          "%s: Incorrect image filename syntax.\r\nUse '%%d' to specify the image number:\r\n"
          "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\r\n"
          "  for img001.jpg, img002.jpg, ..., use 'img%%03d.jpg'.",
          name);
    case AVERROR(EINVAL):
      return Format("%s: Error while parsing header", name);
    case AVERROR(ENOMEM):
      return Format("%s: memory allocation error occurred", name);
    case AVERROR(EIO):
    case AVERROR_EOF:
      return Format("%s: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.",
                    name);
    case AVERROR(ENOENT):
      return Format("%s: no such file or directory", name);
    default:
      return Format("%s: Error while opening file", name);
  }
}

namespace {
// Whether a demuxer recognises the file by its content alone (the file name is not offered, so an
// extension does not count), or the file is empty.
bool LooksTruncated(const std::string& fileName) {
  AVIOContext* io = nullptr;
  // A file that cannot be opened here counts as not truncated, so its invalid-data answer keeps
  // the unknown-format text.
  if (av::avio_open(&io, fileName.c_str(), AVIO_FLAG_READ) < 0) return false;
  bool truncated = av::avio_size(io) == 0;
  if (!truncated) {
    const AVInputFormat* format = nullptr;
    // The empty file name stops the probe from guessing by extension; a demuxer that claims the
    // bytes turns the earlier invalid-data answer into a cut-off file.
    truncated = av::av_probe_input_buffer2(io, &format, "", nullptr, 0, 0) >= 0 && format != nullptr;
  }
  av::avio_closep(&io);
  return truncated;
}
}  // namespace

std::string UnsupportedFeature(const std::string& libraryMessages) {
  const size_t found = libraryMessages.find(" is not implemented");
  if (found == std::string::npos) return "";
  // With messages "x\nfoo is not implemented\n", found is 5 and the newline before it is at 1, so
  // the text from 2 up to 5, "foo", is returned; with no earlier newline the line starts at 0.
  const size_t lineStart = libraryMessages.rfind('\n', found);
  const size_t start = lineStart == std::string::npos ? 0 : lineStart + 1;
  return libraryMessages.substr(start, found - start);
}

int ExplainOpenFailure(const std::string& fileName, bool formatForced, int error) {
  if (error != AVERROR_INVALIDDATA) return error;
  // A forced format is checked first, so the file is never probed again in that case.
  if (formatForced) return AVERROR(EINVAL);
  return LooksTruncated(fileName) ? AVERROR(EIO) : error;
}

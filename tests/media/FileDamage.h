// Damaged and fake media files for the error paths. Each helper writes a new file and never
// changes its source; it returns an error text, empty on success.
#pragma once

#include <cstdint>
#include <string>

namespace testmedia {

// Copies the first `bytes` bytes of source into target.
std::string WriteTruncatedCopy(const std::string& source, const std::string& target, uint64_t bytes);
// Copies source into target with `length` bytes in the middle replaced by deterministic garbage.
std::string WriteGarbledCopy(const std::string& source, const std::string& target, uint64_t length);
// Writes plain text (for example under a media file extension).
std::string WriteTextFile(const std::string& target, const std::string& text);
// Writes an empty file.
std::string WriteEmptyFile(const std::string& target);
// Copies source into target as a text conversion to ASCII would: every byte from 0x80 up becomes
// "?". Headers of plain ASCII (an ID3 tag) survive; no frame of media data does.
std::string WriteAsciiOnlyCopy(const std::string& source, const std::string& target);
// Copies source into target with every MPEG-4 video object layer and video object plane start code
// (00 00 01 2x, 00 00 01 B6) turned into a user-data one: no picture decodes, so the video's pixel
// format cannot be learned while its size, from the container, is known.
std::string WriteUndecodableMpeg4Copy(const std::string& source, const std::string& target);
// Writes a WAV file of 16-bit mono at 44100 Hz with the given format tag (1 = PCM) and `dataBytes`
// bytes of zeros in its data chunk: with 0, a file without a sample; with a tag the libraries do not
// know, one they cannot decode.
std::string WriteWav(const std::string& target, uint16_t formatTag, uint32_t dataBytes);
// Writes an AIFF-C file whose sound is compressed with DWVW, which the libraries cannot decode:
// a correct header and a second of data.
std::string WriteDwvwAiff(const std::string& target);

}  // namespace testmedia

/*
 * Builds damaged or fake media files for error-path tests by reading a whole source file into
 * memory, changing bytes in place, and writing the result to a new target, or by assembling WAV
 * and AIFF-C headers byte by byte. Every helper reports failure as an error text and success as an
 * empty string, so a caller checks `empty()` and stops at the first failed read or write.
 */
#include "FileDamage.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace testmedia {

namespace {

// Reads the whole file through stream iterators; an empty file gives an empty vector and still
// succeeds.
std::string ReadAll(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + ": cannot be read";
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return "";
}

std::string WriteAll(const std::string& path, const char* data, size_t size) {
  // `trunc` empties an existing target first, so a shorter result never keeps old bytes at its
  // end.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(data, std::streamsize(size));
  return out ? "" : path + ": cannot be written";
}

}  // namespace

std::string WriteTruncatedCopy(const std::string& source, const std::string& target, uint64_t bytes) {
  std::vector<char> content;
  if (std::string error = ReadAll(source, content); !error.empty()) return error;
  // A count at or beyond the size leaves the content whole, so the target is an exact copy.
  if (bytes < content.size()) content.resize(bytes);
  return WriteAll(target, content.data(), content.size());
}

std::string WriteGarbledCopy(const std::string& source, const std::string& target, uint64_t length) {
  std::vector<char> content;
  if (std::string error = ReadAll(source, content); !error.empty()) return error;
  // A length beyond the file garbles all of it, with start 0.
  if (length > content.size()) length = content.size();
  // Centers the damage: a 100-byte file with length 10 gets bytes 45 to 54 replaced, leaving
  // header and end intact.
  const size_t start = (content.size() - length) / 2;
  uint32_t state = 0x2545F491u;  // xorshift: the same garbage every time
  for (size_t i = 0; i < length; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    content[start + i] = char(state & 0xff);
  }
  return WriteAll(target, content.data(), content.size());
}

std::string WriteTextFile(const std::string& target, const std::string& text) {
  return WriteAll(target, text.data(), text.size());
}

std::string WriteEmptyFile(const std::string& target) { return WriteAll(target, nullptr, 0); }

std::string WriteAsciiOnlyCopy(const std::string& source, const std::string& target) {
  std::vector<char> content;
  if (std::string error = ReadAll(source, content); !error.empty()) return error;
  // The cast is needed because `char` may be signed, where 0x80 and up read as negative.
  for (char& c : content)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return WriteAll(target, content.data(), content.size());
}

std::string WriteUndecodableMpeg4Copy(const std::string& source, const std::string& target) {
  std::vector<char> content;
  if (std::string error = ReadAll(source, content); !error.empty()) return error;
  // `i + 3 < size` keeps the four-byte window inside the buffer; a rewritten code byte no longer
  // matches, so later steps never act on it again.
  for (size_t i = 0; i + 3 < content.size(); ++i) {
    const auto code = static_cast<unsigned char>(content[i + 3]);
    if (content[i] == 0 && content[i + 1] == 0 && content[i + 2] == 1 && ((code & 0xF0) == 0x20 || code == 0xB6))
      content[i + 3] = char(0xB2);
  }
  return WriteAll(target, content.data(), content.size());
}

namespace {
// Appends integers in little- or big-endian byte order.
void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xff);
}
void PutBig(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xff);
}
}  // namespace

std::string WriteWav(const std::string& target, uint16_t formatTag, uint32_t dataBytes) {
  std::string wav = "RIFF";
  // The RIFF size counts everything after its own eight bytes: 36 header bytes plus the data, so
  // `dataBytes` 0 gives 36 and a 44-byte file.
  PutLittle(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  PutLittle(wav, 16, 4);
  PutLittle(wav, formatTag, 2);
  PutLittle(wav, 1, 2);          // mono
  PutLittle(wav, 44100, 4);      // sample rate
  PutLittle(wav, 44100 * 2, 4);  // bytes per second
  PutLittle(wav, 2, 2);          // block alignment
  PutLittle(wav, 16, 2);         // bits per sample
  wav += "data";
  PutLittle(wav, dataBytes, 4);
  wav.append(dataBytes, '\0');
  return WriteAll(target, wav.data(), wav.size());
}

std::string WriteDwvwAiff(const std::string& target) {
  constexpr uint32_t rate = 8000;
  std::string comm;
  PutBig(comm, 1, 2);     // channels
  // The frame count equals the rate, so the header announces one second of sound.
  PutBig(comm, rate, 4);  // sample frames
  PutBig(comm, 16, 2);    // bits per sample
  // The rate as an 80-bit extended float: 8000 = 1.953125 x 2^12.
  PutBig(comm, 16383 + 12, 2);
  // The mantissa's top bit is the explicit integer bit, so 0xFA000000 reads 1.1111010 in binary.
  PutBig(comm, 0xFA000000u, 4);
  PutBig(comm, 0, 4);
  comm += "DWVW";
  // The compression name is a length-prefixed string; its length byte and four letters make five
  // bytes, hence the pad.
  comm += char(4);
  comm += "DWVW";
  comm += char(0);  // the name's pad byte
  std::string sound(8, '\0');  // offset and block size
  // 16000 bytes: two bytes for each of the 8000 frames.
  for (uint32_t i = 0; i < rate * 2; ++i) sound += char(i * 7);
  std::string body = "AIFCFVER";
  PutBig(body, 4, 4);
  PutBig(body, 0xA2805140u, 4);
  body += "COMM";
  PutBig(body, uint32_t(comm.size()), 4);
  body += comm;
  body += "SSND";
  PutBig(body, uint32_t(sound.size()), 4);
  body += sound;
  std::string aiff = "FORM";
  PutBig(aiff, uint32_t(body.size()), 4);
  aiff += body;
  return WriteAll(target, aiff.data(), aiff.size());
}

}  // namespace testmedia

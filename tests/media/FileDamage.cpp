#include "FileDamage.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace testmedia {

namespace {

std::string ReadAll(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + ": cannot be read";
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return "";
}

std::string WriteAll(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(data, std::streamsize(size));
  return out ? "" : path + ": cannot be written";
}

}  // namespace

std::string WriteTruncatedCopy(const std::string& source, const std::string& target, uint64_t bytes) {
  std::vector<char> content;
  if (std::string error = ReadAll(source, content); !error.empty()) return error;
  if (bytes < content.size()) content.resize(bytes);
  return WriteAll(target, content.data(), content.size());
}

std::string WriteGarbledCopy(const std::string& source, const std::string& target, uint64_t length) {
  std::vector<char> content;
  if (std::string error = ReadAll(source, content); !error.empty()) return error;
  if (length > content.size()) length = content.size();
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

}  // namespace testmedia

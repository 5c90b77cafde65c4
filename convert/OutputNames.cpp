/*
 * Chooses output paths. BuildOutputName puts the input's file name into the output folder with the
 * format's extension; when that path is taken, UniqueOutputName numbers it until it matches
 * neither an existing file nor a path in its list. OutputNameStillFree rechecks a name chosen
 * earlier. Matches go through NamesOneOf, which compares both as existing files and as lexically
 * normalised paths.
 */
#include "OutputNames.h"

#include <algorithm>
#include <filesystem>

#include "TextConversions.h"

namespace {

namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
  std::error_code error;
  // The error_code overload reports an unreadable path as not existing instead of throwing.
  return fs::exists(path, error);
}

// Whether two paths name the same existing file (also through links).
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // equivalent fails for a file not yet created, so such a path matches only through the lexical
  // comparison in NamesOneOf.
  return fs::equivalent(a, b, error) && !error;
}

// Whether `path` names one of `paths`: the same existing file, or the same name.
bool NamesOneOf(const std::string& path, const std::vector<std::string>& paths) {
  const fs::path normal = fs::path(path).lexically_normal();
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& other) {
    return SameFile(path, other) || fs::path(other).lexically_normal() == normal;
  });
}

// `path` without the extension of its file-name part (from its last "." on).
std::string WithoutExtension(const std::string& path) {
  const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  // A dot before the name's start belongs to a folder: "dir.v2/clip" stays whole, "a/clip.tar.gz"
  // becomes "a/clip.tar".
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < nameStart ? path : path.substr(0, dot);
}

}  // namespace

std::string UniqueOutputName(const std::string& path, const std::string& extension,
                             const std::vector<std::string>& taken) {
  const std::string base = WithoutExtension(path);
  std::string candidate = base + extension;
  // With base "out/clip" and ".mp4": out/clip.mp4, then out/clip-1.mp4, out/clip-2.mp4 and so on.
  for (int n = 1; FileExists(candidate) || NamesOneOf(candidate, taken); ++n)
    candidate = base + "-" + std::to_string(n) + extension;
  return candidate;
}

bool OutputNameStillFree(const TWindowModel& model, const std::string& output, const std::vector<std::string>& inputs) {
  if (NamesOneOf(output, inputs)) return false;
  return model.CheckBoxOverWrite || !FileExists(output);
}

std::string BuildOutputName(const TWindowModel& model, const std::string& inputPath,
                            const std::vector<std::string>& otherInputs,
                            const std::vector<std::string>& runOutputs) {
  std::string folder = model.EditOutputFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  const size_t slash = inputPath.rfind('/');
  const std::string name = slash == std::string::npos ? inputPath : inputPath.substr(slash + 1);
  const std::string extension = "." + LowerCase(model.CurrentFormatKey);
  if (model.CheckBoxOverWrite) {
    const std::string output = WithoutExtension(folder + name) + extension;
    // Only SameFile is used here, so an input matches this output only when both exist as the same
    // file.
    const bool isAnInput = SameFile(output, inputPath) ||
                           std::any_of(otherInputs.begin(), otherInputs.end(),
                                       [&output](const std::string& input) { return SameFile(output, input); });
    if (!isAnInput && !NamesOneOf(output, runOutputs)) return output;
  }
  return UniqueOutputName(folder + name, extension, runOutputs);
}

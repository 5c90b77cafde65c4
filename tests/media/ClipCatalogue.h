// Ready-made clips by name, written on first request, and the test fixture that uses them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ClipWriter.h"

namespace testmedia {

struct TCatalogueClip {
  std::string Name;
  std::string FileName;
  TClipSpec Spec;
};

// Every named clip: about a second of small pictures and a tone each.
const std::vector<TCatalogueClip>& ClipCatalogue();
// The entry of a name; throws std::invalid_argument for an unknown name.
const TCatalogueClip& CatalogueEntry(const std::string& name);
// Path of the named clip. It is written on the first request into a folder that is removed when the
// process ends; throws std::runtime_error when writing fails.
std::string CatalogueClip(const std::string& name);

// A unique folder under the system's temporary folder, removed with everything in it at the end.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // Path of a file in the folder.
  std::string File(const std::string& name) const { return (FPath / name).string(); }

 private:
  std::filesystem::path FPath;
};

// Fixture for tests with media: binds the libraries and gives each test its own scratch folder.
class TMediaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  static std::string Clip(const std::string& name) { return CatalogueClip(name); }
  std::string Scratch(const std::string& fileName) const { return FScratch.File(fileName); }
  // Writes a clip of the given description into the scratch folder (a failure fails the test) and
  // returns its path.
  std::string WriteScratchClip(const std::string& fileName, const TClipSpec& clipSpec) const;

  TTempFolder FScratch;
};

}  // namespace testmedia

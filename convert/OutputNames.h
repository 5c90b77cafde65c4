// Names of the output files: the input's name in the output folder with the profile's extension.
#pragma once

#include <string>
#include <vector>

#include "WindowModel.h"

// The output path for an input: the output folder, the input's file name with the extension of the
// selected format key. Without overwriting, an existing file is never replaced: the name gets a
// number (UniqueOutputName). With overwriting, an existing output is replaced, except an input file,
// which is never written: the job's own and every other input of the run (otherInputs) get a
// numbered name instead. An output named earlier in the same run (runOutputs) is never named again,
// overwriting or not: two inputs called alike in two folders give two outputs.
std::string BuildOutputName(const TWindowModel& model, const std::string& inputPath,
                            const std::vector<std::string>& otherInputs = {},
                            const std::vector<std::string>& runOutputs = {});

// Whether an output named earlier in the run (see BuildOutputName) may still be written: it names no
// input of the run (inputs that arrived since included) and, without overwriting, no file has
// appeared there since.
bool OutputNameStillFree(const TWindowModel& model, const std::string& output, const std::vector<std::string>& inputs);

// `path` with its extension replaced by `extension` ("." included), or, when that file exists or is
// one of `taken`, the first of base-1, base-2, ... with that extension that is neither.
std::string UniqueOutputName(const std::string& path, const std::string& extension,
                             const std::vector<std::string>& taken = {});

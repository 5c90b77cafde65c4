// The job builder: turns a file row and the window's current selections into an engine job with
// its output name, codecs, sizes, rates, channels, volume and aspect ratio.
#pragma once

#include <string>
#include <vector>

#include "FFmpegComponent.h"
#include "OptionRecords.h"
#include "PictureShape.h"
#include "WindowModel.h"

// A row of the file list as far as a job needs it.
struct TFileRow {
  std::string Caption;    // the input file's path
  std::string VideoSize;  // the "Video Size" column: "640x480", " " without video, "" when unknown
  double DisplayAspect = 0.0;  // the probe's display aspect of the video; 0 when unknown
};

enum class TBuildOutcome {
  Built,          // the job exists with its output file
  InputRefused,   // the engine cannot open the input; the reason is the component's LastErrorText
  OutputRefused,  // the engine cannot set up the output; the job was removed again
};

class TJobBuilder {
 public:
  TJobBuilder(TCustomFFmpegComponent& component, const TWindowModel& model) : FComponent(component), FModel(model) {}

  // Builds the job of a row: names the output, adds the input, fills JobOutputOptions (reset, the
  // profile's rule, the video its device plays and ExtraOutputOptions, volume, the picture's shape
  // (aspect and letterbox), the last two not for copied streams) and sets the output file. The index of the
  // job and the output path are returned through the arguments. A setting whose number is not an
  // integer raises EConvertError after the input was added; the job then stays without an output.
  TBuildOutcome BuildJob(const TFileRow& row, int& jobIndex, std::string& outputPath);

  // The output-options record of the job being built, reset for every job; the component copies it.
  TOutputOptions JobOutputOptions;
  // Extra engine options for every output, one name=value pair per line (the record's ExtraOptions,
  // which the record's own fields then override).
  std::string ExtraOutputOptions;
  // A run starts with these inputs (the window's list, the command line's files): no output is named
  // as one of them, so no input is ever written, even with overwriting on; and no output of the run
  // is named as an earlier one of the same run.
  void StartRun(const std::vector<std::string>& inputs);
  // A file that arrived during the run (to be converted later): no output of the run is named as it.
  void AddRunInput(const std::string& input);
  // Names the output of an input of the run before its job is built, so that a run's outputs can be
  // decided before any of its jobs starts: the name is kept from every other output of the run, and
  // the next BuildJob of that input uses it. Named in the inputs' order, the names are the ones that
  // building the jobs one after another gives.
  std::string NameOutput(const std::string& caption);
  // Engine options for every output applied after the record, one name=value pair per line: they
  // override the profile's settings and the record's fields (the command line's -x).
  std::string OverridingOutputOptions;
  // What the last built job does otherwise than asked, one line each ("Video: h264 cannot be stored
  // in FLV as it is; encoded with the profile's codec"); empty when nothing.
  std::string Notes;

 private:
  TCustomFFmpegComponent& FComponent;
  const TWindowModel& FModel;
  std::vector<std::string> FRunInputs;
  std::vector<std::string> FRunOutputs;
  std::vector<std::pair<std::string, std::string>> FNamedOutputs;  // input, its output; not yet built
};

// The picture-shape choices of a row under the window's current selections.
TPictureShapeChoice PictureShapeOfRow(const TWindowModel& model, const TFileRow& row);

// The row caption as an input path: blanks and control characters at both ends removed.
std::string InputPathOfCaption(const std::string& caption);

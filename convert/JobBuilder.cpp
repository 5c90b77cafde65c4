#include "JobBuilder.h"

#include <algorithm>

#include "CopySettings.h"
#include "DeviceVideo.h"
#include "JobOptions.h"
#include "OutputNames.h"
#include "ProfileCatalogue.h"
#include "PictureShape.h"
#include "ProfileRules.h"
#include "TextConversions.h"

std::string InputPathOfCaption(const std::string& caption) {
  size_t first = 0;
  size_t last = caption.size();
  while (first < last && static_cast<unsigned char>(caption[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(caption[last - 1]) <= ' ') --last;
  return caption.substr(first, last - first);
}

TPictureShapeChoice PictureShapeOfRow(const TWindowModel& model, const TFileRow& row) {
  TPictureShapeChoice choice;
  // Without the probe's aspect the pixels are taken as square.
  choice.InputAspect = row.DisplayAspect > 0.0 ? row.DisplayAspect : StrToFloat(AspectFromVideoSize(row.VideoSize));
  if (!ParseFrameSize(row.VideoSize, choice.InputWidth, choice.InputHeight)) choice.InputWidth = choice.InputHeight = 0;
  choice.AspectPosition = model.ComboAspectRatio.ItemIndex;
  choice.DisplayAspects = ProfileDisplayAspects(model);
  choice.SquarePixels = ProfileSquarePixels(model);
  choice.LetterBox = model.ComboLetterBox.Text() == "LetterBox" || FixedShapeDistorts(choice);
  return choice;
}

void TJobBuilder::StartRun(const std::vector<std::string>& inputs) {
  FRunInputs.clear();
  for (const std::string& input : inputs) FRunInputs.push_back(InputPathOfCaption(input));
  FRunOutputs.clear();
  FNamedOutputs.clear();
}

void TJobBuilder::AddRunInput(const std::string& input) { FRunInputs.push_back(InputPathOfCaption(input)); }

std::string TJobBuilder::NameOutput(const std::string& caption) {
  const std::string inputPath = InputPathOfCaption(caption);
  const std::string outputPath = BuildOutputName(FModel, inputPath, FRunInputs, FRunOutputs);
  FRunOutputs.push_back(outputPath);
  FNamedOutputs.emplace_back(inputPath, outputPath);
  return outputPath;
}

TBuildOutcome TJobBuilder::BuildJob(const TFileRow& row, int& jobIndex, std::string& outputPath) {
  const std::string inputPath = InputPathOfCaption(row.Caption);
  const auto named = std::find_if(FNamedOutputs.begin(), FNamedOutputs.end(),
                                  [&inputPath](const auto& entry) { return entry.first == inputPath; });
  // A name decided earlier that has since become an input of the run, or, without overwriting, an
  // existing file, is not used: the job gets a name of its own now (the earlier one stays reserved).
  const bool wasNamed = named != FNamedOutputs.end() && OutputNameStillFree(FModel, named->second, FRunInputs);
  if (named != FNamedOutputs.end()) {
    if (wasNamed) outputPath = named->second;
    FNamedOutputs.erase(named);
  }
  if (!wasNamed) outputPath = BuildOutputName(FModel, inputPath, FRunInputs, FRunOutputs);
  TInputOptions inputOptions;
  inputOptions.Initialise();
  inputOptions.FileName = inputPath;
  inputOptions.StartTime = 0;
  Notes.clear();
  jobIndex = FComponent.AddInputFile(inputPath, &inputOptions);
  if (jobIndex < 0) return TBuildOutcome::InputRefused;

  JobOutputOptions.Initialise();
  JobOutputOptions.ExtraOptions = ExtraOutputOptions;
  ApplyProfileRules(FModel, JobOutputOptions);
  // What the profile's device needs of the video goes first, so that the rule's and the extra
  // options can change it.
  JobOutputOptions.ExtraOptions =
      DeviceVideoOptions(FindProfile(FModel.ComboOutputFormat.Text()), JobOutputOptions) + JobOutputOptions.ExtraOptions;
  // A copied stream is neither scaled, padded nor made louder: it keeps the input's shape and volume.
  if (!CopiesAudio(JobOutputOptions)) JobOutputOptions.AudioVolume = VolumeValue(FModel.TrackBar1);
  if (!CopiesVideo(JobOutputOptions)) ApplyPictureShape(PictureShapeOfRow(FModel, row), JobOutputOptions);
  if (!FComponent.SetOutputFile(jobIndex, outputPath, &JobOutputOptions, OverridingOutputOptions)) {
    FComponent.RemoveJob(jobIndex);
    return TBuildOutcome::OutputRefused;
  }
  if (!wasNamed) FRunOutputs.push_back(outputPath);
  Notes = FComponent.JobNotes(jobIndex);
  return TBuildOutcome::Built;
}

/*
 * Turns one row of the file list into an engine job. It names the output, adds the input, fills
 * the output options from the profile rules and the window's controls, and sets the output on the
 * job. When the output is refused, the job is removed again, so the caller is never left with a
 * half-built job.
 */
#include "JobBuilder.h"

#include "DeviceVideo.h"
#include "JobOptions.h"
#include "OutputNames.h"
#include "ProfileCatalogue.h"
#include "ProfileRules.h"

std::string InputPathOfCaption(const std::string& caption) {
  size_t first = 0;
  size_t last = caption.size();
  while (first < last && static_cast<unsigned char>(caption[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(caption[last - 1]) <= ' ') --last;
  return caption.substr(first, last - first);
}

TBuildOutcome TJobBuilder::BuildJob(const TFileRow& row, int& jobIndex, std::string& outputPath) {
  const std::string inputPath = InputPathOfCaption(row.Caption);
  // The output path is filled before the input is added, so the caller has it even when the input
  // is refused.
  outputPath = BuildOutputName(FModel, inputPath, RunInputs);
  TInputOptions inputOptions;
  inputOptions.Initialise();
  inputOptions.FileName = inputPath;
  inputOptions.StartTime = 0;
  jobIndex = FComponent.AddInputFile(inputPath, &inputOptions);
  // A negative index means no job exists, so there is nothing to remove.
  if (jobIndex < 0) return TBuildOutcome::InputRefused;

  // JobOutputOptions is a member, reset for every job so that no setting carries over from the
  // previous file.
  JobOutputOptions.Initialise();
  ApplyProfileRules(FModel, JobOutputOptions);
  // What the profile's device needs of the video goes first, so that extra options can change it.
  JobOutputOptions.ExtraOptions =
      DeviceVideoOptions(FindProfile(FModel.ComboOutputFormat.Text()), JobOutputOptions) + ExtraOutputOptions;
  JobOutputOptions.AudioVolume = VolumeValue(FModel.TrackBar1);
  JobOutputOptions.FrameAspectRatio = AspectRatioText(FModel.ComboAspectRatio.ItemIndex, row.VideoSize);
  if (!FComponent.SetOutputFile(jobIndex, outputPath, &JobOutputOptions, OverridingOutputOptions)) {
    FComponent.RemoveJob(jobIndex);
    return TBuildOutcome::OutputRefused;
  }
  return TBuildOutcome::Built;
}

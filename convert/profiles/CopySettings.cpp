/*
 * Decides which settings controls stop acting when a codec drop-down reads Copy, and whether a job
 * record copies a stream.
 */
#include "CopySettings.h"

#include "ItemLists.h"

// An exact match: only the text "Copy", as items::Copy spells it.
bool IsCopyItem(const std::string& codecText) { return codecText == items::Copy; }

std::vector<std::string> IdleSettings(const std::string& videoCodecText, const std::string& audioCodecText) {
  std::vector<std::string> idle;
  if (IsCopyItem(videoCodecText))
    idle.insert(idle.end(), {"ComboVideoSize", "ComboVideoBitrate", "ComboVideoFramerate", "ComboAspectRatio",
                             "ComboLetterBox"});
  if (IsCopyItem(audioCodecText))
    idle.insert(idle.end(), {"ComboAudioBitrate", "ComboAudioChannels", "ComboSamplingRate", "TrackBar1"});
  return idle;
}

// Tests the record's lower-case engine codec name "copy", not the drop-down's "Copy".
bool CopiesVideo(const TOutputOptions& options) { return options.VideoCodec == "copy"; }

bool CopiesAudio(const TOutputOptions& options) { return options.AudioCodec == "copy"; }

/*
 * Keeps the output-format drop-down's fixed entry texts, fills the drop-down from them, and
 * handles a change of selection. FillOutputFormatList runs first. SelectOutputFormat then reads
 * the selected text and treats separator lines differently from profiles. A separator is rejected
 * by reselecting LastFormatIndex, while any other entry applies its profile and records its
 * position. LastFormatIndex is the state shared between calls, and it is written only after an
 * accepted selection.
 */
#include "FillComboOutputFormatPAS.h"

#include "ProfileSettings.h"

// A position here is a drop-down index. Because separators sit between the groups, positions do
// not equal ProfileId values: "AAC" is position 19 but profile 37. With fewer texts than
// OutputFormatCount, the remaining elements are null pointers; with more, the array fails to
// compile.
const std::array<const char*, OutputFormatCount> OutputFormatEntries = {
    // Video containers.
    "3GP - Mobile Video Format (*.3gp)",
    "3G2 - Mobile Video Format (*.3g2)",
    "ASF - Advance Streaming Format (*.asf)",
    "AVI - Audio Video Interleave (*.avi)",
    "AVI - DivX Video (*.avi)",
    "AVI - Uncompress (*.avi)",
    "AVI - XviD Video (*.avi)",
    "DVD - VOB (*.vob)",
    "FLV - Flash Video (*.flv)",
    "MOV - QuickTime Video (*.mov)",
    "MP4 - MPEG4 Video (*.mp4)",
    "MPEG-1 Movie (*.mpg)",
    "MPEG-2 Movie (*.mpg)",
    "RM - Real Video (*.rm)",
    "SWF - Flash Swf (*.swf)",
    "Super Video CD (*.mpg)",
    "Video CD (*.mpg)",
    "WMV - Windows Media Video (*.wmv)",
    SeparatorText,
    // Audio-only formats.
    "AAC - Advance Audio Coding (*.aac)",
    "AU - SUN Audio (*.au)",
    "M4A - Mpeg4 Audio File (*.m4a)",
    "MP2 - Mpeg Layer2 Audio (*.mp2)",
    "MP3 - Mpeg Layer3 Audio (*.mp3)",
    "OGG - Ogg Vorbis Audio (*.ogg)",
    "RA - Real Audio (*.ra)",
    "WAV - Waveform Audio (*.wav)",
    "WMA - Windows Media Audio (*.wma)",
    SeparatorText,
    // Devices.
    "iPod (*.mp4)",
    "iPod Extra (640 x 480) (*.mp4)",
    "iPod Video For TV (*.mp4)",
    SeparatorText,
    "Apple TV (*.mp4)",
    "Apple TV H264 (320 x 240) (*.mp4)",
    "Apple TV H264 (640 x 480) (*.mp4)",
    "Apple TV H264 (1280 x 720) (*.mp4)",
    SeparatorText,
    "iPod Touch (*.mp4)",
    "iPod Touch Extra (640 x 480) (*.mp4)",
    "iPod Touch Wide Screen (*.mp4)",
    SeparatorText,
    "iPhone (*.mp4)",
    "iPhone Extra (640 x 480) (*.mp4)",
    "iPhone Wide Screen (*.mp4)",
    SeparatorText,
    "Zune Mpeg4 Video (*.mp4)",
    "Zune WMV Windows Media Video (*.wmv)",
    SeparatorText,
    "PSP Video (*.mp4)",
    "PS3 Video (*.mp4)",
    "PS3 Video(480P) (*.mp4)",
    "PS3 Video(720P) (*.mp4)",
    "PS3 Video(1080P) (*.mp4)",
    SeparatorText,
    "Archos AV500/GMini402 (*.avi)",
    "Archos AV700 (*.avi)",
    "BlackBerry MPEG-4 Video (*.mp4)",
    "BlackBerry AVI Video (*.avi)",
    "BlackBerry 3GP Video (*.3gp)",
    "Creative Zen Vision (*.avi)",
    "iRiver PMP100 (*.avi)",
};

// A substring test, so a separator is recognised wherever the run of 14 spaces and four hyphens
// appears in the text.
bool IsSeparator(const std::string& text) { return text.find("              ----") != std::string::npos; }

void FillOutputFormatList(TWindowModel& model) {
  model.ComboOutputFormat.Items.assign(OutputFormatEntries.begin(), OutputFormatEntries.end());
  model.ComboOutputFormat.ItemIndex = 0;
}

bool SelectOutputFormat(TWindowModel& model) {
  const std::string text = model.ComboOutputFormat.Text();
  if (IsSeparator(text)) {
    // Reselecting the last accepted position makes the drop-down show the previous format again,
    // leaving CurrentFormatKey and the settings untouched.
    model.ComboOutputFormat.ItemIndex = model.LastFormatIndex;
    return false;
  }
  ApplyProfileSettings(model);  // also sets CurrentFormatKey
  // Recorded only after the profile is applied, so a later separator pick returns to this
  // position.
  model.LastFormatIndex = model.ComboOutputFormat.ItemIndex;
  return true;
}

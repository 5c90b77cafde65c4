/*
 * Finds a profile's setup and loads it into the window's drop-downs. FindProfileSetup searches the
 * families in table order for a matching ProfileId. ApplyProfileSettings resolves the
 * output-format text to a catalogue row and stores that row's FormatKey in the model, where
 * StandardRule later reads it. It then fills each settings drop-down with the setup's item list
 * and selects its default item.
 */
#include "ProfileSettings.h"

#include "ProfileCatalogue.h"
#include "ProfileTable.h"

namespace {

// The search walks these families in this order, and the first row with a matching id is returned.
const TProfileFamily* const Families[] = {
    &Mobile3GPProfiles, &ASFProfiles,       &AVIProfiles,       &MPEGProfiles,    &FlashProfiles,
    &MOVProfiles,       &MP4Profiles,       &RealProfiles,      &WMVProfiles,     &AudioProfiles,
    &AppleiPodProfiles, &AppleTVProfiles,   &iPodTouchProfiles, &iPhoneProfiles,  &ZUNEProfiles,
    &PSPProfiles,       &PS3Profiles,       &ArchosProfiles,    &BlackBerryProfiles,
};

void Fill(TDropDown& dropDown, const TItemChoice& choice) { dropDown.Fill(choice.Items, choice.Selected); }

}  // namespace

const TProfileSetup* FindProfileSetup(int profileId) {
  for (const TProfileFamily* family : Families) {
    for (const TProfileSetup& setup : *family) {
      if (setup.ProfileId == profileId) return &setup;
    }
  }
  return nullptr;
}

void ApplyProfileSettings(TWindowModel& model) {
  const int row = FindProfile(model.ComboOutputFormat.Text());
  if (row < 0) return;
  // The format key is stored even when no setup exists for the row. In that case the drop-downs
  // keep their old contents.
  model.CurrentFormatKey = ProfileCatalogue[row].FormatKey;
  const TProfileSetup* setup = FindProfileSetup(row);
  if (setup == nullptr) return;
  Fill(model.ComboVideoCodec, setup->VideoCodecs);
  Fill(model.ComboVideoSize, setup->VideoSizes);
  Fill(model.ComboVideoBitrate, setup->VideoBitrates);
  Fill(model.ComboVideoFramerate, setup->FrameRates);
  Fill(model.ComboAudioCodec, setup->AudioCodecs);
  Fill(model.ComboAudioBitrate, setup->AudioBitrates);
  Fill(model.ComboSamplingRate, setup->SampleRates);
  // Rows without Channels, such as the disc rows, leave the channel drop-down as it was.
  if (setup->Channels != nullptr) model.ComboAudioChannels.Select(setup->Channels);
  if (setup->AspectOriginal) model.ComboAspectRatio.Select("Original");
}

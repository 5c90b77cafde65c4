// One row per offered output profile: what its settings step puts into the settings drop-downs and
// which convert-time rule turns the selections into the output-options record. The rows live in one
// file per profile family, as data.
#pragma once

#include <span>

#include "ItemLists.h"
#include "OptionRecords.h"
#include "WindowModel.h"

// The items of one drop-down and the item selected by default (null = nothing selected).
struct TItemChoice {
  TItemList Items;
  const char* Selected = nullptr;
};

// A convert-time rule: writes the profile's fields of the output-options record from the selections.
using TProfileRule = void (*)(const TWindowModel& model, TOutputOptions& options);

struct TProfileSetup {
  int ProfileId;  // catalogue position
  TItemChoice VideoCodecs;
  TItemChoice VideoSizes;
  TItemChoice VideoBitrates;
  TItemChoice FrameRates;
  TItemChoice AudioCodecs;
  TItemChoice AudioBitrates;
  TItemChoice SampleRates;
  const char* Channels = nullptr;  // selected in ComboAudioChannels; null keeps the user's choice
  bool AspectOriginal = false;     // selects "Original" in ComboAspectRatio; false keeps the choice
  TProfileRule Rule = nullptr;
  // The display aspects the format allows (a DVD's 4:3 and 16:9); empty allows any.
  std::span<const double> DisplayAspects{};
  // The format carries no sample aspect ratio (FLV, SWF and RealMedia): its pictures are shown with
  // square pixels.
  bool SquarePixels = false;
};

using TProfileFamily = std::span<const TProfileSetup>;

// The families, each in its own file.
extern const TProfileFamily Mobile3GPProfiles;  // 3GP, 3G2
extern const TProfileFamily ASFProfiles;
extern const TProfileFamily AVIProfiles;        // the four AVI variants
extern const TProfileFamily MPEGProfiles;       // MPEG-1, MPEG-2, Video CD, Super Video CD, DVD
extern const TProfileFamily FlashProfiles;      // FLV, SWF
extern const TProfileFamily MOVProfiles;
extern const TProfileFamily MP4Profiles;
extern const TProfileFamily RealProfiles;       // RM
extern const TProfileFamily WMVProfiles;
extern const TProfileFamily AudioProfiles;      // the nine audio-only formats
extern const TProfileFamily AppleiPodProfiles;
extern const TProfileFamily AppleTVProfiles;
extern const TProfileFamily iPodTouchProfiles;
extern const TProfileFamily iPhoneProfiles;
extern const TProfileFamily ZUNEProfiles;
extern const TProfileFamily PSPProfiles;
extern const TProfileFamily PS3Profiles;
extern const TProfileFamily ArchosProfiles;     // Archos AV500/GMini402, AV700, Creative Zen Vision, iRiver PMP100
extern const TProfileFamily BlackBerryProfiles;

// The row of an offered profile, or null for a catalogue position that is not offered.
const TProfileSetup* FindProfileSetup(int profileId);

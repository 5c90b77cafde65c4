// The catalogue, the output-format list, and what picking an entry does to the settings drop-downs.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FillComboOutputFormatPAS.h"
#include "ProfileCatalogue.h"
#include "ProfileSettings.h"
#include "ProfileTable.h"

namespace {

// Picks an output-format entry as the user does.
void Pick(TWindowModel& model, const std::string& entry) {
  // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
  // after a failed pick.
  ASSERT_TRUE(model.ComboOutputFormat.Select(entry)) << entry;
  SelectOutputFormat(model);
}

TEST(ProfileCatalogue, RowsAreTheirPositionsWithUniqueNames) {
  std::set<std::string> names;
  for (int i = 0; i < ProfileCount; ++i) {
    // Each catalogue row's ProfileId must equal its position, and looking up its display name must
    // lead back to the same row.
    EXPECT_EQ(ProfileCatalogue[i].ProfileId, i);
    EXPECT_TRUE(names.insert(ProfileCatalogue[i].DisplayName).second) << ProfileCatalogue[i].DisplayName;
    EXPECT_EQ(FindProfile(ProfileCatalogue[i].DisplayName), i);
  }
  EXPECT_EQ(FindProfile("ipod (*.mp4)"), -1);  // case-sensitive
  EXPECT_EQ(FindProfile("iPod"), -1);          // whole text only
  EXPECT_EQ(FindProfile(""), -1);
}

TEST(OutputFormatList, HoldsTheOfferedProfilesBetweenSeparators) {
  // The eight separator indices; each must be 14 spaces followed by 41 dashes and be recognised by
  // IsSeparator.
  const std::set<int> separatorPositions = {18, 28, 32, 37, 41, 45, 48, 54};
  std::set<int> offeredRows;
  std::map<std::string, int> keyCounts;
  for (int i = 0; i < OutputFormatCount; ++i) {
    const std::string entry = OutputFormatEntries[i];
    if (separatorPositions.count(i)) {
      EXPECT_EQ(entry, std::string(14, ' ') + std::string(41, '-'));
      EXPECT_TRUE(IsSeparator(entry));
      continue;
    }
    const int row = FindProfile(entry);
    ASSERT_GE(row, 0) << entry;
    EXPECT_NE(FindProfileSetup(row), nullptr) << entry;
    // No profile row may appear under two entries.
    EXPECT_TRUE(offeredRows.insert(row).second) << entry;
    ++keyCounts[ProfileCatalogue[row].FormatKey];
  }
  EXPECT_EQ(offeredRows.size(), 54u);
  EXPECT_EQ(keyCounts["MP4"], 21);
  EXPECT_EQ(keyCounts["AVI"], 9);
  EXPECT_EQ(keyCounts["MPG"], 4);
  EXPECT_EQ(keyCounts["3GP"], 2);
  EXPECT_EQ(keyCounts["WMV"], 2);
  // The 17 unlisted rows have neither an entry nor a settings step.
  for (int row = 0; row < ProfileCount; ++row) {
    if (!offeredRows.count(row)) {
      // Rows that no entry offers must have no settings step.
      EXPECT_EQ(FindProfileSetup(row), nullptr) << ProfileCatalogue[row].DisplayName;
    }
  }
}

TEST(OutputFormatSelection, FirstStartShowsThe3GPProfile) {
  TWindowModel model;
  // A fresh model points at entry 0 but applies nothing until SelectOutputFormat runs.
  EXPECT_EQ(model.ComboOutputFormat.ItemIndex, 0);
  EXPECT_EQ(model.CurrentFormatKey, "");
  EXPECT_TRUE(SelectOutputFormat(model));
  EXPECT_EQ(model.CurrentFormatKey, "3GP");
  EXPECT_EQ(model.LastFormatIndex, 0);
  EXPECT_EQ(model.ComboAudioChannels.Text(), "Mono");
  EXPECT_EQ(model.ComboVideoSize.Text(), "176 x 144 (QCIF)");
  EXPECT_EQ(model.ComboAudioBitrate.Text(), "7400 bps");
}

TEST(OutputFormatSelection, SeparatorReturnsToThePreviousEntryAndChangesNothing) {
  TWindowModel model;
  Pick(model, "MP3 - Mpeg Layer3 Audio (*.mp3)");
  ASSERT_EQ(model.LastFormatIndex, 23);
  // The model is copied so the lists after the refused pick can be compared with those before it.
  const TWindowModel before = model;
  // Index 28 is a separator: the call returns false and puts the selection back on entry 23.
  model.ComboOutputFormat.ItemIndex = 28;
  EXPECT_FALSE(SelectOutputFormat(model));
  EXPECT_EQ(model.ComboOutputFormat.ItemIndex, 23);
  EXPECT_EQ(model.LastFormatIndex, 23);
  EXPECT_EQ(model.CurrentFormatKey, "MP3");
  EXPECT_EQ(model.ComboAudioCodec.Items, before.ComboAudioCodec.Items);
  EXPECT_EQ(model.ComboAudioBitrate.Text(), before.ComboAudioBitrate.Text());
}

TEST(OutputFormatSelection, NoSelectedEntryAppliesNothing) {
  TWindowModel model;
  // With no entry selected, no settings are applied: the format key stays empty and no video codec
  // list is filled.
  model.ComboOutputFormat.ItemIndex = -1;  // a saved position beyond the last entry
  SelectOutputFormat(model);
  EXPECT_EQ(model.CurrentFormatKey, "");
  EXPECT_TRUE(model.ComboVideoCodec.Items.empty());
}

TEST(ProfileSettings, ChannelsFollowOnlyTheProfilesThatSetThem) {
  TWindowModel model;
  Pick(model, "3GP - Mobile Video Format (*.3gp)");
  EXPECT_EQ(model.ComboAudioChannels.Text(), "Mono");
  // iPod sets neither channels nor aspect, so both keep earlier choices; iPhone then sets Stereo
  // and Original.
  model.ComboAspectRatio.ItemIndex = 2;
  Pick(model, "iPod (*.mp4)");
  EXPECT_EQ(model.ComboAudioChannels.Text(), "Mono");
  EXPECT_EQ(model.ComboAspectRatio.ItemIndex, 2);
  Pick(model, "iPhone (*.mp4)");
  EXPECT_EQ(model.ComboAudioChannels.Text(), "Stereo");
  EXPECT_EQ(model.ComboAspectRatio.Text(), "Original");
}

TEST(ProfileSettings, AudioOnlyProfilesEmptyTheVideoListsAndVideoProfilesRefillThem) {
  TWindowModel model;
  Pick(model, "WMA - Windows Media Audio (*.wma)");
  for (const TDropDown* list : {&model.ComboVideoCodec, &model.ComboVideoSize, &model.ComboVideoBitrate,
                                &model.ComboVideoFramerate}) {
    // Audio-only profiles empty each video list and set its selection to -1, and a later video
    // profile refills them.
    EXPECT_TRUE(list->Items.empty());
    EXPECT_EQ(list->ItemIndex, -1);
  }
  Pick(model, "MPEG-1 Movie (*.mpg)");
  EXPECT_EQ(model.ComboVideoCodec.Text(), "MPEG1VIDEO");
  EXPECT_EQ(model.ComboVideoSize.Text(), "320 x 240 (VGA)");
  EXPECT_EQ(model.ComboVideoBitrate.Text(), "1600 Kbps");
  EXPECT_EQ(model.ComboVideoFramerate.Text(), "25.0 fps");
}

TEST(ProfileSettings, RepeatedPicksAlwaysGiveTheSameLists) {
  TWindowModel model;
  for (const char* other : {"PSP Video (*.mp4)", "Video CD (*.mpg)", "AAC - Advance Audio Coding (*.aac)"}) {
    // Zune WMV is picked again after each other profile; seven frame rates every time show that
    // its lists are replaced, not appended to.
    Pick(model, "Zune WMV Windows Media Video (*.wmv)");
    EXPECT_EQ(model.ComboVideoFramerate.Items.size(), 7u);
    EXPECT_EQ(model.ComboVideoFramerate.Text(), "Auto");
    Pick(model, other);
  }
}

TEST(ProfileSettings, AacAfter3GPReplacesTheAmrLists) {
  TWindowModel model;
  Pick(model, "3GP - Mobile Video Format (*.3gp)");
  Pick(model, "AAC - Advance Audio Coding (*.aac)");
  // 13 bitrates and 8 sample rates show that AAC's lists replace the AMR lists the 3GP pick left
  // behind.
  EXPECT_EQ(model.ComboAudioBitrate.Items.size(), 13u);
  EXPECT_EQ(model.ComboAudioBitrate.Text(), "128 Kbps");
  EXPECT_EQ(model.ComboSamplingRate.Items.size(), 8u);
  EXPECT_EQ(model.ComboSamplingRate.Text(), "48000 Hz");
}

TEST(ProfileSettings, IPodTouchWideScreenAtFullDepth) {
  TWindowModel model;
  // Mono and aspect index 1 are set beforehand so the test shows the profile overriding both with
  // Stereo and Original.
  model.ComboAudioChannels.Select("Mono");
  model.ComboAspectRatio.ItemIndex = 1;
  Pick(model, "iPod Touch Wide Screen (*.mp4)");
  EXPECT_EQ(model.ComboVideoCodec.Items, (std::vector<std::string>{"MPEG4", "H264"}));
  EXPECT_EQ(model.ComboVideoCodec.Text(), "MPEG4");
  EXPECT_EQ(model.ComboAudioCodec.Items, (std::vector<std::string>{"mpeg4aac"}));
  EXPECT_EQ(model.ComboVideoSize.Items, (std::vector<std::string>{"720 x 406"}));
  EXPECT_EQ(model.ComboVideoSize.Text(), "720 x 406");
  EXPECT_EQ(model.ComboVideoBitrate.Items,
            (std::vector<std::string>{"512 Kbps", "800 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"}));
  EXPECT_EQ(model.ComboVideoBitrate.Text(), "1500 Kbps");
  EXPECT_EQ(model.ComboAudioBitrate.Text(), "128 Kbps");
  EXPECT_EQ(model.ComboVideoFramerate.Text(), "Auto");
  EXPECT_EQ(model.ComboSamplingRate.Text(), "44100 Hz");
  EXPECT_EQ(model.ComboAudioChannels.Text(), "Stereo");
  EXPECT_EQ(model.ComboAspectRatio.Text(), "Original");
  EXPECT_EQ(model.CurrentFormatKey, "MP4");
}

// Every offered profile selects one of its own items in each list it fills, and only audio-only
// profiles leave the video lists empty.
TEST(ProfileSettings, EveryOfferedProfileSelectsADefaultInEveryList) {
  // Format keys with no video; every other key is expected to fill all four video lists.
  const std::set<std::string> audioOnly = {"AAC", "AU", "M4A", "MP2", "MP3", "OGG", "RA", "WAV", "WMA"};
  TWindowModel model;
  for (const char* entry : OutputFormatEntries) {
    if (IsSeparator(entry)) continue;
    Pick(model, entry);
    const bool hasVideo = !audioOnly.count(model.CurrentFormatKey);
    for (const TDropDown* list : {&model.ComboVideoCodec, &model.ComboVideoSize, &model.ComboVideoBitrate,
                                  &model.ComboVideoFramerate}) {
      EXPECT_EQ(list->ItemIndex >= 0, hasVideo) << entry;
      EXPECT_EQ(list->Items.empty(), !hasVideo) << entry;
    }
    for (const TDropDown* list : {&model.ComboAudioCodec, &model.ComboAudioBitrate, &model.ComboSamplingRate}) {
      EXPECT_GE(list->ItemIndex, 0) << entry;
    }
    // The codec lists select their first item, and audio-only profiles leave the video codec at
    // -1.
    EXPECT_EQ(model.ComboVideoCodec.ItemIndex, hasVideo ? 0 : -1) << entry;
    EXPECT_EQ(model.ComboAudioCodec.ItemIndex, 0) << entry;
  }
}

TEST(ProfileSettings, SpecialLists) {
  TWindowModel model;
  Pick(model, "ASF - Advance Streaming Format (*.asf)");
  EXPECT_EQ(model.ComboVideoBitrate.Items.size(), 5u);
  EXPECT_EQ(model.ComboVideoBitrate.Text(), "1200 Kbps");
  Pick(model, "Zune Mpeg4 Video (*.mp4)");
  // The trailing space is part of the item text and must match exactly.
  EXPECT_EQ(model.ComboVideoSize.Text(), "320 x 240 ");
  Pick(model, "DVD - VOB (*.vob)");
  EXPECT_EQ(model.ComboVideoSize.Items.size(), 10u);
  EXPECT_EQ(model.ComboVideoSize.Text(), "720 x 480");
  Pick(model, "Archos AV700 (*.avi)");
  // "Auto" heads the size list, but the default selected is a fixed size further down.
  EXPECT_EQ(model.ComboVideoSize.Items.front(), "Auto");
  EXPECT_EQ(model.ComboVideoSize.Text(), "720 x 480");
  EXPECT_EQ(model.ComboVideoBitrate.Items.front(), "1000 Kbps");
  EXPECT_EQ(model.ComboVideoBitrate.Text(), "2000 Kbps");
}

}  // namespace

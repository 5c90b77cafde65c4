// The state of the main window's controls that the profiles and the job builder read and write,
// without any window toolkit: the window binds its controls to this model, and the command-line
// converter fills it from its arguments. It holds exactly the controls' state and the window's
// profile selection fields, nothing more.
#pragma once

#include <span>
#include <string>
#include <vector>

using TItemList = std::span<const char* const>;

// A drop-down list without an edit field: its items and the selected position (-1 = none).
struct TDropDown {
  std::vector<std::string> Items;
  int ItemIndex = -1;

  // The selected item's text; empty when nothing is selected.
  const std::string& Text() const;
  // Removes all items, adds the given ones in order and selects `selected` (nothing when it is not
  // one of them, or null).
  void Fill(TItemList items, const char* selected);
  // Selects the item equal to `text`; returns false (and keeps the selection) when there is none.
  bool Select(const std::string& text);
};

struct TWindowModel {
  TDropDown ComboOutputFormat;
  TDropDown ComboVideoCodec;
  TDropDown ComboVideoSize;
  TDropDown ComboVideoBitrate;
  TDropDown ComboVideoFramerate;
  TDropDown ComboAudioCodec;
  TDropDown ComboAudioBitrate;
  TDropDown ComboSamplingRate;
  TDropDown ComboAudioChannels;  // fixed: "Stereo", "Mono"
  TDropDown ComboAspectRatio;    // fixed: "Original", "4:3 (Standard", "16:9 (Wide Screen)"
  TDropDown ComboLetterBox;      // fixed: "None", "LetterBox"
  std::string EditOutputFolder;
  bool CheckBoxOverWrite = false;
  int TrackBar1 = 5;  // volume position, 0 to 10

  // Selection state of the output-format drop-down.
  std::string CurrentFormatKey;
  int LastFormatIndex = 0;

  // The window as it is created: the 62 output formats with the first selected, the fixed lists
  // with their first item selected, the volume at 100 %. No profile's settings are applied yet.
  TWindowModel();
};

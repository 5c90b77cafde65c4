/*
 * Stores each drop-down's items as owned strings, with the selection as an index; the window
 * starts with the output formats filled, then the three fixed lists at their defaults.
 */
#include "WindowModel.h"

#include "FillComboOutputFormatPAS.h"

namespace {
const std::string NoText;
constexpr const char* ChannelItems[] = {"Stereo", "Mono"};
constexpr const char* AspectItems[] = {"Original", "4:3 (Standard", "16:9 (Wide Screen)"};
constexpr const char* LetterBoxItems[] = {"None", "LetterBox"};
}  // namespace

const std::string& TDropDown::Text() const {
  // Out-of-range indexes, including -1 after a Fill whose default was absent, yield the shared
  // empty NoText.
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size())) return NoText;
  return Items[ItemIndex];
}

void TDropDown::Fill(TItemList items, const char* selected) {
  Items.assign(items.begin(), items.end());
  ItemIndex = -1;
  // Fill(ChannelItems, "Mono") ends with ItemIndex 1; an absent default leaves -1.
  if (selected != nullptr) Select(selected);
}

bool TDropDown::Select(const std::string& text) {
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Items[i] == text) {
      ItemIndex = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

TWindowModel::TWindowModel() {
  FillOutputFormatList(*this);
  ComboAudioChannels.Fill(ChannelItems, "Stereo");
  ComboAspectRatio.Fill(AspectItems, "Original");
  ComboLetterBox.Fill(LetterBoxItems, "None");
}

// iPod Touch: "Normal", "Extra" and "Wide Screen", AAC audio through the device rule. Only the
// wide-screen variant resets the audio rate, the channels and the aspect ratio.
#include "AacDeviceRows.h"

using namespace items;

namespace {
constexpr TProfileSetup WideScreen() {
  TProfileSetup setup = AacDeviceRow(15, Size720x406, "1500 Kbps", "128 Kbps");
  setup.Channels = "Stereo";
  setup.AspectOriginal = true;
  return setup;
}

constexpr TProfileSetup Rows[] = {
    AacDeviceRow(13, Size480x320, "1200 Kbps", "80 Kbps"),  // iPod Touch
    AacDeviceRow(14, Size640x480, "1500 Kbps", "80 Kbps"),  // iPod Touch Extra (640 x 480)
    WideScreen(),                                           // iPod Touch Wide Screen
};
}  // namespace

const TProfileFamily iPodTouchProfiles = Rows;

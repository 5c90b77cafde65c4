// iPod: "Normal" (320 x 240) and "Extra" (640 x 480, also for TV output). AAC audio through the
// device rule; the channel and aspect choices are kept.
#include "AacDeviceRows.h"

using namespace items;

namespace {
constexpr TProfileSetup Rows[] = {
    AacDeviceRow(3, Size320x240, "512 Kbps", "64 Kbps"),   // iPod
    AacDeviceRow(4, Size640x480, "1500 Kbps", "64 Kbps"),  // iPod Extra (640 x 480)
    AacDeviceRow(6, Size640x480, "1500 Kbps", "64 Kbps"),  // iPod Video For TV
};
}  // namespace

const TProfileFamily AppleiPodProfiles = Rows;

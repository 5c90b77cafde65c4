#include "DeviceVideo.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int Baseline = 66;
constexpr int Main = 77;

struct TDeviceRow {
  int ProfileId;  // catalogue position
  TH264Limit Limit;
};

// The published playback limits of each device family, for the rows that offer H.264:
// - 3GP and 3G2 phones: Baseline, which the 3GPP and 3GPP2 specifications name for H.264 (level 1b
//   required); the handsets of the time decode up to level 1.3 (CIF at 30 fps, 768 kbit/s).
// - iPod (5th generation, classic, nano): Baseline up to level 1.3 at 320x240 (768 kbit/s); the
//   640x480 modes Baseline up to level 3.0.
// - Apple TV (1st generation): Main up to level 3.1 (1280x720 at 24 fps, 960x540 at 30 fps).
// - iPod touch and iPhone (1st and 2nd generation): Baseline up to level 3.0 (640x480 at 30 fps).
// - Zune: Baseline up to level 3.0 (720x480 at 30 fps).
// - PSP (system software 3.30 and later): Main up to level 3.0 (720x480, 480x272 on its screen).
// - PS3: High up to level 4.1; Main is its subset, and what these profiles ask for.
constexpr TDeviceRow DeviceRows[] = {
    {0, {Baseline, 13}},  {1, {Baseline, 13}},                        // 3GP, 3G2
    {3, {Baseline, 13}},  {4, {Baseline, 30}},  {6, {Baseline, 30}},  // iPod, Extra, Video For TV
    {7, {Main, 31}},      {8, {Main, 31}},      {9, {Main, 31}},      // Apple TV H264
    {13, {Baseline, 30}}, {14, {Baseline, 30}}, {15, {Baseline, 30}}, // iPod Touch
    {18, {Baseline, 30}}, {19, {Baseline, 30}}, {20, {Baseline, 30}}, // iPhone
    {49, {Baseline, 30}},                                             // Zune Mpeg4 Video
    {53, {Main, 30}},                                                 // PSP Video
    {58, {Main, 41}},     {59, {Main, 41}},     {60, {Main, 41}},     // PS3 Video, 480P, 720P
    {61, {Main, 41}},                                                 // PS3 Video(1080P)
};

constexpr TH264Limit OtherRows = {Main, 0};

// The devices of the table decode at most 30 pictures a second at their sizes, whatever the codec: a
// faster input (50 or 60 a second, with the frame rate "Auto") keeps every second picture.
constexpr const char* DeviceMaxFrameRate = "30";

struct TLevelRow {
  int LevelIdc;
  TH264LevelRates Rates;
};

// Table A-1 of the H.264 standard: MaxBR and MaxCPB for Baseline and Main (1000 bits per unit).
constexpr TLevelRow LevelRows[] = {
    {10, {64000, 175000}},       {11, {192000, 500000}},      {12, {384000, 1000000}},
    {13, {768000, 2000000}},     {20, {2000000, 2000000}},    {21, {4000000, 4000000}},
    {22, {4000000, 4000000}},    {30, {10000000, 10000000}},  {31, {14000000, 14000000}},
    {32, {20000000, 20000000}},  {40, {20000000, 25000000}},  {41, {50000000, 62500000}},
    {42, {50000000, 62500000}},  {50, {135000000, 135000000}}, {51, {240000000, 240000000}},
};

// Every profile's pictures: 8-bit 4:2:0, what every device and player decodes. The engine gives an
// encoder without it the encoder's own first format.
constexpr const char* PlayablePixelFormat = "yuv420p";

const TDeviceRow* FindDeviceRow(int profileId) {
  const auto row = std::find_if(std::begin(DeviceRows), std::end(DeviceRows),
                                [profileId](const TDeviceRow& device) { return device.ProfileId == profileId; });
  return row == std::end(DeviceRows) ? nullptr : row;
}

}  // namespace

TH264Limit H264LimitOf(int profileId) {
  const TDeviceRow* row = FindDeviceRow(profileId);
  return row ? row->Limit : OtherRows;
}

TH264LevelRates H264LevelRates(int levelIdc) {
  for (const TLevelRow& row : LevelRows)
    if (row.LevelIdc == levelIdc) return row.Rates;
  return {0, 0};
}

std::string DeviceVideoOptions(int profileId, const TOutputOptions& options) {
  if (options.DisableVideo || options.VideoCodec.empty()) return "";
  std::string text = std::string("pix_fmt=") + PlayablePixelFormat + "\n";
  if (FindDeviceRow(profileId)) text += std::string("max_frame_rate=") + DeviceMaxFrameRate + "\n";
  if (options.VideoCodec != "libx264") return text;
  // A "v" before a codec option's name sets it for the video encoder only (the AAC encoder reads a
  // "profile" too).
  const TH264Limit limit = H264LimitOf(profileId);
  text += "vprofile=" + std::to_string(limit.ProfileIdc) + "\n";
  const TH264LevelRates rates = H264LevelRates(limit.MaxLevelIdc);
  if (rates.MaxBitRate > 0) {
    text += "vmaxrate=" + std::to_string(rates.MaxBitRate) + "\n";
    text += "vbufsize=" + std::to_string(rates.BufferSize) + "\n";
  }
  return text;
}

// The item lists that the profiles put into the settings drop-downs. The texts are shown and parsed
// as they stand (a number, one or more spaces, a unit), including the odd double spaces and the
// trailing space of one Zune size.
#pragma once

namespace items {

// The last item of the codec lists of the profiles whose container holds many codecs: the stream is
// copied as it is, without decoding or encoding.
inline constexpr const char Copy[] = "Copy";

// ---- Video sizes ----
inline constexpr const char* GeneralSizes[] = {
    "Original Video Size", "128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 120", "176 x 144 (QCIF)",
    "192 x 144", "208 x 176", "220 x 176", "240 x 180", "320 x 200", "320 x 240 (VGA)", "352 x 240",
    "352 x 288 (CIF)", "480 x 272", "480 x 360", "480 x 480", "480 x 576", "624 x 352", "640 x 352",
    "640 x 480", "704 x 576 (4CIF)", "720 x 480", "720 x 576"};
// Has no "Original Video Size" item, so a row using it always gets a fixed size.
inline constexpr const char* DiscSizes[] = {"128 x 96 (SQCIF)", "176 x 144 (QCIF)", "352 x 240", "352 x 288 (CIF)",
                                            "480 x 272", "480 x 480", "640 x 480", "704 x 576 (4CIF)"};
// DiscSizes plus the two full sizes, 720 x 480 and 720 x 576.
inline constexpr const char* DVDSizes[] = {"128 x 96 (SQCIF)", "176 x 144 (QCIF)", "352 x 240", "352 x 288 (CIF)",
                                           "480 x 272", "480 x 480", "640 x 480", "704 x 576 (4CIF)",
                                           "720 x 480", "720 x 576"};
// Seven sizes from 128 x 96 up to 352 x 288 (CIF), with no original-size item.
inline constexpr const char* Mobile3GPSizes[] = {"128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 144 (QCIF)",
                                                 "208 x 176", "220 x 176", "320 x 240 (VGA)", "352 x 288 (CIF)"};
// Plain labels without the bracketed names. "320 x 240" here is a different text from
// GeneralSizes' "320 x 240 (VGA)".
inline constexpr const char* PSPSizes[] = {"160 x 112", "320 x 240", "368 x 208", "480 x 272"};
inline constexpr const char* PS3Sizes[] = {"640 x 480", "720 x 480", "720 x 576"};
// The first item's trailing space is part of its text, so any text compared with it must carry the
// space too.
inline constexpr const char* ZuneSizes[] = {"320 x 240 ", "640 x 480"};
// Not sorted by size: "Auto" comes first and 640 x 480 comes after 720 x 480. The Archos rows name
// their defaults by text, so order only affects display.
inline constexpr const char* ArchosSizes[] = {"Auto", "160 x 120", "320 x 240", "480 x 272", "720 x 480", "640 x 480"};
// The BlackBerry MPEG-4 row defaults to 320 x 240 and the 3GP row to 176 x 144.
inline constexpr const char* BlackBerrySizes[] = {"176 x 144", "240 x 180", "320 x 240"};
// In these one-item lists the size drop-down offers a single size, which rows built with size[0]
// also take as their default.
inline constexpr const char* Size176x144[] = {"176 x 144"};
inline constexpr const char* Size320x240[] = {"320 x 240"};
inline constexpr const char* Size480x320[] = {"480 x 320"};
inline constexpr const char* Size640x480[] = {"640 x 480"};
inline constexpr const char* Size720x406[] = {"720 x 406"};
inline constexpr const char* Size720x480[] = {"720 x 480"};
inline constexpr const char* Size1280x720[] = {"1280 x 720"};
// The height is 1072 lines (67 × 16), not 1080.
inline constexpr const char* Size1920x1072[] = {"1920 x 1072"};

// ---- Video bit rates ----
inline constexpr const char* GeneralVideoRates[] = {"192 Kbps",  "200 Kbps",  "216 Kbps",  "384 Kbps",  "512 Kbps",
                                                    "640 Kbps",  "768 Kbps",  "1000 Kbps", "1200 Kbps", "1500 Kbps",
                                                    "1600 Kbps", "2000 Kbps", "2500 Kbps"};
// GeneralVideoRates without 1600 and 2000 Kbps. Every AVI row defaults to 1200 Kbps from it.
inline constexpr const char* AVIVideoRates[] = {"192 Kbps", "200 Kbps",  "216 Kbps",  "384 Kbps",  "512 Kbps", "640 Kbps",
                                                "768 Kbps", "1000 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"};
// Taken by the iPod rows through AacDeviceRow and by Apple TV profile 10, which defaults to 1500
// Kbps.
inline constexpr const char* DeviceVideoRates[] = {"512 Kbps", "800 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"};
inline constexpr const char* AppleTVH264VideoRates[] = {"512 Kbps",  "800 Kbps",  "1200 Kbps", "1500 Kbps",
                                                        "2000 Kbps", "2500 Kbps", "4000 Kbps", "7000 Kbps"};
// ASF's list. Its lowest item, 1200 Kbps, is also ASF's default.
inline constexpr const char* HighVideoRates[] = {"1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps", "3000 Kbps"};
// Starts at 1000 Kbps. The AV700 row defaults to 2000 Kbps.
inline constexpr const char* ArchosAV700VideoRates[] = {"1000 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps",
                                                        "2500 Kbps"};
// The first three numbers are followed by two spaces, which gives every item the same width of
// nine characters.
inline constexpr const char* RealVideoRates[] = {"384  Kbps", "400  Kbps", "600  Kbps", "1200 Kbps",
                                                 "1800 Kbps", "2200 Kbps", "2600 Kbps", "3000 Kbps"};
inline constexpr const char* ZuneVideoRates[] = {"256 Kbps", "512 Kbps", "768 Kbps", "1200 Kbps", "1500 Kbps",
                                                 "2000 Kbps"};
inline constexpr const char* Mobile3GPVideoRates[] = {"48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "256 Kbps",
                                                      "512 Kbps"};
// The BlackBerry MPEG-4 and AVI rows both default to 300 Kbps from this list. The 3GP list below
// adds 48, 64, 96 and 128 Kbps and drops 80, 200 and 300.
inline constexpr const char* BlackBerryVideoRates[] = {"80 Kbps",  "120 Kbps", "200 Kbps",
                                                       "256 Kbps", "300 Kbps", "512 Kbps"};
inline constexpr const char* BlackBerry3GPVideoRates[] = {"48 Kbps",  "64 Kbps",  "96 Kbps", "120 Kbps",
                                                          "128 Kbps", "256 Kbps", "512 Kbps"};
// One-item lists pin the video bit rate for whichever rows take them.
inline constexpr const char* VideoRate1150[] = {"1150 Kbps"};
inline constexpr const char* VideoRate2040[] = {"2040 Kbps"};
inline constexpr const char* VideoRate6000[] = {"6000 Kbps"};
inline constexpr const char* VideoRate768[] = {"768 Kbps"};

// ---- Frame rates ----
inline constexpr const char* GeneralFrameRates[] = {"Auto",     "14.985 fps", "15.0 fps", "23.975 fps",
                                                    "25.0 fps", "29.97 fps",  "30.0 fps"};
// Has no "Auto" item, and carries NTSC or PAL tags in the text. It reads 23.976 where
// GeneralFrameRates reads 23.975.
inline constexpr const char* DiscFrameRates[] = {"23.976 fps [NTSC]", "24 fps", "25 fps [PAL]", "29.97 fps [NTSC]",
                                                 "30.0 fps",          "50 fps", "59.94 fps"};
inline constexpr const char* Mobile3GPFrameRates[] = {"Auto", "11 fps", "14.985 fps", "15 fps"};
inline constexpr const char* PSPFrameRates[] = {"14.985 fps", "29.97 fps"};
// BlackBerry3GPFrameRates below is this list with "Auto" in front.
inline constexpr const char* BlackBerryFrameRates[] = {"11 fps", "15 fps", "20 fps", "24 fps", "25 fps"};
inline constexpr const char* BlackBerry3GPFrameRates[] = {"Auto", "11 fps", "15 fps", "20 fps", "24 fps", "25 fps"};
inline constexpr const char* FrameRate2997[] = {"29.97 fps"};

// ---- Audio bit rates ----
inline constexpr const char* GeneralAudioRates[] = {"32 Kbps",  "40 Kbps",  "48 Kbps",  "64 Kbps",  "80 Kbps",
                                                    "96 Kbps",  "112 Kbps", "128 Kbps", "160 Kbps", "192 Kbps",
                                                    "224 Kbps", "256 Kbps", "320 Kbps"};
inline constexpr const char* PSPAudioRates[] = {"32 Kbps", "48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "160 Kbps"};
inline constexpr const char* BlackBerryAudioRates[] = {"40 Kbps", "48 Kbps", "64 Kbps",
                                                       "80 Kbps", "96 Kbps", "112 Kbps"};
// Given in bps rather than Kbps, one item for each of AMR-NB's eight modes. The BlackBerry 3GP row
// defaults to the lowest, 4750 bps.
inline constexpr const char* AMRAudioRates[] = {"4750 bps", "5150 bps", "5900 bps",  "6700 bps",
                                                "7400 bps", "7950 bps", "10200 bps", "12200 bps"};

// ---- Sample rates ----
inline constexpr const char* GeneralSampleRates[] = {"8000 Hz",  "16000 Hz", "22050 Hz", "32000 Hz",
                                                     "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
// Has the same rates as GeneralSampleRates; only the 8000 item differs, with two spaces before Hz.
inline constexpr const char* GeneralSampleRates2[] = {"8000  Hz", "16000 Hz", "22050 Hz", "32000 Hz",
                                                      "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
// Holds only 44100 Hz and above.
inline constexpr const char* DVDSampleRates[] = {"44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
inline constexpr const char* FLVSampleRates[] = {"11025 Hz", "22050 Hz", "44100 Hz"};
// Its unit reads bps rather than Hz, and the 8000 item has two spaces. AMRSampleRates holds the
// same two rates in Hz.
inline constexpr const char* Mobile3GPSampleRates[] = {"8000  bps", "16000 bps"};
inline constexpr const char* AMRSampleRates[] = {"8000  Hz", "16000 Hz"};
inline constexpr const char* SampleRate44100[] = {"44100 Hz"};
inline constexpr const char* SampleRate24000[] = {"24000 Hz"};

}  // namespace items

// The convert-time rules: turn the settings drop-downs' selected texts into the fields of the
// output-options record of a job.
#pragma once

#include <span>
#include <string>

#include "OptionRecords.h"
#include "WindowModel.h"

// Carries the chosen frame rate into FrameRate of `options` (which the caller has reset), then runs
// the rule of the selected output profile, which may replace it. No rule runs when no offered profile is selected.
// A codec drop-down showing "Copy" gives the codec "copy" and, as the fallback encoder of the copied
// stream ("vcodec_fallback", "acodec_fallback" in ExtraOptions), the codec its rule gives for the
// list's default item; a copied video keeps the input's frame size.
// A bit-rate or sample-rate text whose number is not an integer raises EConvertError.
void ApplyProfileRules(const TWindowModel& model, TOutputOptions& options);

// The rule of most profiles: codecs by the two codec tables, rates, frame size, channels, and no
// video for the audio-only format keys (the nine audio formats, ASF, AC3 and AMR).
void StandardRule(const TWindowModel& model, TOutputOptions& options);
// 3GP and 3G2: AMR-NB mono audio at the listed rates in bits per second.
void AmrPhoneRule(const TWindowModel& model, TOutputOptions& options);
// iPod, iPod Touch and Apple TV: AAC audio, the channels left to the engine.
void AacDeviceRule(const TWindowModel& model, TOutputOptions& options);
// DVD: the standard rule on a DVD's frame: the chosen size becomes the nearest DVD size by height
// (720x480 NTSC, 720x576 PAL) with its norm's frame rate, and the "dvd" target preset of that norm
// gives the rates, buffer sizes, GOP and muxing that a DVD player expects (applied before the
// record's fields, so the chosen codecs and bit rates stay).
void DVDRule(const TWindowModel& model, TOutputOptions& options);

// The display aspects the selected profile's format allows; empty when it allows any.
std::span<const double> ProfileDisplayAspects(const TWindowModel& model);
// Whether the selected profile's format shows its pictures with square pixels only.
bool ProfileSquarePixels(const TWindowModel& model);

// The number part of a drop-down text: the part before its first space ("512 Kbps" gives "512").
std::string NumberPart(const std::string& text);
// A size item as the engine's frame size: the part before any "(" without spaces ("176 x 144 (QCIF)"
// gives "176x144"); "Original Video Size" gives "original".
std::string FrameSizeText(const std::string& text);
// A frame-rate item as the engine's frame rate: "" for "Auto" (and no item), the exact NTSC
// fractions for the 1001-based rates ("29.97 fps [NTSC]" gives "30000/1001"), else the number.
std::string FrameRateText(const std::string& text);
// Encoder names for the codec drop-downs' texts (lower-cased, then mapped once).
std::string VideoCodecName(const std::string& text);
std::string AudioCodecName(const std::string& text);

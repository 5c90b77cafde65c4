// What an encoder takes of the sound and pictures it is given: the sample rates, channel layouts
// and frame rates it writes, the nearest of them to what was asked for, and why it refuses its
// settings, told in the converter's own terms ("The MP3 encoder cannot write 54000 Hz sound").
#pragma once

#include <string>

#include "MediaLibraries.h"

// The encoder as the converter names it to the user: "The MP3 encoder", "The H.263 encoder".
std::string EncoderTitle(const AVCodec* encoder);

// The sample rate the encoder takes that is nearest to the wanted one (the higher of two equally
// near); the wanted one when the encoder takes it or nothing is known of it.
int NearestSampleRate(const AVCodec* encoder, int wanted);

// The channel layout the encoder takes for the wanted one: the wanted layout when the encoder takes
// it, else a layout it takes with as many channels, else one with the nearest count (the fewer of
// two equally near). Writes it into `layout`; returns false when the wanted one is kept.
bool NearestChannelLayout(const AVCodec* encoder, const AVChannelLayout& wanted, AVChannelLayout& layout);

// "mono", "stereo", "6-channel".
std::string ChannelsText(int channels);
// A frame rate as people write it: "25", "14.985", "29.97".
std::string FramesPerSecondText(AVRational rate);

// The log line of a changed setting: "The MP3 encoder cannot write 54000 Hz sound: 48000 Hz is used
// instead".
std::string SampleRateChange(const AVCodec* encoder, int asked, int used);
std::string ChannelChange(const AVCodec* encoder, int asked, int used);
std::string FrameRateChange(const AVCodec* encoder, AVRational asked, AVRational used);

// Why the encoder would refuse the settings of its context, in the converter's terms (the first
// setting it does not take, "The MP3 encoder cannot write 54000 Hz sound"); empty when none of the
// settings it is known to limit is outside its limits.
std::string RefusalReason(const AVCodec* encoder, const AVCodecContext* context);

// The library's last error or warning line of a capture's text, without its origin and line feed;
// empty when it logged none.
std::string LastLibraryLine(const std::string& captured);

// The bit rate nearest to the sound encoder context's own at which the encoder opens with the
// context's other settings (sample rate, channels, format), found by trying the usual rates: the
// context's own when it opens with it or when none of the tried ones does. Encoders limit the bit
// rate by sample rate and channels (MP2 takes at most 160 kbit/s below 32 kHz, Vorbis 40 kbit/s at
// 8 kHz mono). The caller holds the codec lock.
int64_t OpeningBitRate(const AVCodec* encoder, const AVCodecContext* settings, const AVDictionary* options);
std::string BitRateChange(const AVCodec* encoder, int64_t asked, int64_t used, int sampleRate);

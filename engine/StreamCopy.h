// Stream copy: whether an output can hold a stream as it is, and in which form.
#pragma once

#include <string>

#include "MediaLibraries.h"

// The filter that unpacks DivX-style packed B-pictures.
constexpr const char* UnpackBFramesFilter = "mpeg4_unpack_bframes";

struct TCopyPlan {
  std::string Refusal;               // why the output cannot hold the stream; empty when it can
  const char* FormFilter = nullptr;  // bit-stream filter giving the packets the form the output needs
};

// Checks a stream to be copied against an output format: the format's own codec list
// (avformat_query_codec), the rules its muxer does not enforce itself (FLV's sample rates, the MPEG
// program stream's video codecs), the form the output needs the codec in (raw AAC instead of ADTS
// where the container carries the codec's set-up, H.264 start codes in MPEG program streams) and a
// trial header written into memory with the stream in that form. `container` names the output in the
// refusal: "Video: h264 cannot be stored in FLV as it is".
TCopyPlan PlanStreamCopy(const AVOutputFormat* format, const AVStream* source, const std::string& container);

// The output's name in messages: its file's extension in capitals ("FLV"), else the muxer's name.
std::string ContainerLabel(const AVOutputFormat* format, const char* url);

// Whether the first picture (VOP) of an MPEG-4 Part 2 packet is a B-picture.
bool IsMpeg4BPicture(const uint8_t* data, int size);
// Whether an MPEG-4 Part 2 packet holds two pictures: a packed B-picture behind its reference.
bool PacksTwoMpeg4Pictures(const uint8_t* data, int size);

// Whether a tag the source's container gave the codec means the same codec in the output's.
bool KeepsCodecTag(const AVOutputFormat* format, AVCodecID id, unsigned int tag);

// A bit-stream filter set up for packets of `parameters` in `timeBase`; null when it cannot be.
AVBSFContext* OpenFormFilter(const char* name, const AVCodecParameters* parameters, AVRational timeBase);

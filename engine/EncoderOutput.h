// What the video and audio output stages share: taking the packets an encoder has ready and sending
// them on, the encoder's per-picture facts, and the engine's reusable work buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FFmpeg.h"

// Reads the encoder's quality side data (quality, picture type, error sums) into the stream's
// last-picture facts. A quality of zero or less means the encoder did not know; it is not kept.
void ReadQualityStats(const AVPacket* packet, TOutputStreamState& ost);

// Receives every packet the stream's encoder has ready and writes each through WritePacket, with
// its timestamps in the output stream's time base; counts the bytes and appends first-pass
// statistics. `draining` also writes a statistics line per video packet (the packet loop does that
// for packets produced while pictures still arrive). Returns the size of the last packet, 0 when none.
// A failing video encoder raises "Video encoding failed"; a failing audio encoder loses the packet.
int WriteEncodedPackets(TCustomFFmpeg& engine, AVFormatContext* output, TOutputStreamState& ost, bool draining);

// The steps of WriteEncodedPackets, for encoders that run on threads of their own.
// Sends a frame (none: the end of the stream) to the stream's encoder. A video encoder that refuses a
// frame raises "Video encoding failed"; an audio encoder that refuses one loses it: false, with the
// line to log in `refused`. The end of the stream is never refused.
bool SendFrameToEncoder(TOutputStreamState& ost, const AVFrame* frame, std::string& refused);
// Receives the next packet the encoder has ready into `packet` and appends its first-pass statistics.
// False when none is ready (or the encoder is drained); a failing video encoder raises "Video
// encoding failed", a failing audio encoder gives no more packets.
bool ReceivePacket(TOutputStreamState& ost, AVPacket* packet);
// Counts one received packet, moves it to the output stream's time base and writes it; leaves it empty.
void WriteEncodedPacket(TCustomFFmpeg& engine, AVFormatContext* output, TOutputStreamState& ost, AVPacket* packet);

// Hands a frame to the stream's encoder (none: the end of the stream) and writes the packets it has
// ready, or queues it for the run's encoder thread of the stream, whose packets are written as they
// come. A picture's references move to the queue. Returns the size of the last packet written now.
int EncodeFrame(TCustomFFmpeg& engine, AVFormatContext* output, TOutputStreamState& ost, AVFrame* frame);

// Grows an av_malloc'ed buffer to at least `needed` bytes (contents are not kept). False when the
// memory cannot be had; the old buffer then stays valid.
bool EnsureCapacity(uint8_t*& buffer, unsigned& capacity, size_t needed);

// What the video and audio output stages share: taking the packets an encoder has ready and sending
// them on, the encoder's per-picture facts, and the engine's reusable work buffers.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Grows an av_malloc'ed buffer to at least `needed` bytes (contents are not kept). False when the
// memory cannot be had; the old buffer then stays valid.
bool EnsureCapacity(uint8_t*& buffer, unsigned& capacity, size_t needed);

// "Copy" in the codec drop-downs: the stream goes into the output as it is, neither decoded nor
// encoded, so the settings that shape an encoded stream do not act on it. When the output cannot
// hold the stream, it is encoded with the codec the profile's rule gives for the list's default item,
// and the settings.
#pragma once

#include <string>
#include <vector>

#include "OptionRecords.h"
#include "WindowModel.h"

// Whether a codec drop-down's text asks for a copy.
bool IsCopyItem(const std::string& codecText);

// The settings controls, by name, that do not act on streams with these codec items: with "Copy" as
// video codec the size, bit rate, frame rate, aspect and zoom drop-downs; with "Copy" as audio codec
// the bit rate, channels and sample rate drop-downs and the volume.
std::vector<std::string> IdleSettings(const std::string& videoCodecText, const std::string& audioCodecText);

// Whether a job's record copies its video or its sound.
bool CopiesVideo(const TOutputOptions& options);
bool CopiesAudio(const TOutputOptions& options);

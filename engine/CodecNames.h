// Codec lookup by name for the codec options ("vcodec", "acodec", "scodec"): the encoder names the
// application asks for, mapped to the encoders of this library build, and the check of a codec's kind.
#pragma once

#include <string>

#include "MediaLibraries.h"

// The encoder name tried first for a name the application may ask for ("libfaac" -> "aac"); the name
// itself when no other encoder stands in for it.
std::string PreferredEncoderName(const std::string& name);

// Finds the encoder (through PreferredEncoderName, then the name as given) or the decoder of that name
// and checks that it handles the given media type. On failure it returns none and error holds
// "Unknown %s '%s'" or "Invalid %s type '%s'" with "encoder" or "decoder" and the name as given.
const AVCodec* FindCodecByName(const std::string& name, AVMediaType type, bool encoder, std::string& error);

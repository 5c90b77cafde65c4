// Codec lookup by name, with the encoder names of older library builds mapped to their successors.
#include "CodecNames.h"

#include "FFmpeg.h"
#include "Format.h"

namespace {
struct TEncoderAlias {
  const char* AskedFor;
  const char* Preferred;
};

// Names the application's profiles use that this library generation spells differently, and the
// external Vorbis encoder, which is preferred over the experimental built-in one.
constexpr TEncoderAlias kEncoderAliases[] = {
    {"libfaac", "aac"},
    {"mpeg4aac", "aac"},
    {"libamr_nb", "libopencore_amrnb"},
    {"vorbis", "libvorbis"},
};
}  // namespace

std::string PreferredEncoderName(const std::string& name) {
  for (const TEncoderAlias& alias : kEncoderAliases)
    if (name == alias.AskedFor) return alias.Preferred;
  return name;
}

const AVCodec* FindCodecByName(const std::string& name, AVMediaType type, bool encoder, std::string& error) {
  const char* kind = encoder ? "encoder" : "decoder";
  const AVCodec* codec = nullptr;
  if (encoder) {
    codec = av::avcodec_find_encoder_by_name(PreferredEncoderName(name).c_str());
    if (!codec) codec = av::avcodec_find_encoder_by_name(name.c_str());
  } else {
    codec = av::avcodec_find_decoder_by_name(name.c_str());
  }
  if (!codec) {
    error = Format("Unknown %s '%s'", kind, name.c_str());
    return nullptr;
  }
  if (codec->type != type) {
    error = Format("Invalid %s type '%s'", kind, name.c_str());
    return nullptr;
  }
  return codec;
}

bool TCustomFFmpeg::FindCodecId(const std::string& name, AVMediaType type, bool encoder, AVCodecID& id) {
  id = AV_CODEC_ID_NONE;
  if (name.empty()) return true;
  const AVCodec* codec = FindCodecByName(name, type, encoder, FLastErrorText);
  if (!codec) return false;
  id = codec->id;
  return true;
}

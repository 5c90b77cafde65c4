// Generic options: any option that the library's codec, format or scaler contexts declare, set on the
// job's option contexts and copied onto the real contexts when inputs and outputs are opened.
// Options only a particular codec or format declares are recorded as text (FCodecPrivateOptions,
// FFormatPrivateOptions).
#include <algorithm>
#include <string_view>

#include "FFmpeg.h"
#include "TextConversions.h"

namespace {

// The option flag of each codec type (video, audio, data, subtitle, attachment); 0 matches any option.
constexpr int kTypeFlags[5] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0, AV_OPT_FLAG_SUBTITLE_PARAM, 0};

// Options the library renamed since the engine's vocabulary was fixed.
struct TRenamedOption {
  std::string_view Name, LibraryName;
};
constexpr TRenamedOption kRenamedOptions[] = {{"gop", "g"}};

std::string LibraryOptionName(const std::string& name) {
  for (const TRenamedOption& renamed : kRenamedOptions)
    if (name == renamed.Name) return std::string(renamed.LibraryName);
  return name;
}

// The option if the context declares it (constants excluded) and accepts the value.
const AVOption* SetDeclaredOption(void* context, const std::string& name, const std::string& value) {
  if (!context || name.empty()) return nullptr;
  const AVOption* option = av::av_opt_find(context, name.c_str(), nullptr, 0, 0);
  if (!option || av::av_opt_set(context, name.c_str(), value.c_str(), 0) < 0) return nullptr;
  return option;
}

// True when a codec (or format) of the class declares the option but the context class itself does
// not: a generic option whose value the context rejected is not a private one.
bool DeclaredByParticularOnes(const AVClass* contextClass, const std::string& name, int flags) {
  if (av::av_opt_find(&contextClass, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) return false;
  return av::av_opt_find(&contextClass, name.c_str(), nullptr, flags,
                         AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

bool DebugRequested(void* context, const char* name) {
  int64_t debug = 0;
  return context && av::av_opt_get_int(context, name, 0, &debug) >= 0 && debug != 0;
}

}  // namespace

bool TCustomFFmpeg::SetGenericOption(const std::string& rawName, const std::string& rawValue) {
  const std::string name = LibraryOptionName(Trim(rawName));
  const std::string value = Trim(rawValue);
  AVCodecContext* videoContext = FCodecOptionContexts[AVMEDIA_TYPE_VIDEO];
  if (name.empty() || value.empty() || !videoContext) return false;

  // 1. Every codec type whose parameter flag the option carries.
  const AVOption* found = nullptr;
  for (int type = 0; type < 5; ++type) {
    const AVOption* option = av::av_opt_find(videoContext, name.c_str(), nullptr, kTypeFlags[type], 0);
    if (option && av::av_opt_set(FCodecOptionContexts[type], name.c_str(), value.c_str(), 0) >= 0) found = option;
  }
  // 2. The format context, then the scaler context.
  if (!found) found = SetDeclaredOption(FFormatOptionContext, name, value);
  if (!found && (found = SetDeclaredOption(FScaleOptionContext, name, value))) {
    int64_t flags = 0;
    if (av::av_opt_get_int(FScaleOptionContext, "sws_flags", 0, &flags) >= 0) FSwsFlags = int(flags);
  }
  // 3. "a", "v" or "s" before a codec option name sets it for that type only ("vb" sets video "b").
  if (!found) {
    const int type = name[0] == 'a' ? AVMEDIA_TYPE_AUDIO
                     : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO
                     : name[0] == 's' ? AVMEDIA_TYPE_SUBTITLE
                                      : -1;
    if (type >= 0) found = SetDeclaredOption(FCodecOptionContexts[type], name.substr(1), value);
  }
  // 4. An option of a particular codec or format, kept for when that codec or format is opened.
  bool recorded = false;
  if (!found) {
    for (int type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE}) {
      if (DeclaredByParticularOnes(av::avcodec_get_class(), name, kTypeFlags[type])) {
        av::av_dict_set(&FCodecPrivateOptions[type], name.c_str(), value.c_str(), 0);
        recorded = true;
      }
    }
    if (!recorded && DeclaredByParticularOnes(av::avformat_get_class(), name, 0)) {
      av::av_dict_set(&FFormatPrivateOptions, name.c_str(), value.c_str(), 0);
      recorded = true;
    }
  }
  if (!found && !recorded) return false;

  if (found && std::find(FOptionNames.begin(), FOptionNames.end(), found->name) == FOptionNames.end())
    FOptionNames.emplace_back(found->name);
  if (DebugRequested(videoContext, "debug") || DebugRequested(FFormatOptionContext, "fdebug")) {
    FVerbose = 2;
    SetMediaLogLevel(2);
  }
  return true;
}

bool TCustomFFmpeg::SetIntegerOption(const std::string& name, int value) {
  return SetGenericOption(name, std::to_string(value));
}

bool TCustomFFmpeg::SetTextOption(const std::string& name, const std::string& value) {
  return SetGenericOption(name, value);
}

void TCustomFFmpeg::CopyGenericOptions(void* target, void* optionContext, int flags) {
  if (!target || !optionContext) return;
  for (const std::string& name : FOptionNames) {
    uint8_t* text = nullptr;
    if (av::av_opt_get(optionContext, name.c_str(), 0, &text) < 0 || !text) continue;
    const AVOption* option = av::av_opt_find(optionContext, name.c_str(), nullptr, 0, 0);
    if (option && (option->flags & flags) == flags)
      av::av_opt_set(target, name.c_str(), reinterpret_cast<const char*>(text), 0);
    av::av_free(text);
  }
}

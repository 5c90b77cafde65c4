/*
 * Maps ISO 639-2 language codes to the spelling QuickTime's MOV language list uses, and rewrites
 * the "language" entry of an output's streams with it. MovLanguage looks a code up in a fixed
 * table; SpellLanguagesForContainer applies it to every stream of an output whose muxer is "mov"
 * and has to run before that output's header is written.
 */
#include "StreamLanguage.h"

#include <cstring>

#include "MediaLibraries.h"

namespace {

struct TLanguageSpelling {
  const char* Iso;
  const char* Mov;
};

// ISO 639-2 codes (terminology and bibliographic forms) that QuickTime's list spells otherwise.
constexpr TLanguageSpelling MovSpellings[] = {
    {"bod", "tib"}, {"cym", "wel"}, {"cze", "ces"}, {"deu", "ger"}, {"ell", "gre"},
    {"eus", "baq"}, {"fao", "fo "}, {"fas", "per"}, {"fre", "fra"}, {"gle", "iri"}, {"hrv", "hr "},
    {"hye", "arm"}, {"isl", "ice"}, {"kat", "geo"}, {"mkd", "mac"}, {"msa", "may"}, {"mya", "bur"},
    {"nld", "dut"}, {"nno", "nor"}, {"nob", "nor"}, {"pan", "pa "}, {"rum", "ron"},
    {"slo", "slk"}, {"sqi", "alb"}, {"srp", "sr "}, {"swe", "sve"}, {"zho", "chi"},
};

}  // namespace

// A linear scan where the first matching entry wins. The comparison is exact and case-sensitive,
// so "DEU" or "deu " comes back unchanged.
std::string MovLanguage(const std::string& code) {
  for (const TLanguageSpelling& spelling : MovSpellings)
    if (code == spelling.Iso) return spelling.Mov;
  return code;
}

void SpellLanguagesForContainer(AVFormatContext* output) {
  // Only the muxer named exactly "mov" is handled; every other container keeps its codes as they
  // are.
  if (std::strcmp(output->oformat->name, "mov") != 0) return;
  for (unsigned i = 0; i < output->nb_streams; ++i) {
    AVStream* stream = output->streams[i];
    const AVDictionaryEntry* language = av::av_dict_get(stream->metadata, "language", nullptr, 0);
    if (!language) continue;
    const std::string spelling = MovLanguage(language->value);
    // The entry is rewritten only when the spelling differs, so codes that are already right are
    // left alone.
    if (spelling != language->value) av::av_dict_set(&stream->metadata, "language", spelling.c_str(), 0);
  }
}

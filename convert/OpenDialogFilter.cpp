/*
 * Holds the open dialog's file types in one constant table. It is handed out either as a span or
 * as a single "|"-joined string, and a separate pattern list of further readable types is kept
 * apart from the table. Nothing here changes at run time.
 */
#include "OpenDialogFilter.h"

namespace {

constexpr TFileTypeFilter Filters[] = {
    {"All Supported Files",
     "*.avi;*.mpeg;*.mpg;*.mpa;*.m1v;*.mv2;*.wma;*.wmv;*.asf;*.asx;*.mov; *.qt;*.3gp;*.3g2;*.mp3;*.mp2;*.ogg;*.aac;"
     "*.mp4;*.m4a;*.rm;*.rmvb;*.ram;*.ra;*.vob; *.dat;*.cda;*.dv; *.dif;*.wav; *.au; *.aiff;*.mjpg; *.mjpeg;*.ac3; "
     "*.gif; *.swf; *.flv"},
    {"3GPP Files (*.3gp)", "*.3gp"},
    {"3GPP2 Files (*.3g2)", "*.3g2"},
    {"AAC Files (*.aac)", "*.aac"},
    {"AC3 Files (*.ac3)", "*.ac3"},
    {"Audio CD Files (*.cda)", "*.cda"},
    {"AVI Files (*.avi)", "*.avi"},
    {"DV Video Files (*.dv, *.dif)", "*.dv;*.dif"},
    {"DVD VOB Files (*.vob)", "*.vob"},
    {"GIF Animated Files (*.gif)", "*.gif"},
    {"Macromedia Flash Files (*.flv, *.swf)", "*.flv; *.swf"},
    {"Monkey Audio Files (*.ape, *.cue)", "*.ape;*.cue"},
    {"MJpeg Video Files (*.mjpg, *.mjpeg)", "*.mjpg; *.mjpeg"},
    {"MP2 Files (*.mp2)", "*.mp2"},
    {"MP3 Files (*.mp3)", "*.mp3"},
    {"MPEG Files (*.mpeg, *.mpg, *.mpa, *.m1v, *.mv2)", "*.mpeg;*.mpg;*.mpa;*.m1v;*.mv2"},
    {"MPEG-4 Files (*.mp4)", "*.mp4"},
    {"MPEG-4 Audio Files (*.m4a, *.mp4)", "*.m4a; *.mp4"},
    {"Ogg Vorbis Files (*.ogg)", "*.ogg"},
    {"RealMedia Files (*.rm, *.rmvb, *.ram, *.ra)", "*.rm; *.rmvb; *.ram; *.ra"},
    {"QuickTime Files (*.mov, *.qt)", "*.mov; *.qt"},
    {"VCD DAT Files (*.dat)", "*.dat"},
    {"WAV Files (*.wav, *.au, *.aiff)", "*.wav; *.au; *.aiff"},
    {"Windows Media Files(*.wma, *.wmv, *.asf, *.asx)", "*.wma;*.wmv;*.asf;*.asx"},
};

// Kept out of Filters, so neither OpenDialogFilters nor OpenDialogFilterText includes these
// patterns.
constexpr const char* MorePatterns =
    "*.mkv;*.mka;*.webm;*.ogv;*.oga;*.ogm;*.opus;*.spx;*.flac;*.m4v;*.m4b;*.ts;*.m2ts;*.mts;*.m2t;*.m2v;*.wv;*.mxf;"
    "*.ape;*.amr;*.f4v;*.caf;*.nut;*.y4m;*.aif";

}  // namespace

const char* MoreReadablePatterns() { return MorePatterns; }

// The span covers the 24 entries of the namespace-scope table, so it stays valid for the whole
// program.
std::span<const TFileTypeFilter> OpenDialogFilters() { return Filters; }

std::string OpenDialogFilterText() {
  std::string text;
  // Each pair adds its description, "|", its patterns and "|": the 3GPP entry alone gives "3GPP
  // Files (*.3gp)|*.3gp|", and blanks inside pattern lists pass through unchanged.
  for (const TFileTypeFilter& filter : Filters) text += std::string(filter.Description) + "|" + filter.Patterns + "|";
  return text;
}

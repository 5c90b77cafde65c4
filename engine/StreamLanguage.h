// Stream languages in the spelling the output's container keeps.
#pragma once

#include <string>

struct AVFormatContext;

// The spelling of an ISO 639-2 language code that QuickTime's MOV form stores: its language list
// (the Macintosh one) spells two dozen languages otherwise, mostly with the bibliographic codes
// ("ger" for "deu", "chi" for "zho") but also "fra" for "fre", "sve" for Swedish and two-letter
// codes such as "hr " for Croatian. Codes it spells the same way, or lacks, come back unchanged.
std::string MovLanguage(const std::string& code);

// Rewrites each stream's "language" into what its container keeps, before the header is written.
// MP4, 3GP and the other containers take any ISO 639-2 code; the library's MOV muxer drops a code
// that is not on QuickTime's list, so a French or German stream would lose its language there.
void SpellLanguagesForContainer(AVFormatContext* output);

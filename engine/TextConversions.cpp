/*
 * Turns option text into numbers without going through the C locale. Every integer goes through
 * ParseInteger: it trims the text, takes an optional sign and a "$" or "0x" prefix, reads the
 * magnitude as an unsigned value with std::from_chars and checks it against the target type's
 * range. Floats go through std::from_chars in general format, which ignores the locale. The Try
 * forms report failure, the StrTo forms throw EConvertError built on them, and the Def forms
 * return the fallback.
 */
#include "TextConversions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "FFmpeg.h"
#include "Format.h"

namespace {
// Only these four characters count as blank, so a vertical tab or form feed stays in the text and
// makes the parse fail.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Parses [blanks][sign](digits | "$"hex | "0x"hex)[blanks] within [low, high].
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  const std::string trimmed = Trim(text);
  const char* p = trimmed.data();
  const char* end = p + trimmed.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int base = 10;
  if (p < end && *p == '$') {
    base = 16;
    ++p;
  } else if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // This rejects a second sign, as in "--5", "+-5" or "$-5", and an empty magnitude, such as "",
  // "-" or "$".
  if (p == end || *p == '+' || *p == '-') return false;
  uint64_t magnitude = 0;
  // The magnitude must use the whole rest of the text. A value too large even for uint64_t gives
  // an error here, before the range check.
  const auto [stop, error] = std::from_chars(p, end, magnitude, base);
  if (error != std::errc() || stop != end) return false;
  // The magnitude limits keep -9223372036854775808 representable.
  const uint64_t limit = negative ? uint64_t(0) - uint64_t(low) : uint64_t(high);
  if (magnitude > limit) return false;
  // The negation is done in unsigned arithmetic, so the minimum value does not overflow a signed
  // type.
  value = negative ? int64_t(uint64_t(0) - magnitude) : int64_t(magnitude);
  return true;
}
}  // namespace

// An all-blank or empty text gives an empty string.
std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string LowerCase(std::string text) {
  // Each char is widened as unsigned char first, because std::tolower is undefined for negative
  // values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool TryStrToInt64(const std::string& text, int64_t& value) {
  return ParseInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value);
}

bool TryStrToInt(const std::string& text, int& value) {
  int64_t wide = 0;
  // The int range is passed in, so the narrowing on the next line never loses bits.
  if (!ParseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), wide)) return false;
  value = int(wide);
  return true;
}

bool TryStrToFloat(const std::string& text, double& value) {
  const std::string trimmed = Trim(text);
  const char* p = trimmed.data();
  const char* end = p + trimmed.size();
  // After the plus sign is skipped, "+-1" would reach from_chars as "-1"; the check below rejects
  // it.
  if (p < end && *p == '+') ++p;  // from_chars takes a minus sign only
  // Rejects an empty text, "++1" and "+-1", while a single leading minus passes through to
  // from_chars.
  if (p == end || *p == '+' || (*p == '-' && trimmed[0] == '+')) return false;
  double parsed = 0.0;
  const auto [stop, error] = std::from_chars(p, end, parsed, std::chars_format::general);
  // from_chars accepts "inf" and "nan", and the finiteness test rejects them. A value out of
  // double's range sets an error, so it fails too.
  if (error != std::errc() || stop != end || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

int StrToInt(const std::string& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError(Format("'%s' is not a valid integer value", text.c_str()));
  return value;
}

int64_t StrToInt64(const std::string& text) {
  int64_t value = 0;
  if (!TryStrToInt64(text, value)) throw EConvertError(Format("'%s' is not a valid integer value", text.c_str()));
  return value;
}

double StrToFloat(const std::string& text) {
  double value = 0.0;
  if (!TryStrToFloat(text, value))
    throw EConvertError(Format("'%s' is not a valid floating point value", text.c_str()));
  return value;
}

int StrToIntDef(const std::string& text, int fallback) {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

int64_t StrToInt64Def(const std::string& text, int64_t fallback) {
  int64_t value = 0;
  return TryStrToInt64(text, value) ? value : fallback;
}

double StrToFloatDef(const std::string& text, double fallback) {
  double value = 0.0;
  return TryStrToFloat(text, value) ? value : fallback;
}

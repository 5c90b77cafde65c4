// Text to number conversions of the named options. Integers are decimal, or hexadecimal with a "$" or
// "0x" prefix, with an optional sign; floats use "." as the decimal separator whatever the locale.
// The strict forms raise EConvertError ("'%s' is not a valid integer value", "'%s' is not a valid
// floating point value"); the Def forms return the given default instead.
#pragma once

#include <cstdint>
#include <string>

bool TryStrToInt64(const std::string& text, int64_t& value);
bool TryStrToInt(const std::string& text, int& value);
bool TryStrToFloat(const std::string& text, double& value);

int StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);
double StrToFloat(const std::string& text);

int StrToIntDef(const std::string& text, int fallback);
int64_t StrToInt64Def(const std::string& text, int64_t fallback);
double StrToFloatDef(const std::string& text, double fallback);

// The text without leading and trailing white space (spaces, tabs, line breaks).
std::string Trim(const std::string& text);
// The text with its ASCII letters in lower case.
std::string LowerCase(std::string text);

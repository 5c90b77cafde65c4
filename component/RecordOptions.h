// Turning the two option records into engine settings: the free option text, every field in record
// order, the target preset, the timestamp and the hook ranges. Failures raise (FFMpegException, or the
// conversion errors of the option handlers); the component reports them.
#pragma once

#include <string>
#include <vector>

#include "FFmpeg.h"

// One name=value pair per line, each sent to SetOption in order.
void ApplyOptionText(TCustomFFmpeg& engine, const std::string& text);
// ExtraOptions, then FileFormat, StartTime and ProgramID.
void ApplyInputRecord(TCustomFFmpeg& engine, const TInputOptions& record);
// ExtraOptions, then FileFormat to Genre in record order, then the target preset.
void ApplyOutputRecord(TCustomFFmpeg& engine, const TOutputOptions& record);

// A local date-time in days since 1899-12-30 as seconds since 1970-01-01 UTC.
int64_t LocalDateTimeToUnixSeconds(double dateTime);
// "start-end" items in milliseconds, separated by commas, as ranges in microseconds sorted by end.
// Items with end < start or end < 0 are dropped; a text that is not a number counts as -1.
std::vector<THookRange> ParseHookRanges(const std::string& text);

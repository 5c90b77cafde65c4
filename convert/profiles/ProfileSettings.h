// The settings step: picking a profile refills the settings drop-downs with its choices.
#pragma once

#include "WindowModel.h"

// Resolves the output-format drop-down's text to its catalogue row; for that row, sets
// CurrentFormatKey and refills the seven settings drop-downs with the profile's items and defaults
// (audio-only profiles empty the four video lists), and selects the channel and aspect choices the
// profile prescribes. A text that matches no offered profile changes nothing.
void ApplyProfileSettings(TWindowModel& model);

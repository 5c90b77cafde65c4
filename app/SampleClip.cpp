/*
 * Writes the demo's 3-second 320x240 MPEG-4 clip with 44.1 kHz stereo MP3 audio. Callers treat
 * empty text as success.
 */
#include "SampleClip.h"

#include "ClipWriter.h"

std::string WriteSampleClip(const std::string& path) {
  testmedia::TClipSpec spec;
  spec.VideoEncoder = "mpeg4";
  spec.Width = 320;
  spec.Height = 240;
  spec.AudioEncoder = "libmp3lame";
  spec.SampleRate = 44100;
  spec.Channels = 2;
  spec.DurationSeconds = 3.0;
  return testmedia::WriteClip(path, spec);
}

/*
 * Fills a clip spec with the sample's fixed settings and hands it to WriteClip, returning its
 * error text unchanged.
 */
#include "SampleClip.h"

#include "ClipWriter.h"

std::string WriteSampleClip(const std::string& path) {
  testmedia::TClipSpec clipSpec;
  clipSpec.VideoEncoder = "mpeg4";
  clipSpec.Width = 320;
  clipSpec.Height = 240;
  clipSpec.AudioEncoder = "libmp3lame";
  clipSpec.SampleRate = 44100;
  clipSpec.Channels = 2;
  clipSpec.DurationSeconds = 3.0;
  return testmedia::WriteClip(path, clipSpec);
}

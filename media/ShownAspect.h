// The sample aspect ratio an input's pictures are shown with.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

// The container's sample aspect ratio, which players follow, else the codec's; 0/1 when neither
// gives one. An H.263 stream always says 12:11 for its standard sizes, while its 3GP container may
// say 1:1: the container's is what the picture is shown with.
inline AVRational ShownSampleAspect(const AVStream* stream) {
  const AVRational container = stream->sample_aspect_ratio;
  if (container.num > 0 && container.den > 0) return container;
  const AVRational codec = stream->codecpar->sample_aspect_ratio;
  if (codec.num > 0 && codec.den > 0) return codec;
  return AVRational{0, 1};
}

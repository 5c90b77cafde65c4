// Deinterlacing of decoded pictures, one at a time, with libavfilter's motion-adaptive "yadif" in
// its one-picture-per-picture mode. The filter normally answers a picture only after it has seen
// the next one; the engine cannot wait, because every picture goes on to the outputs at its own
// time. So each picture is followed into the filter by a look-ahead copy of itself, marked
// progressive: yadif then answers the picture at once (motion is judged against the previous
// picture, and yadif's spatial interlacing check removes combing where the fields disagree), and
// passes the marked copy through untouched, which costs only a reference. Every picture, the first
// and the last included, is deinterlaced, keeps its size and comes back exactly once.
// libavfilter is bound on use, when the first graph is built; a run's set-up binds it beforehand, so
// that a missing library fails the run with its reason.
#pragma once

#include <cstdint>

#include "MediaLibraries.h"

class TDeinterlacer {
 public:
  TDeinterlacer() = default;
  ~TDeinterlacer();
  TDeinterlacer(const TDeinterlacer&) = delete;
  TDeinterlacer& operator=(const TDeinterlacer&) = delete;

  // Writes the deinterlaced `picture` into target (planes of the picture's format and size).
  // topFieldFirst: 1 or 0 for the field order, -1 for the picture's own flag. False when the filter
  // cannot be set up for the picture or fails; target is then undefined.
  bool Deinterlace(AVFrame* picture, int topFieldFirst, uint8_t* target[4], int targetLinesize[4]);

 private:
  // (Re)builds the filter graph for pictures of this format and size.
  bool Configure(const AVFrame* picture);
  bool Push(AVFrame* picture, int64_t pts, bool interlaced, int topFieldFirst);
  void Release();

  AVFilterGraph* FGraph = nullptr;
  AVFilterContext* FSource = nullptr;
  AVFilterContext* FSink = nullptr;
  AVFrame* FInput = nullptr;   // the reference handed to the filter
  AVFrame* FOutput = nullptr;  // what the filter gives back
  int FWidth = 0, FHeight = 0, FFormat = -1;
  bool FFailed = false;        // the graph cannot be built for this format and size
  int64_t FPictureCount = 0;   // pictures deinterlaced since the graph was built
};

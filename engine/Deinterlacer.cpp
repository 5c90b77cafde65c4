#include "Deinterlacer.h"

#include "Format.h"

TDeinterlacer::~TDeinterlacer() {
  Release();
  av::av_frame_free(&FInput);
  av::av_frame_free(&FOutput);
}

void TDeinterlacer::Release() {
  if (FGraph) av::avfilter_graph_free(&FGraph);  // without a graph, libavfilter may not be bound
  FSource = FSink = nullptr;
  FPictureCount = 0;
}

bool TDeinterlacer::Configure(const AVFrame* picture) {
  if (FGraph && picture->width == FWidth && picture->height == FHeight && picture->format == FFormat) return true;
  if (!FGraph && FFailed && picture->width == FWidth && picture->height == FHeight && picture->format == FFormat)
    return false;
  Release();
  FWidth = picture->width;
  FHeight = picture->height;
  FFormat = picture->format;
  FFailed = true;
  const char* formatName = av::av_get_pix_fmt_name(static_cast<AVPixelFormat>(FFormat));
  if (!formatName || FWidth <= 0 || FHeight <= 0 || !BindLibraryOnUse(AVFilterLibrary())) return false;
  if (!FInput) FInput = av::av_frame_alloc();
  if (!FOutput) FOutput = av::av_frame_alloc();
  FGraph = av::avfilter_graph_alloc();
  if (!FInput || !FOutput || !FGraph) return false;

  // Pictures are numbered 0, 1, 2, ... with the look-ahead copies in between; the time base only
  // has to keep them apart. The format filter keeps the picture's pixel format through the graph
  // (the library converts around yadif for a format yadif does not take).
  AVRational aspect = picture->sample_aspect_ratio;
  if (aspect.num <= 0 || aspect.den <= 0) aspect = AVRational{1, 1};
  const std::string sourceArguments = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/2:pixel_aspect=%d/%d", FWidth,
                                             FHeight, FFormat, aspect.num, aspect.den);
  const std::string formatArguments = Format("pix_fmts=%s", formatName);
  AVFilterContext* yadif = nullptr;
  AVFilterContext* format = nullptr;
  if (av::avfilter_graph_create_filter(&FSource, av::avfilter_get_by_name("buffer"), "in", sourceArguments.c_str(),
                                       nullptr, FGraph) < 0 ||
      av::avfilter_graph_create_filter(&yadif, av::avfilter_get_by_name("yadif"), "deinterlace",
                                       "mode=send_frame:parity=auto:deint=interlaced", nullptr, FGraph) < 0 ||
      av::avfilter_graph_create_filter(&format, av::avfilter_get_by_name("format"), "keep_format",
                                       formatArguments.c_str(), nullptr, FGraph) < 0 ||
      av::avfilter_graph_create_filter(&FSink, av::avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                       FGraph) < 0 ||
      av::avfilter_link(FSource, 0, yadif, 0) < 0 || av::avfilter_link(yadif, 0, format, 0) < 0 ||
      av::avfilter_link(format, 0, FSink, 0) < 0 || av::avfilter_graph_config(FGraph, nullptr) < 0) {
    Release();
    return false;
  }
  FFailed = false;
  return true;
}

bool TDeinterlacer::Push(AVFrame* picture, int64_t pts, bool interlaced, int topFieldFirst) {
  if (av::av_frame_ref(FInput, picture) < 0) return false;
  FInput->pts = pts;
  FInput->interlaced_frame = interlaced;
  FInput->top_field_first = topFieldFirst;
  FInput->repeat_pict = 0;  // yadif leaves repeated pictures alone
  // Without KEEP_REF the filter takes FInput's references and leaves it empty for the next call.
  const int result = av::av_buffersrc_add_frame_flags(FSource, FInput, 0);
  av::av_frame_unref(FInput);
  return result >= 0;
}

bool TDeinterlacer::Deinterlace(AVFrame* picture, int topFieldFirst, uint8_t* target[4], int targetLinesize[4]) {
  if (!Configure(picture)) return false;
  const int fieldOrder = topFieldFirst >= 0 ? topFieldFirst : picture->top_field_first;
  const int64_t pts = 2 * FPictureCount++;
  bool done = Push(picture, pts, true, fieldOrder) && Push(picture, pts + 1, false, fieldOrder);
  // yadif doubles the time stamps; the answer to this picture is the one at 2 x pts. Whatever else
  // comes out (the pass-through of the previous look-ahead copy) is dropped.
  bool found = false;
  while (done && av::av_buffersink_get_frame(FSink, FOutput) >= 0) {
    if (FOutput->pts == 2 * pts && FOutput->width == FWidth && FOutput->height == FHeight &&
        FOutput->format == FFormat) {
      av::av_image_copy(target, targetLinesize, const_cast<const uint8_t**>(FOutput->data),
                        FOutput->linesize, static_cast<AVPixelFormat>(FFormat), FWidth, FHeight);
      found = true;
    }
    av::av_frame_unref(FOutput);
  }
  // A graph that failed is built afresh for the next picture.
  if (!done || !found) Release();
  return done && found;
}

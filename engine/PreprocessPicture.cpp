// Picture pre-processing: every decoded picture passes here between its decoder and the video outputs.
// It may be deinterlaced, handed to the video hook modules ("vhook") and offered to the custom hook
// as a 24-bit bitmap. Hooks and the deinterlacer work on a copy (the work picture), never in the
// decoder's own buffers; the outputs then read the copy. Nothing here raises: failures are logged at
// level 0 and the picture goes on.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "Deinterlacer.h"
#include "FFmpeg.h"
#include "FrameHook.h"

namespace {

// Line alignment of the work pictures, so the converters can use their fast paths.
constexpr int kPictureAlign = 32;

// Makes buffer hold at least `needed` bytes: a buffer that is large enough is kept, a smaller one is
// freed and allocated again. False when the memory cannot be had (the buffer is then missing).
bool GrowHookBuffer(uint8_t*& buffer, unsigned& size, int needed) {
  if (needed <= 0) return false;
  if (buffer && size >= static_cast<unsigned>(needed)) return true;
  av::av_freep(&buffer);
  size = 0;
  buffer = static_cast<uint8_t*>(av::av_malloc(static_cast<size_t>(needed)));
  if (!buffer) return false;
  size = static_cast<unsigned>(needed);
  return true;
}

// Holds the bitmap's canvas lock for the hook's call, however the call ends.
class TCanvasLock {
 public:
  explicit TCanvasLock(THookBitmap& bitmap) : FBitmap(bitmap) { FBitmap.Lock(); }
  ~TCanvasLock() { FBitmap.Unlock(); }
  TCanvasLock(const TCanvasLock&) = delete;
  TCanvasLock& operator=(const TCanvasLock&) = delete;

 private:
  THookBitmap& FBitmap;
};

std::string ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

void TCustomFFmpeg::PreprocessPicture(TInputStreamState& ist, AVFrame* picture) {
  ++FHookFrameNumber;
  const int64_t pts = ist.Pts;
  const bool customHook = static_cast<bool>(FCustomHookCallback);
  if (!customHook && FUsingVHook) DecideHookAction(pts);
  const bool runModules = !customHook && FUsingVHook && FHookAction == haContinue;
  if (!FDeinterlace && !customHook && !runModules) return;

  const int width = picture->width, height = picture->height;
  const auto format = static_cast<AVPixelFormat>(picture->format >= 0 ? picture->format : ist.Dec->pix_fmt);
  uint8_t* work[4] = {};
  int workLinesize[4] = {};
  AVBufferRef* workBuffer = TakeWorkBuffer(av::av_image_get_buffer_size(format, width, height, kPictureAlign));
  if (!workBuffer ||
      av::av_image_fill_arrays(work, workLinesize, workBuffer->data, format, width, height, kPictureAlign) < 0) {
    av::av_buffer_unref(&workBuffer);
    Log(0, "hook buf malloc error.");
    return;
  }
  auto** decoded = const_cast<const uint8_t**>(picture->data);
  bool deinterlaced = false;
  if (FDeinterlace) {
    // The option "top", when given, names the field order; otherwise each picture's own flag does.
    if (!FDeinterlacer) FDeinterlacer = new TDeinterlacer;
    deinterlaced = FDeinterlacer->Deinterlace(picture, FTopFieldFirst, work, workLinesize);
    if (!deinterlaced) Log(0, "deinterlace error.");
  }
  // Without deinterlacing (or when it failed) the hooks get a copy of the picture as decoded.
  if (!deinterlaced) av::av_image_copy(work, workLinesize, decoded, picture->linesize, format, width, height);

  if (customHook) RunCustomHook(work, workLinesize, format, width, height, pts);
  if (runModules) RunVideoHooks(FVideoHooks, work, workLinesize, format, width, height, pts);

  // The outputs read the work picture, which now owns the picture's only buffer: the decoder's
  // buffers go back to the decoder.
  for (AVBufferRef*& buffer : picture->buf) av::av_buffer_unref(&buffer);
  picture->buf[0] = workBuffer;
  for (int i = 0; i < 4; ++i) {
    picture->data[i] = work[i];
    picture->linesize[i] = workLinesize[i];
  }
  picture->extended_data = picture->data;
}

AVBufferRef* TCustomFFmpeg::TakeWorkBuffer(int size) {
  if (size <= 0) return nullptr;
  // A larger picture needs a new pool; buffers of the old one still held elsewhere stay valid.
  if (FHookBufferPool && FHookBufferSize < size) {
    av::av_buffer_pool_uninit(&FHookBufferPool);
    FHookBufferSize = 0;
  }
  if (!FHookBufferPool) {
    FHookBufferPool = av::av_buffer_pool_init(static_cast<size_t>(size), nullptr);
    if (!FHookBufferPool) return nullptr;
    FHookBufferSize = size;
  }
  return av::av_buffer_pool_get(FHookBufferPool);
}

void TCustomFFmpeg::DecideHookAction(int64_t pts) {
  if (FBeforeHookCallback) {
    // The handler sees the previous picture's decision and may change it.
    try {
      FBeforeHookCallback(*this, pts, FHookAction);
    } catch (...) {
      Log(0, "Error occurs OnBeforeHook: " + ExceptionText(std::current_exception()));
      FHookAction = haStop;
    }
    if (FHookAction == haStop) FUsingVHook = false;
    return;
  }
  const int count = std::min(FHookRangeCount, static_cast<int>(FHookRanges.size()));
  if (count <= 0) return;
  // Ranges are sorted by their ends and visited in that order: the index never moves back.
  FHookAction = haIgnore;
  for (int i = FHookRangeIndex; i < count; ++i) {
    const THookRange& range = FHookRanges[i];
    if (range.Start <= pts && pts <= range.End) {
      FHookRangeIndex = i;
      FHookAction = haContinue;
      return;
    }
    if (i == count - 1 && range.End < pts) {
      FHookAction = haStop;
      FUsingVHook = false;
    }
  }
}

void TCustomFFmpeg::StopHooking() {
  FCustomHookCallback = nullptr;
  FHookAction = haStop;
  FUsingVHook = false;
}

void TCustomFFmpeg::RunCustomHook(uint8_t* work[4], int workLinesize[4], AVPixelFormat format, int width, int height,
                                  int64_t pts) {
  // A picture of another size than the last one gets a bitmap of its own size.
  if (!FHookBitmap || FHookBitmap->Width() != width || FHookBitmap->Height() != height) {
    FHookBitmap.reset();
    try {
      FHookBitmap = CreateHookBitmap(width, height, FHookBitmapFormat);
    } catch (const std::bad_alloc&) {
      Log(0, "hook buf malloc error.");
      StopHooking();
      return;
    }
  }

  // The picture in the bitmap's format: the work picture itself when it already is, else a copy.
  uint8_t* rgb[4] = {work[0], work[1], work[2], work[3]};
  int rgbLinesize[4] = {workLinesize[0], workLinesize[1], workLinesize[2], workLinesize[3]};
  const bool convert = format != FHookPixFmt;
  if (convert) {
    if (!GrowHookBuffer(FHookRGBBuffer, FHookRGBBufferSize,
                        av::av_image_get_buffer_size(FHookPixFmt, width, height, kPictureAlign)) ||
        av::av_image_fill_arrays(rgb, rgbLinesize, FHookRGBBuffer, FHookPixFmt, width, height, kPictureAlign) < 0) {
      Log(0, "hook buf malloc error.");
      StopHooking();
      return;
    }
    FToRGBContext = av::sws_getCachedContext(FToRGBContext, width, height, format, width, height, FHookPixFmt,
                                             SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!FToRGBContext) {
      Log(0, "Cannot initialize the toRGB conversion context");
      StopHooking();
      return;
    }
    av::sws_scale(FToRGBContext, work, workLinesize, 0, height, rgb, rgbLinesize);
  }

  THookBitmap& bitmap = *FHookBitmap;
  const size_t rowBytes = static_cast<size_t>(bitmap.RowBytes());
  for (int row = 0; row < height; ++row) memcpy(bitmap.ScanLine(row), rgb[0] + row * rgbLinesize[0], rowBytes);

  bool update = true, stop = false;
  {
    TCanvasLock canvas(bitmap);
    try {
      FCustomHookCallback(*this, bitmap, FHookFrameNumber, pts, update, stop);
    } catch (...) {
      Log(0, "Error occurs OnCustomHook: " + ExceptionText(std::current_exception()));
      update = false;
    }
  }

  if (update) {
    for (int row = 0; row < height; ++row) memcpy(rgb[0] + row * rgbLinesize[0], bitmap.ScanLine(row), rowBytes);
    if (convert) {
      FFromRGBContext = av::sws_getCachedContext(FFromRGBContext, width, height, FHookPixFmt, width, height, format,
                                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (FFromRGBContext) {
        av::sws_scale(FFromRGBContext, rgb, rgbLinesize, 0, height, work, workLinesize);
      } else {
        Log(0, "Cannot initialize the fromRGB conversion context");
        stop = true;
      }
    }
  }
  if (stop) StopHooking();
}

void TCustomFFmpeg::FreeHookState() {
  av::av_buffer_pool_uninit(&FHookBufferPool);
  FHookBufferSize = 0;
  av::av_freep(&FHookRGBBuffer);
  FHookRGBBufferSize = 0;
  av::sws_freeContext(FToRGBContext);
  FToRGBContext = nullptr;
  av::sws_freeContext(FFromRGBContext);
  FFromRGBContext = nullptr;
  FHookBitmap.reset();
  delete FDeinterlacer;
  FDeinterlacer = nullptr;
}

/* A sample video hook module: draws a filled box of one colour on every picture it is given.

   Load it with the engine option "vhook" (clipvane-cli: -x vhook="PATH/box_hook.so LEFT TOP WIDTH HEIGHT
   [RRGGBB]"): the box's left and top corner and its size in pixels, and its colour as six hexadecimal
   digits of red, green and blue (default FF0000, red). The parts of the box outside the picture are
   left out. Planar YUV pictures (4:2:0, 4:2:2, 4:4:4) are drawn on; pictures of other pixel formats
   pass unchanged.

   The three entries a module exports:
     int  Configure(void** context, int argc, char* argv[])  argv[0] is the module's file as given;
                                                               0 = ready, anything else = refused
     void Process(void* context, uint8_t* data[4], int linesize[4], int pixelFormat, int width,
                  int height, int64_t pts)                     changes the picture in place
     void Release(void* context)                              frees what Configure made */
#include <libavutil/pixfmt.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  int Left, Top, Width, Height;
  uint8_t Y, U, V;
} BoxContext;

/* A whole decimal number; 0 when the text is one. */
static int ParseInteger(const char* text, int* value) {
  char* end = NULL;
  const long number = strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < -100000 || number > 100000) return 1;
  *value = (int)number;
  return 0;
}

static int Clamp(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

int Configure(void** context, int argc, char* argv[]) {
  if (argc != 5 && argc != 6) return 1;
  BoxContext box;
  if (ParseInteger(argv[1], &box.Left) || ParseInteger(argv[2], &box.Top) || ParseInteger(argv[3], &box.Width) ||
      ParseInteger(argv[4], &box.Height) || box.Width < 0 || box.Height < 0)
    return 1;
  const char* colour = argc == 6 ? argv[5] : "FF0000";
  char* end = NULL;
  const unsigned long rgb = strtoul(colour, &end, 16);
  if (strlen(colour) != 6 || *end != '\0') return 1;
  const int r = (int)(rgb >> 16) & 0xff, g = (int)(rgb >> 8) & 0xff, b = (int)rgb & 0xff;
  /* ITU-R BT.601, video range. */
  box.Y = (uint8_t)Clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
  box.U = (uint8_t)Clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
  box.V = (uint8_t)Clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
  BoxContext* made = malloc(sizeof *made);
  if (!made) return 1;
  *made = box;
  *context = made;
  return 0;
}

/* Fills the box, scaled down by the plane's subsampling shifts, on one plane. */
static void FillPlane(uint8_t* plane, int linesize, int planeWidth, int planeHeight, const BoxContext* box,
                      int shiftX, int shiftY, uint8_t value) {
  int left = box->Left >> shiftX, top = box->Top >> shiftY;
  int right = (box->Left + box->Width + (1 << shiftX) - 1) >> shiftX;
  int bottom = (box->Top + box->Height + (1 << shiftY) - 1) >> shiftY;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > planeWidth) right = planeWidth;
  if (bottom > planeHeight) bottom = planeHeight;
  for (int y = top; y < bottom; ++y)
    if (right > left) memset(plane + (ptrdiff_t)y * linesize + left, value, (size_t)(right - left));
}

void Process(void* context, uint8_t* data[4], int linesize[4], int pixelFormat, int width, int height,
             int64_t pts) {
  (void)pts;
  const BoxContext* box = context;
  int shiftX, shiftY;
  switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
      shiftX = shiftY = 1;
      break;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
      shiftX = 1;
      shiftY = 0;
      break;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
      shiftX = shiftY = 0;
      break;
    default:
      return;
  }
  if (!box || box->Width == 0 || box->Height == 0) return;
  const int chromaWidth = (width + (1 << shiftX) - 1) >> shiftX;
  const int chromaHeight = (height + (1 << shiftY) - 1) >> shiftY;
  FillPlane(data[0], linesize[0], width, height, box, 0, 0, box->Y);
  FillPlane(data[1], linesize[1], chromaWidth, chromaHeight, box, shiftX, shiftY, box->U);
  FillPlane(data[2], linesize[2], chromaWidth, chromaHeight, box, shiftX, shiftY, box->V);
}

void Release(void* context) { free(context); }

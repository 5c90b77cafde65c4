// Crop and pad by plane arithmetic: a crop is a view into an existing picture (pointers moved, no
// pixels copied); padding fills the bands around the inner rectangle of an output picture.
#pragma once

#include <cstdint>

#include "MediaLibraries.h"

// Moves the plane pointers `top` rows down and `left` columns right. Returns < 0 (planes untouched)
// for paletted, bitstream and hardware formats, negative offsets, or offsets that would split a
// subsampled chroma sample.
int CropPictureView(uint8_t* data[4], const int linesize[4], AVPixelFormat format, int top, int left);

// Fills the bands of a width x height picture in an 8-bit planar YUV (or gray) format with the
// colour (Y, U, V), and copies `source`, when given, into the inner rectangle. Returns < 0 for other
// formats or bands that leave no inner rectangle.
int PadPicture(uint8_t* const data[4], const int linesize[4], const uint8_t* const source[4],
               const int sourceLinesize[4], AVPixelFormat format, int width, int height, int top, int bottom,
               int left, int right, const int color[3]);

// The shape of a job's output picture: the display aspect ratio the output is marked with (the
// engine turns it into the sample aspect ratio of whatever frame size the output gets) and, with
// "LetterBox", the size the picture is scaled to inside the profile's frame and the black bands
// around it.
#pragma once

#include <span>
#include <string>

#include "OptionRecords.h"

// The aspect drop-down's positions.
enum TAspectPosition { apOriginal = 0, apStandard = 1, apWide = 2 };

struct TPictureShapeChoice {
  double InputAspect = 0.0;  // the input's display aspect (width x sample aspect / height); 0 = unknown
  int InputWidth = 0;        // the input's frame size, 0 when unknown
  int InputHeight = 0;
  int AspectPosition = apOriginal;  // position in ComboAspectRatio; any other value: no selection
  // The picture is fitted inside the frame with bands: "LetterBox" in ComboLetterBox, or a picture
  // that the shapes a fixed-shape format allows would distort (FixedShapeDistorts).
  bool LetterBox = false;
  // The display aspects the output format allows (a DVD's 4:3 and 16:9); empty allows any.
  std::span<const double> DisplayAspects;
  // The format carries no sample aspect (FLV, RealMedia): its pictures are shown with square pixels.
  bool SquarePixels = false;
};

// A picture fitted into a frame: the size it is scaled to and the bands around it, all even.
struct TLetterBox {
  int Width = 0, Height = 0;
  int Top = 0, Bottom = 0, Left = 0, Right = 0;
};

// A display aspect as the engine's "aspect" option reads it: ten-thousandths, rounded half to even,
// in the shortest form (1.7777778 gives "1.7778", 1.25 gives "1.25").
std::string AspectText(double ratio);

// The width and height of a size text ("320x240"); false for anything else ("original", "", " ").
bool ParseFrameSize(const std::string& text, int& width, int& height);

// Fits a picture shown at `pictureAspect` inside a frame of `width` x `height` pixels shown at
// `frameAspect`, keeping the picture's shape: a wider picture gets bands at the top and bottom, a
// narrower one at the left and right. The frame's sides must be even.
TLetterBox FitPicture(int width, int height, double frameAspect, double pictureAspect);

// Whether a format that allows only a few display shapes (DisplayAspects) would show the picture
// more than 2 % off its own shape in the shape chosen for the frame; such a picture is fitted inside
// the frame with bands instead, whatever the zoom.
bool FixedShapeDistorts(const TPictureShapeChoice& choice);

// Writes the shape into a record whose FrameSize the profile's rule has set (empty or "original"
// keeps the input's size): FrameAspectRatio always (empty when nothing is selected and the format
// allows any aspect); for a format with square pixels only, a kept size whose pixels are not square
// becomes the square-pixel size of the shape shown (the input's height, even sides); with a
// letterbox, when the frame is shown in another shape than the input, also FrameSize (the picture's
// size inside the frame) and the four pads.
void ApplyPictureShape(const TPictureShapeChoice& choice, TOutputOptions& options);

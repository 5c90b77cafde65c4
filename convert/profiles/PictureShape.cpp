#include "PictureShape.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "TextConversions.h"

namespace {

struct TAspect {
  double Value = 0.0;
  std::string Text;  // as the engine's "aspect" option reads it
};

TAspect AspectOfChoice(int position, double inputAspect) {
  switch (position) {
    case apOriginal: return {inputAspect, AspectText(inputAspect)};
    case apStandard: return {4.0 / 3.0, "4:3"};
    case apWide: return {16.0 / 9.0, "16:9"};
    default: return {};
  }
}

// The allowed aspect nearest to `aspect` (by ratio, so 4:3 and 16:9 meet at their geometric mean);
// the aspect itself when any is allowed.
TAspect Allowed(const TAspect& aspect, std::span<const double> allowed) {
  if (allowed.empty() || aspect.Value <= 0.0) return aspect;
  const double nearest = *std::min_element(allowed.begin(), allowed.end(), [&](double a, double b) {
    return std::abs(std::log(a / aspect.Value)) < std::abs(std::log(b / aspect.Value));
  });
  if (std::abs(nearest - 4.0 / 3.0) < 1e-9) return {nearest, "4:3"};
  if (std::abs(nearest - 16.0 / 9.0) < 1e-9) return {nearest, "16:9"};
  return {nearest, AspectText(nearest)};
}

struct TFrameSize {
  int Width = 0, Height = 0;
};

// The frame size a record's FrameSize gives; nothing for "original" and empty.
std::optional<TFrameSize> ProfileFrameSize(const std::string& text) {
  TFrameSize size;
  if (!ParseFrameSize(text, size.Width, size.Height)) return std::nullopt;
  return size;
}

// Half of an even band, rounded down to even, so both halves are even.
int EvenHalf(int band) { return band / 4 * 2; }

// How far a picture may be shown off its own shape.
constexpr double MaxShapeError = 0.02;

// A kept frame size shown at `aspect` in square pixels: the input's height (even) and the width
// that gives the shape (even). Nothing changes when the input's pixels are square already.
void SquarePixelSize(const TPictureShapeChoice& choice, double aspect, TOutputOptions& options) {
  if (aspect <= 0.0 || choice.InputWidth <= 0 || choice.InputHeight <= 0) return;
  if (std::abs(aspect * choice.InputHeight / choice.InputWidth - 1.0) < 0.005) return;
  const int height = std::max(2, choice.InputHeight - choice.InputHeight % 2);
  const int width = std::max(2, 2 * static_cast<int>(std::lround(height * aspect / 2)));
  options.FrameSize = std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::string AspectText(double ratio) {
  // Ten-thousandths, rounded half to even, written without trailing zeros.
  const long long units = std::llrint(ratio * 10000.0);
  std::string text = std::to_string(units / 10000);
  std::string fraction = std::to_string(10000 + units % 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

bool ParseFrameSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  double w = 0.0, h = 0.0;
  if (!TryStrToFloat(Trim(text.substr(0, x)), w) || !TryStrToFloat(Trim(text.substr(x + 1)), h)) return false;
  if (!(w >= 1.0 && h >= 1.0 && w < 1e5 && h < 1e5) || w != std::floor(w) || h != std::floor(h)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

TLetterBox FitPicture(int width, int height, double frameAspect, double pictureAspect) {
  TLetterBox box{.Width = width, .Height = height};
  if (width <= 0 || height <= 0 || frameAspect <= 0.0 || pictureAspect <= 0.0) return box;
  // The picture's side across the bands, in pixels of the frame, rounded to an even number.
  auto inner = [](int side, double share) { return std::max(2, 2 * static_cast<int>(std::lround(side * share / 2))); };
  if (pictureAspect > frameAspect) {
    box.Height = std::min(height, inner(height, frameAspect / pictureAspect));
    box.Top = EvenHalf(height - box.Height);
    box.Bottom = height - box.Height - box.Top;
  } else {
    box.Width = std::min(width, inner(width, pictureAspect / frameAspect));
    box.Left = EvenHalf(width - box.Width);
    box.Right = width - box.Width - box.Left;
  }
  return box;
}

bool FixedShapeDistorts(const TPictureShapeChoice& choice) {
  if (choice.DisplayAspects.empty() || choice.InputAspect <= 0.0) return false;
  const TAspect frame = Allowed(AspectOfChoice(choice.AspectPosition, choice.InputAspect), choice.DisplayAspects);
  return frame.Value > 0.0 && std::abs(choice.InputAspect / frame.Value - 1.0) > MaxShapeError;
}

void ApplyPictureShape(const TPictureShapeChoice& choice, TOutputOptions& options) {
  const TAspect shown = Allowed(AspectOfChoice(choice.AspectPosition, choice.InputAspect), choice.DisplayAspects);
  options.FrameAspectRatio = shown.Text;
  if (choice.SquarePixels && !ProfileFrameSize(options.FrameSize)) SquarePixelSize(choice, shown.Value, options);
  if (!choice.LetterBox || choice.InputAspect <= 0.0) return;

  // The frame's own shape: the chosen aspect, else the one the format allows nearest the input's,
  // else that of the profile's frame size in square pixels; a kept input size keeps its shape.
  const std::optional<TFrameSize> profileSize = ProfileFrameSize(options.FrameSize);
  TAspect frame = shown;
  if (choice.AspectPosition == apOriginal && choice.DisplayAspects.empty()) {
    if (!profileSize) return;
    frame = {double(profileSize->Width) / profileSize->Height,
             std::to_string(profileSize->Width) + ":" + std::to_string(profileSize->Height)};
  }
  if (frame.Value <= 0.0) return;
  TFrameSize size = profileSize.value_or(TFrameSize{choice.InputWidth, choice.InputHeight});
  size.Width -= size.Width % 2;  // the engine takes even frame sizes only
  size.Height -= size.Height % 2;
  if (size.Width <= 0 || size.Height <= 0) return;

  const TLetterBox box = FitPicture(size.Width, size.Height, frame.Value, choice.InputAspect);
  options.FrameAspectRatio = frame.Text;
  if (box.Width == size.Width && box.Height == size.Height) return;
  options.FrameSize = std::to_string(box.Width) + "x" + std::to_string(box.Height);
  options.PadTop = box.Top;
  options.PadBottom = box.Bottom;
  options.PadLeft = box.Left;
  options.PadRight = box.Right;
}

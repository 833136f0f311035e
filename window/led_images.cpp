#include "window/led_images.h"

#include <QString>

namespace {

// Lit image per colour index.
constexpr int kLitImages[kColorCount] = {178, 177, 179, 175, 180, 181, 182};

}  // namespace

int LitImageNumber(int colorIndex) {
  return IsColorIndex(colorIndex) ? kLitImages[colorIndex] : 0;
}

QPixmap LedImage(int number) {
  if (number < 175 || number > 182) return QPixmap();
  return QPixmap(QStringLiteral(":/led%1.png").arg(number));
}

namespace {

// Opaque 32-bit pixels, as the canvas holds them: a copy into the canvas is a
// plain copy of bytes, and the canvas onto the window one too.
QImage LoadRgb(int number) {
  return QImage(QStringLiteral(":/led%1.png").arg(number)).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

LedImages::LedImages() : unlit_(LoadRgb(kUnlitImageNumber)) {
  for (int i = 0; i < kColorCount; ++i) lit_[i] = LoadRgb(kLitImages[i]);
}

const QImage* LedImages::Lit(int colorIndex) const {
  return IsColorIndex(colorIndex) ? &lit_[colorIndex] : nullptr;
}

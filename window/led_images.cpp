#include "window/led_images.h"

#include <QImageReader>
#include <QString>
#include <utility>

namespace {

// Lit image per colour index.
constexpr int kLitImages[kColorCount] = {178, 177, 179, 175, 180, 181, 182};

}  // namespace

int LitImageNumber(int colorIndex) {
  return IsColorIndex(colorIndex) ? kLitImages[colorIndex] : 0;
}

QImage ReadPngResource(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

namespace {

QImage ReadLedImage(int number) { return ReadPngResource(QStringLiteral(":/led%1.png").arg(number)); }

}  // namespace

QPixmap LedImage(int number) {
  if (number < 175 || number > 182) return QPixmap();
  return QPixmap::fromImage(ReadLedImage(number));
}

namespace {

// Opaque 32-bit pixels, as the canvas holds them: a copy into the canvas is a
// plain copy of bytes, and the canvas onto the window one too.
QImage LoadRgb(int number) {
  return ReadLedImage(number).convertToFormat(QImage::Format_RGB32);
}

// image with each colour channel scaled to percent, rounded.
QImage Dimmed(QImage image, int percent) {
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      auto scale = [percent](int channel) { return (channel * percent + 50) / 100; };
      row[x] = qRgb(scale(qRed(row[x])), scale(qGreen(row[x])), scale(qBlue(row[x])));
    }
  }
  return image;
}

}  // namespace

LedImages::LedImages(int brightnessPercent)
    : unlit_(LoadRgb(kUnlitImageNumber)), brightness_(brightnessPercent) {
  for (int i = 0; i < kColorCount; ++i) {
    lit_[i] = LoadRgb(kLitImages[i]);
    if (brightness_ < 100) lit_[i] = Dimmed(std::move(lit_[i]), brightness_);
  }
}

const QImage* LedImages::Lit(int colorIndex) const {
  return IsColorIndex(colorIndex) ? &lit_[colorIndex] : nullptr;
}

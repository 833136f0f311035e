#pragma once
// The LED images: 20 x 20 pixel dots built into the program as Qt resources.
// Bitmaps 175 to 182 are the lit LEDs of the seven colours and the unlit LED.

#include <QImage>
#include <QPixmap>

#include "board/led_colors.h"

// The image number of the lit LED for a colour index (0 red, 1 green, 2 orange,
// 3 blue, 4 magenta, 5 cyan, 6 white), or 0 for an index outside 0 to 6.
int LitImageNumber(int colorIndex);

// The image number of every unlit LED.
constexpr int kUnlitImageNumber = 176;

// The image with the given number (175 to 182), or a null pixmap for any other.
// Needs a QGuiApplication.
QPixmap LedImage(int number);

// A PNG image of the resources (path ":/..."), read as PNG: without a format
// Qt asks every image format plugin installed whether it reads the file, which
// loads them all (GIF, ICO, JPEG and libjpeg) for images that are PNG alone.
QImage ReadPngResource(const QString& path);

// The images that painting copies, loaded once, as 32-bit RGB pixels. Below
// 100 % brightness the lit images are dimmed copies (each channel scaled); the
// unlit image stays as it is, and at 100 % the lit ones are the images themselves.
class LedImages {
 public:
  explicit LedImages(int brightnessPercent = 100);

  // The lit LED of a colour index, or null for an index outside 0 to 6.
  const QImage* Lit(int colorIndex) const;
  const QImage& Unlit() const { return unlit_; }
  int brightness() const { return brightness_; }

 private:
  QImage lit_[kColorCount];
  QImage unlit_;
  int brightness_;
};

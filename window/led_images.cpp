#include "window/led_images.h"

#include <QString>

namespace {

// Lit image per colour index.
constexpr int kLitImages[7] = {178, 177, 179, 175, 180, 181, 182};

}  // namespace

int LitImageNumber(int colorIndex) {
  return colorIndex >= 0 && colorIndex < 7 ? kLitImages[colorIndex] : 0;
}

QPixmap LedImage(int number) {
  if (number < 175 || number > 182) return QPixmap();
  return QPixmap(QStringLiteral(":/led%1.png").arg(number));
}

LedImages::LedImages() : unlit_(LedImage(kUnlitImageNumber)) {
  for (int i = 0; i < 7; ++i) lit_[i] = LedImage(kLitImages[i]);
}

const QPixmap* LedImages::Lit(int colorIndex) const {
  return colorIndex >= 0 && colorIndex < 7 ? &lit_[colorIndex] : nullptr;
}

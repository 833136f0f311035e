#include "window/board_picture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kColumns = ColumnFrame::kVisibleColumns;
constexpr int kRows = ColumnFrame::kRows;
constexpr int kImageSize = 20;

}  // namespace

BoardPicture ReadPicture(const ColumnFrame& frame, uint32_t scrollPos, int32_t colorIndex) {
  const int8_t lit = colorIndex >= 0 && colorIndex < 7 ? static_cast<int8_t>(colorIndex)
                                                       : kUnlitCell;
  BoardPicture picture;
  for (int i = 0; i < kColumns; ++i) {
    for (int r = 0; r < kRows; ++r) {
      picture[i * kRows + r] = frame.Lit(scrollPos, i, r) ? lit : kUnlitCell;
    }
  }
  return picture;
}

QRect CellImageRect(const CellGeometry& g, int column, int row) {
  return QRect(column * g.pitchX + g.originX, row * g.pitchY + g.originY,
               std::min(g.pitchX, kImageSize), std::min(g.pitchY, kImageSize));
}

QRect ChangedCells(const BoardPicture& before, const BoardPicture& after, const CellGeometry& g) {
  QRect bounds;
  for (int i = 0; i < kColumns; ++i) {
    for (int r = 0; r < kRows; ++r) {
      if (before[i * kRows + r] != after[i * kRows + r]) bounds |= CellImageRect(g, i, r);
    }
  }
  return bounds;
}

namespace {

constexpr int8_t kNoImage = 100;  // a cell that holds no image yet

}  // namespace

void BoardCanvas::Reset(QSize size, const CellGeometry& g) {
  // Opaque: Qt copies an RGB32 image onto the window's RGB32 backing store as
  // plain bytes, where an image with alpha would be blended pixel by pixel.
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::black);
  g_ = g;
  held_.fill(kNoImage);
}

void BoardCanvas::Update(const BoardPicture& picture, const LedImages& images) {
  uchar* const pixels = image_.bits();  // one detach check, not one per row
  const qsizetype stride = image_.bytesPerLine();
  for (int i = 0; i < kColumns; ++i) {
    for (int r = 0; r < kRows; ++r) {
      const int cell = i * kRows + r;
      if (held_[cell] == picture[cell]) continue;
      const QRect target = CellImageRect(g_, i, r);
      if (target.isEmpty() || !image_.rect().contains(target)) continue;
      const QImage& led = picture[cell] == kUnlitCell ? images.Unlit() : *images.Lit(picture[cell]);
      const size_t rowBytes = 4 * static_cast<size_t>(target.width());
      uchar* row = pixels + target.y() * stride + 4 * target.x();
      for (int y = 0; y < target.height(); ++y, row += stride) {
        std::memcpy(row, led.constScanLine(y), rowBytes);
      }
      held_[cell] = picture[cell];
    }
  }
}

#include "window/board_picture.h"

#include <algorithm>
#include <cstring>

#include "board/led_colors.h"

namespace {

constexpr int kColumns = ColumnFrame::kVisibleColumns;
constexpr int kRows = ColumnFrame::kRows;
constexpr int kImageSize = 20;

}  // namespace

BoardPicture ReadPicture(const ColumnFrame& frame, uint32_t scrollPos, int32_t colorIndex) {
  const int8_t lit = IsColorIndex(colorIndex) ? static_cast<int8_t>(colorIndex) : kUnlitCell;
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
  // Cell rectangles grow to the right and down with column and row, so the
  // corner cells of the changed ones span them all.
  int left = kColumns, right = -1, top = kRows, bottom = -1;
  for (int i = 0; i < kColumns; ++i) {
    for (int r = 0; r < kRows; ++r) {
      if (before[i * kRows + r] == after[i * kRows + r]) continue;
      left = std::min(left, i);
      right = std::max(right, i);
      top = std::min(top, r);
      bottom = std::max(bottom, r);
    }
  }
  if (right < 0) return QRect();
  return CellImageRect(g, left, top) | CellImageRect(g, right, bottom);
}

QRegion ChangedCellRegion(const BoardPicture& before, const BoardPicture& after,
                          const CellGeometry& g) {
  // Built row by row from the top, each row's runs from the left: the banded
  // order that QRegion::setRects takes as it is. Rectangles of one row share
  // their top and height; cells that touch (a pitch of 20 or less) are joined.
  QRect rects[kMaxChangedRects];
  int count = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int i = 0; i < kColumns; ++i) {
      if (before[i * kRows + r] == after[i * kRows + r]) continue;
      const QRect cell = CellImageRect(g, i, r);
      if (cell.isEmpty()) continue;
      if (count > 0 && rects[count - 1].top() == cell.top() &&
          rects[count - 1].right() + 1 >= cell.left()) {
        rects[count - 1].setRight(cell.right());
        continue;
      }
      if (count == kMaxChangedRects) return QRegion(ChangedCells(before, after, g));
      rects[count++] = cell;
    }
  }
  QRegion region;
  region.setRects(rects, count);
  return region;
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
  // Row of cells by row of cells, and in each pixel row by pixel row across the
  // board: the canvas is written in address order. Column by column, the rows of
  // a cell lie a whole canvas row apart, at 1024 pixels wide exactly 4 KiB, and
  // keep evicting one another from the processor's cache (measured: 1.5 times
  // slower at 1024 x 768).
  const QRect bounds = image_.rect();
  // The image of each picture value (kUnlitCell, then the colour indexes),
  // looked up once.
  struct Source {
    const uchar* bits;
    qsizetype stride;
  };
  Source sources[kColorCount + 1];
  for (int value = kUnlitCell; value < kColorCount; ++value) {
    const QImage& led = value == kUnlitCell ? images.Unlit() : *images.Lit(value);
    sources[value - kUnlitCell] = {led.constBits(), led.bytesPerLine()};
  }
  for (int r = 0; r < kRows; ++r) {
    // Every cell of a row has an image rectangle of the same size.
    const QRect first = CellImageRect(g_, 0, r);
    if (first.isEmpty()) continue;
    struct Copy {
      uchar* to;
      Source from;
    };
    Copy copies[kColumns];
    int count = 0;
    for (int i = 0; i < kColumns; ++i) {
      const int cell = i * kRows + r;
      if (held_[cell] == picture[cell]) continue;
      const QRect target = first.translated(i * g_.pitchX, 0);
      if (target.left() < 0 || target.top() < 0 || target.right() > bounds.right() ||
          target.bottom() > bounds.bottom()) {
        continue;  // not wholly on the canvas
      }
      copies[count++] = {pixels + target.y() * stride + 4 * target.x(),
                         sources[picture[cell] - kUnlitCell]};
      held_[cell] = picture[cell];
    }
    const size_t rowBytes = 4 * static_cast<size_t>(first.width());
    for (int y = 0; y < first.height(); ++y) {
      for (int c = 0; c < count; ++c) {
        std::memcpy(copies[c].to + y * stride, copies[c].from.bits + y * copies[c].from.stride,
                    rowBytes);
      }
    }
  }
}

#include "window/board_picture.h"

#include <algorithm>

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

QRegion ChangedCells(const BoardPicture& before, const BoardPicture& after,
                     const CellGeometry& g) {
  // One rectangle per column, from its first to its last changed cell: a few
  // dozen rectangles keep both the region and the paint's clipping cheap.
  QRegion region;
  for (int i = 0; i < kColumns; ++i) {
    int first = -1, last = -1;
    for (int r = 0; r < kRows; ++r) {
      if (before[i * kRows + r] == after[i * kRows + r]) continue;
      if (first < 0) first = r;
      last = r;
    }
    if (first >= 0) region += CellImageRect(g, i, first).united(CellImageRect(g, i, last));
  }
  return region;
}

namespace {

int FloorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The first and last cell index along one axis whose image span meets [low, high].
void CellsMeeting(int low, int high, int origin, int pitch, int count, int& first, int& last) {
  const int size = std::min(pitch, kImageSize);
  first = std::max(0, FloorDiv(low - origin - size, pitch) + 1);
  last = std::min(count - 1, FloorDiv(high - origin, pitch));
}

}  // namespace

void PaintPicture(QPainter& painter, const BoardPicture& picture, const LedImages& images,
                  const CellGeometry& g, const QRegion& area, BoardPicture& shown) {
  if (g.pitchX <= 0 || g.pitchY <= 0) return;  // no cell has room for a pixel
  std::array<bool, kColumns * kRows> drawn{};
  for (const QRect& rect : area) {
    int i0, i1, r0, r1;
    CellsMeeting(rect.left(), rect.right(), g.originX, g.pitchX, kColumns, i0, i1);
    CellsMeeting(rect.top(), rect.bottom(), g.originY, g.pitchY, kRows, r0, r1);
    for (int i = i0; i <= i1; ++i) {
      for (int r = r0; r <= r1; ++r) {
        const int cell = i * kRows + r;
        if (drawn[cell]) continue;
        drawn[cell] = true;
        const QRect target = CellImageRect(g, i, r);
        const int8_t image = picture[cell];
        const QPixmap* pixmap = image == kUnlitCell ? &images.Unlit() : images.Lit(image);
        painter.drawPixmap(target.topLeft(), *pixmap, QRect(QPoint(0, 0), target.size()));
        shown[cell] = image;
      }
    }
  }
}

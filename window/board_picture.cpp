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
  QRegion region;
  for (int i = 0; i < kColumns; ++i) {
    // One rectangle per run of changed cells down a column keeps the region small.
    int runStart = -1;
    for (int r = 0; r <= kRows; ++r) {
      const bool changed = r < kRows && before[i * kRows + r] != after[i * kRows + r];
      if (changed && runStart < 0) runStart = r;
      if (!changed && runStart >= 0) {
        region += CellImageRect(g, i, runStart).united(CellImageRect(g, i, r - 1));
        runStart = -1;
      }
    }
  }
  return region;
}

void PaintPicture(QPainter& painter, const BoardPicture& picture, const LedImages& images,
                  const CellGeometry& g, const QRegion& area, BoardPicture& shown) {
  const QRect bounds = area.boundingRect();
  const bool whole = area.rectCount() == 1;  // one rectangle: the bounds are the area
  for (int i = 0; i < kColumns; ++i) {
    for (int r = 0; r < kRows; ++r) {
      const QRect cell = CellImageRect(g, i, r);
      if (cell.isEmpty() || !bounds.intersects(cell)) continue;
      if (!whole && !area.intersects(cell)) continue;
      const int8_t image = picture[i * kRows + r];
      const QPixmap* pixmap = image == kUnlitCell ? &images.Unlit() : images.Lit(image);
      painter.drawPixmap(cell.topLeft(), *pixmap, QRect(QPoint(0, 0), cell.size()));
      shown[i * kRows + r] = image;
    }
  }
}

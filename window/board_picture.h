#pragma once
// What the 48 x 32 LED cells show, and the pixels that show it.

#include <array>
#include <cstdint>

#include <QImage>
#include <QRect>
#include <QRegion>

#include "board/column_frame.h"
#include "window/cell_geometry.h"
#include "window/led_images.h"

// The image of every cell, column by column (index column * 32 + row): a colour
// index 0 to 6 for a lit LED, kUnlitCell for an unlit one.
using BoardPicture = std::array<int8_t, ColumnFrame::kVisibleColumns * ColumnFrame::kRows>;
constexpr int8_t kUnlitCell = -1;

// Reads the 48 visible columns at scrollPos. A lit LED of a colour index outside
// 0 to 6, for which no image exists, shows as unlit.
BoardPicture ReadPicture(const ColumnFrame& frame, uint32_t scrollPos, int32_t colorIndex);

// The part of a cell that its image covers: the image's top-left
// min(pitch, 20) pixels in each direction, at the cell's top-left corner.
QRect CellImageRect(const CellGeometry& g, int column, int row);

// The smallest rectangle that holds every cell whose image differs between two
// pictures; empty when none does.
QRect ChangedCells(const BoardPicture& before, const BoardPicture& after, const CellGeometry& g);

// The cells whose image differs between two pictures, as a region of their
// image rectangles (neighbouring cells of a row joined); empty when none does.
// A scroll step changes a few cells only, and both the copy onto the window and
// the X server's copy cost by area. Where more than kMaxChangedRects rectangles
// would make it up, it is ChangedCells' one rectangle instead: each rectangle
// has a fixed cost in Qt and in the X server.
constexpr int kMaxChangedRects = 256;
QRegion ChangedCellRegion(const BoardPicture& before, const BoardPicture& after,
                          const CellGeometry& g);

// The board as pixels: a window-sized image, black, holding the LED image of
// every cell unscaled and cut to its cell. Bringing it up to date copies only
// the cells whose image changed, so a scroll step costs a few hundred small
// copies and the window takes whatever part it needs from here.
class BoardCanvas {
 public:
  // A black canvas of size pixels, with no cell drawn yet.
  void Reset(QSize size, const CellGeometry& g);

  // Copies the image of every cell that differs from what the canvas holds.
  void Update(const BoardPicture& picture, const LedImages& images);

  // Where the cells lie whose image the canvas does not yet hold.
  QRegion Outdated(const BoardPicture& picture) const {
    return ChangedCellRegion(held_, picture, g_);
  }

  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  CellGeometry g_;
  BoardPicture held_;  // what each cell holds; kNoImage before it is drawn
};

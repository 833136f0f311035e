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

class QPainter;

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

// Paints the board's cells into the window's own pixels, and remembers what
// the window's backing store holds, so that a scroll step copies only the cells
// whose image changed, once, straight into the image that Qt sends to the X
// server: no second window-sized image. Areas are in device pixels.
class BoardPainter {
 public:
  // A window measured anew: its backing store holds no cell yet.
  void Reset(const CellGeometry& g);

  // Where the cells lie whose image the backing store does not yet hold.
  QRegion Outdated(const BoardPicture& picture) const {
    return ChangedCellRegion(held_, picture, g_);
  }

  // Paints area of the board showing picture into target, a 32-bit image
  // (Format_RGB32 or an ARGB32 format: opaque pixels are the same bytes), the
  // window's device pixel (0, 0) lying at origin; every pixel of area is
  // written: cell images cut to their cells, black elsewhere. With
  // intoBackingStore the target is what the window shows, and the cells wholly
  // painted count as held from now on.
  void Paint(QImage& target, QPoint origin, const QRegion& area, const BoardPicture& picture,
             const LedImages& images, bool intoBackingStore);

  // Brings every cell of the backing store's image target (the window's device
  // pixel (0, 0) at its pixel (0, 0)) whose image differs from picture up to
  // date, and counts them as held: what a scroll step copies, cell by cell,
  // with no region to walk. Cells that the target does not wholly hold are left.
  void PaintOutdatedCells(QImage& target, const BoardPicture& picture, const LedImages& images);

  // The same pixels through a painter whose coordinates are device pixels, for
  // any other target (a grab into a pixmap, a scaled device).
  void Paint(QPainter& painter, const QRegion& area, const BoardPicture& picture,
             const LedImages& images) const;

  // Whether target can take the pixels as they are, by Paint's first form.
  static bool TakesPlainCopies(const QImage& target);

 private:
  CellGeometry g_;
  BoardPicture held_;  // what each cell holds in the backing store; kNoImage before it is drawn
};

#pragma once
// What the 48 x 32 LED cells show, and painting them.

#include <array>
#include <cstdint>

#include <QPainter>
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

// A region that covers every cell whose image differs between two pictures
// (down each column, from its first changed cell to its last).
QRegion ChangedCells(const BoardPicture& before, const BoardPicture& after, const CellGeometry& g);

// Copies each cell's image, unscaled and cut to the cell, column by column from
// the left, each column from the top within each rectangle of `area`. Only
// cells that meet `area` are drawn;
// `shown` records what each drawn cell now shows. Nothing else is drawn.
void PaintPicture(QPainter& painter, const BoardPicture& picture, const LedImages& images,
                  const CellGeometry& g, const QRegion& area, BoardPicture& shown);

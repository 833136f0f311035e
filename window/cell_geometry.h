#pragma once
// Where the 48 x 32 LED cells lie in the board window's client area.

#include <cstdint>

struct CellGeometry {
  int32_t pitchX = 0;   // cell width in pixels
  int32_t pitchY = 0;   // cell height in pixels
  int32_t originX = 0;  // left margin of the grid in pixels
  int32_t originY = 0;  // top margin of the grid in pixels
};

// The cells for a client area of width x height pixels: the pitch is the area
// divided by 48 columns and 32 rows, truncated, and the grid is centred with the
// odd pixel of the remainder going to the right or bottom margin.
constexpr CellGeometry ComputeCellGeometry(int32_t width, int32_t height) {
  CellGeometry g;
  g.pitchX = width / 48;
  g.pitchY = height / 32;
  g.originY = (height - 32 * g.pitchY) / 2;
  g.originX = (width - 48 * g.pitchX) / 2;
  return g;
}

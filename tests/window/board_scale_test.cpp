// The board window at the scale factor of the run: CTest runs these tests with
// QT_SCALE_FACTOR 1, 1.5 and 2. The cell geometry comes from the screen's device
// pixels and every LED image is copied pixel for pixel, whatever Qt's logical
// pixels are.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "board/board.h"
#include "tests/support/board_fixture.h"
#include "window/board_window.h"
#include "window/cell_geometry.h"
#include "window/led_images.h"
#include "tests/support/board_peer.h"

namespace {

bool Pattern(int x, int y) { return (2 * x + y) % 5 == 0; }

// The scale factor the run asked for.
qreal AskedFactor() {
  bool ok = false;
  const qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
  return ok ? factor : 1.0;
}

TEST(BoardScale, GeometryFromDevicePixelsAndImagesCopiedUnscaled) {
  BoardFixture f;
  CBoard& board = f.Build();
  uint8_t rows[32 * 4] = {};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (Pattern(x, y)) rows[4 * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  BoardPeer::columns(board).Clear();
  BoardPeer::columns(board).Plot(rows, 32, 32, 0, 0, 0);
  BoardPeer::scrollPos(board) = 2 * 48;  // visible column i shows pattern column i (i < 32)
  BoardPeer::colorIndex(board) = 3;
  const QImage lit = LedImage(LitImageNumber(3)).toImage();
  const QImage unlit = LedImage(kUnlitImageNumber).toImage();

  int sizesTried = 0;
  for (const QSize device : {QSize(1920, 1080), QSize(1024, 768), QSize(1200, 900)}) {
    CBoardDlg window(board);
    const qreal dpr = window.devicePixelRatioF();
    ASSERT_DOUBLE_EQ(dpr, AskedFactor());
    const QSizeF logical = QSizeF(device) / dpr;
    // Only screens whose device size is a whole number of logical pixels.
    if (logical.width() != std::floor(logical.width()) ||
        logical.height() != std::floor(logical.height())) {
      continue;
    }
    ++sizesTried;
    window.resize(logical.toSize());
    window.MeasureCells();
    const CellGeometry g = ComputeCellGeometry(device.width(), device.height());
    const CellGeometry measured = window.Geometry();
    EXPECT_EQ(measured.pitchX, g.pitchX);
    EXPECT_EQ(measured.pitchY, g.pitchY);
    EXPECT_EQ(measured.originX, g.originX);
    EXPECT_EQ(measured.originY, g.originY);

    const QImage painted = window.grab().toImage();
    ASSERT_EQ(painted.size(), device);
    int wrong = 0;
    for (int y = 0; y < device.height(); ++y) {
      for (int x = 0; x < device.width(); ++x) {
        const int i = (x - g.originX) / g.pitchX, dx = (x - g.originX) % g.pitchX;
        const int r = (y - g.originY) / g.pitchY, dy = (y - g.originY) % g.pitchY;
        const bool inGrid = x >= g.originX && y >= g.originY && i < 48 && r < 32;
        QColor expected(Qt::black);
        if (inGrid && dx < 20 && dy < 20) {
          expected = (i < 32 && Pattern(i, r) ? lit : unlit).pixelColor(dx, dy);
        }
        if (painted.pixelColor(x, y) != expected && ++wrong <= 3) {
          ADD_FAILURE() << device.width() << "x" << device.height() << " at factor " << dpr
                        << ": pixel " << x << "," << y << " (cell " << i << "," << r << ")";
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_GT(sizesTried, 0);
}

}  // namespace

// Painting parts of the board straight into a window's image: the pixels of any
// area, cells cut anywhere, and nothing written outside the area, since the
// image is the one the window system shows.

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include "window/board_picture.h"
#include "window/cell_geometry.h"
#include "window/led_images.h"

namespace {

// Every third cell lit in colour 2, the others unlit.
BoardPicture Picture() {
  BoardPicture picture;
  for (size_t cell = 0; cell < picture.size(); ++cell) picture[cell] = cell % 3 == 0 ? 2 : kUnlitCell;
  return picture;
}

// The whole board as it should look.
QImage Expected(QSize size, const BoardPicture& picture, const LedImages& images) {
  const CellGeometry g = ComputeCellGeometry(size.width(), size.height());
  QImage expected(size, QImage::Format_RGB32);
  expected.fill(Qt::black);
  for (int i = 0; i < 48; ++i) {
    for (int r = 0; r < 32; ++r) {
      const int8_t value = picture[i * 32 + r];
      const QImage& led = value == kUnlitCell ? images.Unlit() : *images.Lit(value);
      const QRect cell = CellImageRect(g, i, r);
      for (int dy = 0; dy < cell.height(); ++dy) {
        for (int dx = 0; dx < cell.width(); ++dx) {
          expected.setPixel(cell.x() + dx, cell.y() + dy, led.pixel(dx, dy));
        }
      }
    }
  }
  return expected;
}

const QRgb kUntouched = qRgb(1, 2, 3);

TEST(BoardPainter, AnAreaGetsTheBoardsPixelsAndNothingOutsideItIsWritten) {
  struct Case {
    const char* what;
    QSize size;
    QRegion area;
  };
  const Case cases[] = {
      // 800 x 600: cells of 16 x 18, images cut; 1024 x 768: 21 x 24, gaps between.
      {"one cell cut in four", {800, 600}, QRegion(QRect(16 + 5, 12 + 7, 20, 20))},
      {"a margin", {1024, 768}, QRegion(QRect(0, 0, 30, 768))},
      {"a gap between columns", {1024, 768}, QRegion(QRect(8 + 21 + 20, 0, 1, 50))},
      {"a band across cells and gaps", {1024, 768}, QRegion(QRect(30, 100, 500, 30))},
      {"two pieces of one cell", {1024, 768}, QRegion(QRect(8 + 21, 0, 5, 5)) + QRect(8 + 21 + 10, 10, 5, 5)},
      {"beyond the window", {800, 600}, QRegion(QRect(780, 580, 100, 100))},
      {"whole", {1920, 1080}, QRegion(QRect(0, 0, 1920, 1080))},
  };
  const LedImages images;
  const BoardPicture picture = Picture();
  for (const Case& c : cases) {
    BoardPainter painter;
    painter.Reset(ComputeCellGeometry(c.size.width(), c.size.height()));
    QImage image(c.size, QImage::Format_RGB32);
    image.fill(kUntouched);
    painter.Paint(image, QPoint(), c.area, picture, images, true);
    const QImage expected = Expected(c.size, picture, images);
    int wrong = 0;
    for (int y = 0; y < c.size.height(); ++y) {
      for (int x = 0; x < c.size.width(); ++x) {
        const QRgb want = c.area.contains(QPoint(x, y)) ? expected.pixel(x, y) : kUntouched;
        if (image.pixel(x, y) != want && ++wrong <= 3) {
          ADD_FAILURE() << c.what << ": pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST(BoardPainter, ACellPaintedOnlyInPartIsStillOutdatedAndAWholeOneIsNot) {
  const QSize size(1024, 768);
  const CellGeometry g = ComputeCellGeometry(size.width(), size.height());
  const LedImages images;
  BoardPicture picture = Picture();
  BoardPainter painter;
  painter.Reset(g);
  QImage image(size, QImage::Format_RGB32);
  painter.PaintOutdatedCells(image, picture, images);  // every cell held
  // Two cells change; the paint covers one whole, the other in part.
  picture[3 * 32 + 4] = 6;
  picture[5 * 32 + 4] = 6;
  const QRect whole = CellImageRect(g, 3, 4), other = CellImageRect(g, 5, 4);
  painter.Paint(image, QPoint(), QRegion(whole) + other.adjusted(0, 0, -5, 0), picture, images, true);
  const QRegion outdated = painter.Outdated(picture);
  EXPECT_FALSE(outdated.intersects(whole));
  EXPECT_TRUE(outdated.contains(other));
  // Back to the image it held before: part of it shows the other one now.
  picture[5 * 32 + 4] = Picture()[5 * 32 + 4];
  EXPECT_TRUE(painter.Outdated(picture).contains(other));
  // A paint into another image (a grab) leaves what the window holds as it was.
  picture[5 * 32 + 4] = 6;
  painter.Paint(image, QPoint(), QRegion(other), picture, images, false);
  EXPECT_TRUE(painter.Outdated(picture).contains(other));
}

TEST(BoardPainter, OutdatedCellsAreCopiedWholeAndThenHeld) {
  const QSize size(800, 600);
  const LedImages images;
  BoardPicture picture = Picture();
  BoardPainter painter;
  painter.Reset(ComputeCellGeometry(size.width(), size.height()));
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);  // the ground, as the first whole paint leaves it
  painter.PaintOutdatedCells(image, picture, images);
  EXPECT_EQ(image, Expected(size, picture, images));
  EXPECT_TRUE(painter.Outdated(picture).isEmpty());
  // One step: the cells that change, and only those, are outdated and copied.
  picture[7 * 32 + 9] = 5;
  picture[40 * 32 + 31] = kUnlitCell;
  const QRegion outdated = painter.Outdated(picture);
  EXPECT_EQ(outdated.rectCount(), 2);
  painter.PaintOutdatedCells(image, picture, images);
  EXPECT_EQ(image, Expected(size, picture, images));
  EXPECT_TRUE(painter.Outdated(picture).isEmpty());
}

}  // namespace

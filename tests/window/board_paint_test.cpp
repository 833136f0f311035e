// The cell geometry and what the board window paints for a frame.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "board/board.h"
#include "tests/support/board_fixture.h"
#include "window/board_window.h"
#include "window/cell_geometry.h"
#include "window/led_images.h"
#include "tests/support/board_peer.h"

namespace {

TEST(CellGeometry, PitchAndCentredOriginForScreenSizes) {
  struct Case {
    int width, height;
    CellGeometry expected;
  };
  const Case cases[] = {
      {1024, 768, {21, 24, 8, 0}},
      {800, 600, {16, 18, 16, 12}},
      {1920, 1080, {40, 33, 0, 12}},
      {1280, 1024, {26, 32, 16, 0}},
      {47, 31, {0, 0, 23, 15}},  // too small for one pixel per cell
  };
  for (const Case& c : cases) {
    const CellGeometry g = ComputeCellGeometry(c.width, c.height);
    EXPECT_EQ(g.pitchX, c.expected.pitchX) << c.width << "x" << c.height;
    EXPECT_EQ(g.pitchY, c.expected.pitchY) << c.width << "x" << c.height;
    EXPECT_EQ(g.originX, c.expected.originX) << c.width << "x" << c.height;
    EXPECT_EQ(g.originY, c.expected.originY) << c.width << "x" << c.height;
  }
}

TEST(LedImages, LitImageNumbersFollowTheColourIndex) {
  const int expected[] = {178, 177, 179, 175, 180, 181, 182};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(LitImageNumber(i), expected[i]);
  EXPECT_EQ(LitImageNumber(-1), 0);
  EXPECT_EQ(LitImageNumber(7), 0);
  for (int number = 175; number <= 182; ++number) {
    const QImage image = LedImage(number).toImage();
    ASSERT_EQ(image.size(), QSize(20, 20)) << number;
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black)) << number;      // black corners
    EXPECT_EQ(image.pixelColor(19, 19), QColor(Qt::black)) << number;
  }
  // The red LED: near-white at the centre, full red 6 pixels out.
  const QImage red = LedImage(178).toImage();
  EXPECT_EQ(red.pixelColor(9, 9), QColor(255, 150, 157));
  EXPECT_GT(red.pixelColor(15, 9).red(), 240);
  EXPECT_LT(red.pixelColor(15, 9).green(), 40);
}

// A board whose frame holds a 32 x 32 test pattern at frame column 48.
class BoardPaint : public testing::Test {
 protected:
  static bool Pattern(int x, int y) { return (x + 3 * y) % 7 == 0 || y == 31; }

  void SetUp() override {
    uint8_t rows[32 * 4] = {};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (Pattern(x, y)) rows[4 * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    BoardPeer::columns(board).Clear();
    BoardPeer::columns(board).Plot(rows, 32, 32, 0, 0, 0);
    BoardPeer::scrollPos(board) = 2 * 38;  // visible column i shows frame column 38 + i
  }

  // Whether the LED at visible column i, row r is lit by the pattern.
  static bool Lit(int i, int r) { return i >= 10 && i < 42 && Pattern(i - 10, r); }

  QImage Render(int width, int height) {
    CBoardDlg window(board);
    window.resize(width, height);
    window.MeasureCells();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);  // whatever the paint leaves untouched shows
    window.render(&image);
    return image;
  }

  BoardFixture f;
  CBoard& board = f.Build();
};

TEST_F(BoardPaint, EachCellShowsItsImageCutToTheCellAndTheRestIsBlack) {
  const QImage unlit = LedImage(kUnlitImageNumber).toImage();
  for (const QSize size : {QSize(1024, 768), QSize(800, 600), QSize(1920, 1080)}) {
    for (const int colour : {0, 5}) {
      BoardPeer::colorIndex(board) = colour;
      const QImage lit = LedImage(LitImageNumber(colour)).toImage();
      const QImage painted = Render(size.width(), size.height());
      const CellGeometry g = ComputeCellGeometry(size.width(), size.height());
      int wrong = 0;
      for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
          const int i = (x - g.originX) / g.pitchX, dx = (x - g.originX) % g.pitchX;
          const int r = (y - g.originY) / g.pitchY, dy = (y - g.originY) % g.pitchY;
          const bool inGrid = x >= g.originX && y >= g.originY && i < 48 && r < 32;
          QColor expected(Qt::black);
          if (inGrid && dx < 20 && dy < 20) expected = (Lit(i, r) ? lit : unlit).pixelColor(dx, dy);
          if (painted.pixelColor(x, y) != expected && ++wrong <= 3) {
            ADD_FAILURE() << size.width() << "x" << size.height() << " colour " << colour
                          << ": pixel " << x << "," << y << " (cell " << i << "," << r << ")";
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(BoardPaint, ABrightnessDimsTheLitLedsOnlyAndADarkBoardShowsEveryLedUnlit) {
  const QImage unlit = LedImage(kUnlitImageNumber).toImage();
  const QImage lit = LedImage(LitImageNumber(0)).toImage();
  const struct {
    bool dark;
    int brightness;
  } cases[] = {{false, 1}, {false, 40}, {false, 99}, {true, 100}, {true, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dark ? "dark" : "lit") + " at " + std::to_string(c.brightness) + " %");
    BoardPeer::lit(board) = !c.dark;
    BoardPeer::brightness(board) = c.brightness;
    const QImage painted = Render(800, 600);
    const CellGeometry g = ComputeCellGeometry(800, 600);
    int wrong = 0;
    for (int r = 0; r < 32; ++r) {
      for (int i = 0; i < 48; ++i) {
        for (int dy = 0; dy < 20; ++dy) {
          for (int dx = 0; dx < 16; ++dx) {  // the pitch cuts each image to 16 x 18
            if (dy >= g.pitchY) continue;
            QColor expected = unlit.pixelColor(dx, dy);
            if (!c.dark && Lit(i, r)) {
              const QColor full = lit.pixelColor(dx, dy);
              auto dim = [&](int channel) { return (channel * c.brightness + 50) / 100; };
              expected = QColor(dim(full.red()), dim(full.green()), dim(full.blue()));
            }
            const QColor got = painted.pixelColor(g.originX + i * g.pitchX + dx, g.originY + r * g.pitchY + dy);
            if (got != expected && ++wrong <= 3) ADD_FAILURE() << "cell " << i << "," << r << " pixel " << dx << "," << dy;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // Lit again at full brightness: the images themselves, as before any of it.
  BoardPeer::lit(board) = true;
  BoardPeer::brightness(board) = 100;
  const QImage painted = Render(800, 600);
  const CellGeometry g = ComputeCellGeometry(800, 600);
  EXPECT_EQ(painted.pixelColor(g.originX + 10 * g.pitchX + 9, g.originY + 31 * g.pitchY + 9), lit.pixelColor(9, 9));
}

TEST_F(BoardPaint, LitLedsOfAColourIndexWithoutImageShowAsUnlit) {
  BoardPeer::colorIndex(board) = 0;
  const QImage red = Render(1024, 768);
  for (const int index : {-1, 7, 9}) {
    BoardPeer::colorIndex(board) = index;
    const QImage painted = Render(1024, 768);
    const CellGeometry g = ComputeCellGeometry(1024, 768);
    const QImage unlit = LedImage(kUnlitImageNumber).toImage();
    // A lit cell (column 10, row 0) shows the unlit image; the unlit cells are as usual.
    EXPECT_EQ(painted.copy(g.originX + 10 * g.pitchX, g.originY, 20, 20), unlit) << index;
    EXPECT_EQ(painted.copy(g.originX, g.originY, 20, 20), red.copy(g.originX, g.originY, 20, 20));
  }
}

TEST_F(BoardPaint, TheGridFollowsTheWindowsNewSize) {
  // A screen whose resolution is set anew resizes the board window: the cells
  // are measured again and drawn in full.
  CBoardDlg window(board);
  window.resize(1024, 768);
  window.show();
  for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
    window.resize(size);
    QCoreApplication::processEvents();
    const CellGeometry g = ComputeCellGeometry(size.width(), size.height());
    EXPECT_EQ(window.Geometry().pitchX, g.pitchX) << size.width();
    EXPECT_EQ(window.Geometry().pitchY, g.pitchY) << size.width();
    EXPECT_EQ(window.Geometry().originX, g.originX) << size.width();
    EXPECT_EQ(window.Geometry().originY, g.originY) << size.width();
    const QImage painted = window.grab().toImage();
    const QImage unlit = LedImage(kUnlitImageNumber).toImage();
    // The last cell, bottom right, shows its image.
    EXPECT_EQ(painted.copy(g.originX + 47 * g.pitchX, g.originY + 31 * g.pitchY,
                           std::min(g.pitchX, 20), std::min(g.pitchY, 20)),
              unlit.copy(0, 0, std::min(g.pitchX, 20), std::min(g.pitchY, 20)))
        << size.width();
  }
}

// The window as it stands in its backing store, after every paint that Qt has
// done for the repaints asked so far: the cells repainted, the rest kept.
class BoardRepaint : public BoardPaint {
 protected:
  // Whether visible column i, row r is lit by the pattern at the board's position.
  bool LitNow(int i, int r) const {
    const int frameColumn = static_cast<int>(board.scrollPos() / 2) + i;
    return frameColumn >= 48 && frameColumn < 80 && Pattern(frameColumn - 48, r);
  }

  // Every pixel as the board state asks for it, worked out cell by cell.
  QImage Expected(QSize size) const {
    const CellGeometry g = ComputeCellGeometry(size.width(), size.height());
    const QImage unlit = LedImage(kUnlitImageNumber).toImage();
    const int number = LitImageNumber(board.colorIndex());
    const QImage lit = number != 0 ? LedImage(number).toImage() : unlit;
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::black);
    for (int i = 0; i < 48; ++i) {
      for (int r = 0; r < 32; ++r) {
        const QImage& led = LitNow(i, r) ? lit : unlit;
        for (int dy = 0; dy < std::min(g.pitchY, 20); ++dy) {
          for (int dx = 0; dx < std::min(g.pitchX, 20); ++dx) {
            expected.setPixel(g.originX + i * g.pitchX + dx, g.originY + r * g.pitchY + dy,
                              led.pixel(dx, dy));
          }
        }
      }
    }
    return expected;
  }

  static QImage Shown(CBoardDlg& window) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }

  static int WrongPixels(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size()) return -1;
    int wrong = 0;
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < expected.width(); ++x) wrong += shown.pixel(x, y) != expected.pixel(x, y);
    }
    return wrong;
  }
};

TEST_F(BoardRepaint, RepaintsOfTheChangedCellsShowEveryPixelAsTheBoardStateAsks) {
  for (const QSize size : {QSize(1024, 768), QSize(800, 600), QSize(1920, 1080)}) {
    BoardPeer::colorIndex(board) = 0;
    BoardPeer::scrollPos(board) = 2 * 38;
    CBoardDlg window(board);
    window.resize(size);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.MeasureCells();
    window.update();  // the first paint, whole
    EXPECT_EQ(WrongPixels(Shown(window), Expected(size)), 0) << "first paint";

    // What the board goes through: scroll steps, a new colour, a colour without
    // an image and back, the message moving in and out of view, a wrap.
    struct Change {
      const char* what;
      uint32_t scrollPos;
      int32_t colorIndex;
    };
    const Change changes[] = {
        {"one step", 2 * 39, 0},      {"another step", 2 * 40, 0}, {"new colour", 2 * 40, 5},
        {"step in colour", 2 * 41, 5}, {"no image", 2 * 41, 9},     {"back to red", 2 * 41, 0},
        {"half out", 2 * 64, 0},       {"wrap", 0, 0},              {"coming in", 2 * 10, 6},
    };
    for (const Change& c : changes) {
      BoardPeer::scrollPos(board) = c.scrollPos;
      BoardPeer::colorIndex(board) = c.colorIndex;
      window.RequestRepaint();
      EXPECT_EQ(WrongPixels(Shown(window), Expected(size)), 0)
          << size.width() << "x" << size.height() << ": " << c.what;
    }
  }
}

}  // namespace

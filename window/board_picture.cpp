#include "window/board_picture.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <utility>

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
constexpr uint32_t kBlack = 0xff000000u;

// The LED image of a picture value.
const QImage& ImageOf(int8_t value, const LedImages& images) {
  return value == kUnlitCell ? images.Unlit() : *images.Lit(value);
}

// The first and one past the last index of the cells along one axis whose image
// span [origin + k * pitch, + min(pitch, 20)) meets [from, to).
std::pair<int, int> CellSpan(int from, int to, int origin, int pitch, int count) {
  if (pitch <= 0 || to <= origin) return {0, 0};
  const int size = std::min(pitch, kImageSize);
  const int first = std::max(0, from - origin - size + 1 + pitch - 1) / pitch;
  const int last = std::min(count, (to - origin - 1) / pitch + 1);
  return {std::min(first, last), last};
}

// Whether every pixel of [from, to) lies in a cell image along one axis.
bool SpanCovered(int from, int to, int origin, int pitch, int count) {
  if (pitch <= 0 || from < origin || to > origin + count * pitch) return false;
  if (pitch <= kImageSize) return true;  // the images touch: no gap between them
  const int k = (from - origin) / pitch;
  return to <= origin + k * pitch + kImageSize;
}

// Calls fill(rect) for the ground of r that no cell image covers (r whole, when
// any of it is ground: the cells are drawn over it), then copy(cell, part) for
// the part of every cell image that meets r.
template <typename Fill, typename Copy>
void WalkRect(const QRect& r, const CellGeometry& g, Fill fill, Copy copy) {
  const int x0 = r.left(), x1 = r.right() + 1, y0 = r.top(), y1 = r.bottom() + 1;
  if (!SpanCovered(x0, x1, g.originX, g.pitchX, kColumns) ||
      !SpanCovered(y0, y1, g.originY, g.pitchY, kRows)) {
    fill(r);
  }
  const auto [i0, i1] = CellSpan(x0, x1, g.originX, g.pitchX, kColumns);
  const auto [j0, j1] = CellSpan(y0, y1, g.originY, g.pitchY, kRows);
  for (int j = j0; j < j1; ++j) {
    for (int i = i0; i < i1; ++i) {
      const QRect part = CellImageRect(g, i, j) & r;
      if (!part.isEmpty()) copy(i, j, part);
    }
  }
}

// The rows of each picture value's image (kUnlitCell, then the colour
// indexes), looked up once a paint rather than per cell and row.
struct Source {
  const uchar* bits = nullptr;
  qsizetype stride = 0;
};
class Sources {
 public:
  explicit Sources(const LedImages& images) {
    for (int value = kUnlitCell; value < kColorCount; ++value) {
      const QImage& led = ImageOf(static_cast<int8_t>(value), images);
      sources_[value - kUnlitCell] = {led.constBits(), led.bytesPerLine()};
    }
  }
  const Source& Of(int8_t value) const { return sources_[value - kUnlitCell]; }

 private:
  Source sources_[kColorCount + 1];
};

// Copies width x height 32-bit pixels.
void CopyRows(const uchar* from, qsizetype fromStride, uchar* to, qsizetype toStride, int width,
              int height) {
  if (width == kImageSize) {
    // A whole image row, the usual case: a copy of a known size, inlined.
    for (int y = 0; y < height; ++y) {
      std::memcpy(to + y * toStride, from + y * fromStride, 4 * kImageSize);
    }
    return;
  }
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) std::memcpy(to + y * toStride, from + y * fromStride, rowBytes);
}

}  // namespace

void BoardPainter::PaintOutdatedCells(QImage& target, const BoardPicture& picture,
                                      const LedImages& images) {
  uchar* const pixels = target.bits();
  const qsizetype stride = target.bytesPerLine();
  const QRect bounds = target.rect();
  const Sources sources(images);
  for (int j = 0; j < kRows; ++j) {
    // Every cell of a row has an image rectangle of the same size.
    const QRect first = CellImageRect(g_, 0, j);
    if (first.isEmpty()) continue;
    for (int i = 0; i < kColumns; ++i) {
      const int cell = i * kRows + j;
      if (held_[cell] == picture[cell]) continue;
      const QRect image = first.translated(i * g_.pitchX, 0);
      if (!bounds.contains(image)) continue;
      const Source& led = sources.Of(picture[cell]);
      CopyRows(led.bits, led.stride, pixels + image.top() * stride + 4 * image.left(), stride,
               image.width(), image.height());
      held_[cell] = picture[cell];
    }
  }
}

void BoardPainter::Reset(const CellGeometry& g) {
  g_ = g;
  held_.fill(kNoImage);
}

bool BoardPainter::TakesPlainCopies(const QImage& target) {
  const QImage::Format f = target.format();
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

void BoardPainter::Paint(QImage& target, QPoint origin, const QRegion& area,
                         const BoardPicture& picture, const LedImages& images,
                         bool intoBackingStore) {
  uchar* const pixels = target.bits();  // one detach check, not one per row
  const qsizetype stride = target.bytesPerLine();
  const Sources sources(images);
  // In the window's device pixels: the target's own, moved by origin.
  const QRect bounds = target.rect().translated(-origin);
  for (const QRect& wanted : area) {
    const QRect r = wanted & bounds;
    if (r.isEmpty()) continue;
    WalkRect(
        r, g_,
        [&](const QRect& ground) {
          for (int y = ground.top(); y <= ground.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + (y + origin.y()) * stride) +
                        ground.left() + origin.x();
            std::fill_n(row, ground.width(), kBlack);
          }
        },
        [&](int i, int j, const QRect& part) {
          const int cell = i * kRows + j;
          const Source& led = sources.Of(picture[cell]);
          const QRect image = CellImageRect(g_, i, j);
          CopyRows(led.bits + (part.top() - image.top()) * led.stride +
                       4 * (part.left() - image.left()),
                   led.stride,
                   pixels + (part.top() + origin.y()) * stride + 4 * (part.left() + origin.x()),
                   stride, part.width(), part.height());
          if (!intoBackingStore) return;
          // A cell painted in part holds neither image: it is painted again whole.
          if (part == image) {
            held_[cell] = picture[cell];
          } else if (held_[cell] != picture[cell]) {
            held_[cell] = kNoImage;
          }
        });
  }
}

void BoardPainter::Paint(QPainter& painter, const QRegion& area, const BoardPicture& picture,
                         const LedImages& images) const {
  for (const QRect& r : area) {
    WalkRect(
        r, g_, [&](const QRect& ground) { painter.fillRect(ground, Qt::black); },
        [&](int i, int j, const QRect& part) {
          const QRect image = CellImageRect(g_, i, j);
          painter.drawImage(part.topLeft(), ImageOf(picture[i * kRows + j], images),
                            part.translated(-image.topLeft()));
        });
  }
}

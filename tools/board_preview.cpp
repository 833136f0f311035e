#include "tools/board_preview.h"

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>

#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"
#include "board/led_colors.h"
#include "board/text_layout.h"
#include "settings/settings_store.h"

namespace {

constexpr Rgb kLitLedColors[kColorCount] = {
    {254, 20, 36},    // red
    {42, 255, 62},    // green
    {255, 204, 65},   // orange
    {19, 125, 255},   // blue
    {255, 65, 248},   // magenta
    {65, 235, 255},   // cyan
    {212, 212, 212},  // white
};

}  // namespace

LaidOutText LayOutAsTheBoard(Profile& profile, const std::string& message) {
  FreeTypeGlyphSource fonts;
  CachingGlyphSource glyphs(fonts);
  const BoardSettings settings = LoadBoardSettings(profile);
  LaidOutText text;
  text.speed = settings.speed;
  text.colorIndex = settings.colorIndex;
  // As the board's first layout: its display font, its rotation (which nothing
  // changes from 0) and the part of the message that its display text holds.
  // The board would warn at a failure and open its chooser; the preview stops there.
  const std::unique_ptr<DisplayFont> font = glyphs.CreateFont(settings.logFont);
  const auto frame = std::make_unique<ColumnFrame>();  // 786,432 bytes: on the heap
  TextLayout layout(*frame, font.get(), RotationTransform(0));
  const TextLayout::Result laid = layout.Lay(DisplayTextOf(message));
  if (laid.result != TextLayout::kPlaced) {
    text.warning = std::string(GlyphFailureWarning(laid.result));
    return text;
  }
  text.ok = true;
  text.textWidth = laid.width;
  // The text starts after the lead-in: there the board shows its first column.
  for (int i = 0; i < text.textWidth / 2; ++i) {
    uint32_t column = 0;
    for (int r = 0; r < ColumnFrame::kRows; ++r) {
      if (frame->Lit(ColumnFrame::kLeadInWords, i, r)) column |= uint32_t{1} << r;
    }
    text.columns.push_back(column);
  }
  return text;
}

std::optional<Rgb> LitLedColor(int32_t colorIndex) {
  if (!IsColorIndex(colorIndex)) return std::nullopt;
  return kLitLedColors[colorIndex];
}

std::string HalfBlockPicture(const std::vector<uint32_t>& columns, const std::optional<Rgb>& color) {
  // Indexed by (lower lit) << 1 | (upper lit).
  static constexpr const char* kBlocks[4] = {" ", "\u2580", "\u2584", "\u2588"};
  char start[32] = "";
  if (color) std::snprintf(start, sizeof start, "\x1b[38;2;%u;%u;%um", color->r, color->g, color->b);
  std::string picture;
  for (int r = 0; r < ColumnFrame::kRows; r += 2) {
    picture += start;
    for (uint32_t column : columns) picture += kBlocks[(column >> r) & 3];
    if (color) picture += "\x1b[0m";
    picture += '\n';
  }
  return picture;
}

uint32_t PassSteps(int32_t textWidth) {
  // Unsigned, as the scroller's wrap test takes the width.
  return (static_cast<uint32_t>(textWidth) + ColumnFrame::kLeadInWords) / 2;
}

namespace {

uint64_t PassMs(int32_t textWidth, uint16_t speed) { return PassSteps(textWidth) * (uint64_t{speed} + 1); }

}  // namespace

std::string PassesLine(int32_t textWidth, uint16_t speed, int passes) {
  const uint64_t ms = PassMs(textWidth, speed) * static_cast<uint64_t>(passes);
  char line[96];
  std::snprintf(line, sizeof line, "%d pass%s: %" PRIu64 ".%03" PRIu64 " s\n", passes, passes == 1 ? "" : "es",
                ms / 1000, ms % 1000);
  return line;
}

std::string SecondsLine(int32_t textWidth, uint16_t speed, int seconds) {
  // The board ends the notification with the pass under way when its time is up.
  const uint64_t passMs = PassMs(textWidth, speed);
  const uint64_t passes = (static_cast<uint64_t>(seconds) * 1000 + passMs - 1) / passMs;
  const uint64_t ms = passes * passMs;
  char line[96];
  std::snprintf(line, sizeof line, "%d s: %" PRIu64 " pass%s, %" PRIu64 ".%03" PRIu64 " s\n", seconds, passes,
                passes == 1 ? "" : "es", ms / 1000, ms % 1000);
  return line;
}

std::string PreviewSummary(int32_t textWidth, uint16_t speed) {
  const uint32_t steps = PassSteps(textWidth);
  const uint64_t stepMs = uint64_t{speed} + 1;
  const uint64_t passMs = steps * stepMs;
  char line[128];
  std::snprintf(line, sizeof line,
                "%" PRId32 " LED columns; one pass: %" PRIu32 " steps x %" PRIu64 " ms = %" PRIu64
                ".%03" PRIu64 " s\n",
                textWidth / 2, steps, stepMs, passMs / 1000, passMs % 1000);
  return line;
}

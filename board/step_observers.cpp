// The step observers and the picture of the LEDs that they read.

#include <utility>

#include "board/board.h"
#include "board/led_colors.h"

int CBoard::AddStepObserver(StepObserver observer) {
  stepObservers_.emplace_back(++lastStepObserverId_, std::move(observer));
  return lastStepObserverId_;
}

void CBoard::RemoveStepObserver(int id) {
  std::erase_if(stepObservers_, [id](const auto& entry) { return entry.first == id; });
}

void CBoard::NotifyStepObservers() {
  if (stepObservers_.empty()) return;
  for (const auto& [id, observer] : stepObservers_) observer();
}

LedPicture CBoard::Picture() const {
  LedPicture picture;
  picture.color = shownColor();  // a notification's or a playlist entry's own, when it has one
  picture.brightness = brightness_;
  picture.lit = lit_;
  // A dark board, or a colour index that names no colour, lights nothing (as the window shows it).
  if (!lit_ || !IsColorIndex(picture.color)) return picture;
  for (int column = 0; column < LedPicture::kColumns; ++column) {
    const int64_t word = int64_t{m_scrollPos} + 2 * column;
    picture.columns[static_cast<size_t>(column)] =
        uint32_t{m_columns.Word(word)} << 16 | m_columns.Word(word + 1);
  }
  return picture;
}

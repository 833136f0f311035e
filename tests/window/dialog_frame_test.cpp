// The frame of the operator's boxes: which buttons the window asks for, where
// it opens, and that a minimised box comes back. Real Qt widgets on the
// offscreen platform, whose frame is 2 pixels wide.

#include <gtest/gtest.h>

#include <QFontDialog>
#include <QMessageBox>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>

#include "tests/support/board_fixture.h"
#include "window/dialog_frame.h"

namespace {

// The boxes the operator meets, as they are built.
struct BoxKind {
  const char* name;
  std::function<std::unique_ptr<QDialog>(QWidget* owner)> make;
};

void PrintTo(const BoxKind& k, std::ostream* os) { *os << k.name; }

std::unique_ptr<QDialog> Question(QWidget* owner) {
  // A message box sizes itself as it shows.
  return std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("終了確認"),
                                       QStringLiteral("終了しますか？"),
                                       QMessageBox::Yes | QMessageBox::No, owner);
}

std::unique_ptr<QDialog> FixedDialog(QWidget* owner) {
  auto dialog = std::make_unique<QDialog>(owner);
  dialog->setFixedSize(327, 232);
  return dialog;
}

std::unique_ptr<QDialog> Chooser(QWidget* owner) { return std::make_unique<QFontDialog>(owner); }

class DialogFrame : public testing::TestWithParam<BoxKind> {
 protected:
  // Shows the kind's box, framed, over an owner covering area.
  std::unique_ptr<QDialog> ShowOver(const QRect& area) {
    owner = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    owner->setGeometry(area);
    owner->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
    std::unique_ptr<QDialog> box = GetParam().make(owner.get());
    GiveDialogFrame(*box);
    box->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QCoreApplication::processEvents();
    return box;
  }

  std::unique_ptr<QWidget> owner;
};

TEST_P(DialogFrame, AsksForACaptionAndACloseButtonOnly) {
  const std::unique_ptr<QDialog> box = ShowOver(QRect(0, 0, 1024, 768));
  const Qt::WindowFlags flags = box->windowFlags();
  EXPECT_EQ(box->windowType(), Qt::Dialog);
  for (const Qt::WindowType wanted :
       {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint}) {
    EXPECT_TRUE(flags & wanted) << wanted;
  }
  for (const Qt::WindowType unwanted : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                        Qt::WindowFullscreenButtonHint}) {
    EXPECT_FALSE(flags & unwanted) << unwanted;
  }
  EXPECT_EQ(box->parentWidget(), owner.get());  // a transient of its owner
}

TEST_P(DialogFrame, OpensWithItsFrameCentredOverTheOwner) {
  for (const QRect area : {QRect(0, 0, 1024, 768), QRect(0, 0, 1920, 1080), QRect(0, 0, 801, 599),
                           QRect(100, 50, 640, 480)}) {
    SCOPED_TRACE(testing::Message() << area.width() << "x" << area.height());
    const std::unique_ptr<QDialog> box = ShowOver(area);
    const QRect frame = box->frameGeometry();
    // To the pixel; an odd leftover pixel may fall on either side.
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << frame.x();
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << frame.y();

    // Moved by the operator, it stays where it was put.
    const QPoint moved = box->pos() + QPoint(30, -20);
    box->move(moved);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->pos(), moved);
  }
}

TEST_P(DialogFrame, AMinimisedBoxComesBackActive) {
  const std::unique_ptr<QDialog> box = ShowOver(QRect(0, 0, 1024, 768));
  const QRect before = box->frameGeometry();
  box->setWindowState(box->windowState() | Qt::WindowMinimized);
  ASSERT_TRUE(PumpUntil([&] { return !box->isMinimized() && box->isActiveWindow(); }))
      << "state " << box->windowState();
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->frameGeometry(), before);
}

INSTANTIATE_TEST_SUITE_P(Boxes, DialogFrame,
                         testing::Values(BoxKind{"Question", Question},
                                         BoxKind{"FixedDialog", FixedDialog},
                                         BoxKind{"FontChooser", Chooser}),
                         [](const testing::TestParamInfo<BoxKind>& shown) { return shown.param.name; });

}  // namespace

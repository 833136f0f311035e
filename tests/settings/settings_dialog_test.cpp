// The settings dialog: what it shows, its checks on OK, its keys and focus, the
// font button, and the values the board applies after it.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <optional>

#include "board/board.h"
#include "board/codepage.h"
#include "board/qt_event_loop_poster.h"
#include "settings/profile_entries.h"
#include "settings/settings_dialog.h"
#include "tests/support/board_fixture.h"
#include "tests/window/modal_answerer.h"
#include "window/led_images.h"
#include "window/qt_operator_requests.h"
#include "tests/support/board_peer.h"

namespace {

SettingsValues Initial() {
  SettingsValues v;
  v.m_nSpeed = 50;
  v.m_nColor = 0;
  v.m_strComment = "A\r\nB";
  v.m_nPort = 8500;
  return v;
}

bool NoFontChooser(LOGFONT&, QWidget*) {
  ADD_FAILURE() << "font chooser opened";
  return false;
}

// A dialog shown on values, as DoModal shows it, but without its own loop.
struct ShownDialog {
  explicit ShownDialog(SettingsValues& values, FontChooser chooser = NoFontChooser)
      : dialog(values, std::move(chooser)) {
    dialog.DoDataExchange(false);
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }
  // Presses OK; returns what the box of a failed check showed, if one opened.
  std::optional<ShownBox> PressOk() {
    std::optional<ShownBox> shown;
    ModalAnswerer<QMessageBox> answer([&](QMessageBox* box) {
      shown = Describe(box);
      box->button(QMessageBox::Ok)->click();
    });
    dialog.OkButton()->click();
    return shown;
  }
  CSettingsDlg dialog;
};

const QString kIntegerPrompt = QStringLiteral("整数を入力してください。");
const QString kSpeedRangePrompt = QStringLiteral("0 から 100 までの整数を入力してください。");
const QString kLengthPrompt = QStringLiteral("1000 文字以内で入力してください。");
const QString kPortRangePrompt = QStringLiteral("1 から 65535 までの整数を入力してください。");

enum class Field { None, Speed, Message, Port };

TEST(SettingsDialog, ChecksOnOkInOrderAndKeepsTheDialogOpenOnTheFirstFailure) {
  struct Confirmed {
    int speed, colour, port;
    std::string comment;
  };
  struct Case {
    const char* name;
    std::optional<QString> speed, port, message;
    int colourClicked;  // -1: none clicked
    Field failing;      // with its prompt; Field::None when OK passes
    QString prompt;
    std::optional<Confirmed> confirmed;
  };
  const QString long1001(1001, QLatin1Char('x'));
  const QString kana500(500, QChar(0x3042));  // 1000 bytes in Shift-JIS
  std::string kana500Bytes;
  for (int i = 0; i < 500; ++i) kana500Bytes += "\x82\xa0";
  QString lines990;  // 990 bytes and 20 line breaks: 1010 bytes with CR LF
  for (int i = 0; i < 20; ++i) lines990 += QString(49, QLatin1Char('y')) + QLatin1Char('\n');
  lines990 += QString(10, QLatin1Char('y'));

  const Case cases[] = {
      {"unchanged", {}, {}, {}, -1, Field::None, {}, Confirmed{50, 0, 8500, "A\r\nB"}},
      {"speed with blanks", QStringLiteral(" 7\t "), {}, {}, -1, Field::None, {},
       Confirmed{7, 0, 8500, "A\r\nB"}},
      {"limits and a colour", QStringLiteral("100"), QStringLiteral("1"), {}, 3, Field::None, {},
       Confirmed{100, 3, 1, "A\r\nB"}},
      {"lowest speed, highest port", QStringLiteral("0"), QStringLiteral("65535"), {}, -1,
       Field::None, {}, Confirmed{0, 0, 65535, "A\r\nB"}},
      {"speed +0", QStringLiteral("+0"), {}, {}, -1, Field::Speed, kIntegerPrompt, {}},
      {"speed 7x", QStringLiteral("7x"), {}, {}, -1, Field::Speed, kIntegerPrompt, {}},
      {"speed first", QStringLiteral(""), QStringLiteral(""), {}, -1, Field::Speed, kIntegerPrompt, {}},
      {"speed 101", QStringLiteral("101"), {}, {}, -1, Field::Speed, kSpeedRangePrompt, {}},
      {"speed -1", QStringLiteral("-1"), {}, {}, -1, Field::Speed, kSpeedRangePrompt, {}},
      {"message before port", {}, QStringLiteral("x"), long1001, -1, Field::Message, kLengthPrompt, {}},
      {"line breaks count 2", {}, {}, lines990, -1, Field::Message, kLengthPrompt, {}},
      {"1000 bytes of kana", {}, {}, kana500, 6, Field::None, {}, Confirmed{50, 6, 8500, kana500Bytes}},
      {"port 0", {}, QStringLiteral("0"), {}, -1, Field::Port, kPortRangePrompt, {}},
      {"port -1", {}, QStringLiteral("-1"), {}, -1, Field::Port, kPortRangePrompt, {}},
      {"port 65536", {}, QStringLiteral("65536"), {}, -1, Field::Port, kPortRangePrompt, {}},
      {"port beyond 32 bits", {}, QStringLiteral("99999999999"), {}, -1, Field::Port,
       kPortRangePrompt, {}},
      {"port empty", {}, QStringLiteral(""), {}, -1, Field::Port, kIntegerPrompt, {}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsValues values = Initial();
    ShownDialog shown(values);
    CSettingsDlg& d = shown.dialog;
    if (c.speed) d.SpeedEdit()->setText(*c.speed);
    if (c.port) d.PortEdit()->setText(*c.port);
    if (c.message) d.MessageEdit()->setPlainText(*c.message);
    if (c.colourClicked >= 0) QTest::mouseClick(d.ColourButton(c.colourClicked), Qt::LeftButton);

    const std::optional<ShownBox> box = shown.PressOk();
    if (c.confirmed) {
      EXPECT_FALSE(box.has_value());
      EXPECT_EQ(d.result(), QDialog::Accepted);
      EXPECT_EQ(values.m_nSpeed, c.confirmed->speed);
      EXPECT_EQ(values.m_nColor, c.confirmed->colour);
      EXPECT_EQ(values.m_nPort, c.confirmed->port);
      EXPECT_EQ(values.m_strComment, c.confirmed->comment);
      continue;
    }
    if (!box) {
      ADD_FAILURE() << "OK passed";
      continue;
    }
    EXPECT_EQ(box->text, c.prompt);
    EXPECT_EQ(box->title, QCoreApplication::applicationName());
    EXPECT_EQ(box->icon, QMessageBox::Warning);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(values.m_nSpeed, 50);  // nothing confirmed
    EXPECT_EQ(values.m_strComment, "A\r\nB");
    QWidget* expected = c.failing == Field::Speed     ? static_cast<QWidget*>(d.SpeedEdit())
                        : c.failing == Field::Message ? static_cast<QWidget*>(d.MessageEdit())
                                                      : static_cast<QWidget*>(d.PortEdit());
    EXPECT_EQ(d.focusWidget(), expected);
    if (auto* line = qobject_cast<QLineEdit*>(expected)) {
      EXPECT_EQ(line->selectedText(), line->text());
    } else {
      EXPECT_EQ(d.MessageEdit()->textCursor().selectedText().size(),
                d.MessageEdit()->toPlainText().size());
    }
  }
}

TEST(SettingsDialog, ShowsTheValuesItIsGiven) {
  struct Case {
    std::string comment;  // edit text, Shift-JIS with CR LF
    int speed, colour;
    QString shownText;
    int checked;
  };
  const Case cases[] = {
      {"A\r\nB", 65535, 9, QStringLiteral("A\nB"), -1},            // no colour checked
      {"X\r\r\nY", 0, 4, QStringLiteral("X\u240D\nY"), 4},  // a CR before the line break
      {"\x82\xa0" "\x82", 1, 0, QString(QChar(0x3042)), 0},  // a lead byte cut off its pair
  };
  for (const Case& c : cases) {
    SettingsValues values = Initial();
    values.m_strComment = c.comment;
    values.m_nSpeed = c.speed;
    values.m_nColor = c.colour;
    ShownDialog shown(values);
    CSettingsDlg& d = shown.dialog;
    EXPECT_EQ(d.SpeedEdit()->text(), QString::number(c.speed));
    EXPECT_EQ(d.PortEdit()->text(), QStringLiteral("8500"));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d.ColourButton(i)->isChecked(), i == c.checked) << i;
    EXPECT_EQ(d.MessageEdit()->toPlainText(), c.shownText) << c.comment;
  }
}

TEST(SettingsDialog, MessagesComeBackByteForByteWhenLeftAlone) {
  // One-line texts, a CR without LF, bytes without a Unicode character, NEC
  // codes that Unicode folds into IBM ones, a lead byte cut off its pair.
  for (const std::string& comment : {std::string("Thank you"), std::string("a\rb"),
                                    std::string("\x80\xa0\xfd \x81\x20 \x83\x53"),
                                    std::string("line\r\nbreak\r\n"),
                                    std::string("\x87\x90\xed\x40"), std::string("ab\x82")}) {
    SettingsValues values = Initial();
    values.m_strComment = comment;
    ShownDialog shown(values);
    EXPECT_FALSE(shown.PressOk().has_value());
    EXPECT_EQ(values.m_strComment, comment);
  }
}

TEST(SettingsDialog, FieldsLeftAloneAreNeitherCheckedNorReadBack) {
  SettingsValues values = Initial();
  values.m_nSpeed = 65535;  // set by a datagram
  values.m_nColor = 9;      // no button stands for it
  values.m_nPort = 74036;   // a stored port: its low 16 bits count
  for (int i = 0; i < 20; ++i) values.m_strComment += std::string(49, 'y') + "\r\n";
  values.m_strComment += std::string(10, 'y');  // 1010 bytes with CR LF
  const SettingsValues filled = values;
  {
    ShownDialog shown(values);
    EXPECT_FALSE(shown.PressOk().has_value());
    EXPECT_EQ(values.m_nSpeed, 65535);
    EXPECT_EQ(values.m_nColor, 9);
    EXPECT_EQ(values.m_nPort, 74036);
    EXPECT_EQ(values.m_strComment, filled.m_strComment);
  }
  // Changed and put back: the value it was filled with, not a failed try's.
  values = Initial();
  ShownDialog shown(values);
  shown.dialog.SpeedEdit()->setText(QStringLiteral("7"));
  shown.dialog.MessageEdit()->setPlainText(QString(1001, QLatin1Char('x')));
  EXPECT_TRUE(shown.PressOk().has_value());  // the message is refused
  shown.dialog.SpeedEdit()->setText(QStringLiteral("50"));
  shown.dialog.MessageEdit()->setPlainText(QStringLiteral("A\nB"));
  EXPECT_FALSE(shown.PressOk().has_value());
  EXPECT_EQ(values.m_nSpeed, 50);
  EXPECT_EQ(values.m_strComment, "A\r\nB");
}

// Types text into a widget as key presses that carry the characters, as a
// keyboard or an input method delivers them.
void Type(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, length));
    QApplication::sendEvent(widget, &press);
    i += length - 1;
  }
}

TEST(SettingsDialog, TypingAndPastingStopAt1000BytesOfTheMessage) {
  const QString x998(998, QLatin1Char('x')), x999(999, QLatin1Char('x'));
  const QString long1200(1200, QLatin1Char('z'));
  struct Case {
    const char* name;
    QString filled;  // what the message edit is filled with
    QString typed;   // typed at the end
    QString pasted;  // then pasted at the end
    bool enter;      // then Enter pressed at the end
    QString after;
  };
  const Case cases[] = {
      {"typing past the limit", {}, QString(1001, QLatin1Char('x')), {}, false,
       QString(1000, QLatin1Char('x'))},
      {"a double-byte character that fits", x998, QStringLiteral("あa"), {}, false,
       x998 + QStringLiteral("あ")},
      {"a double-byte character that does not fit", x999, QStringLiteral("あ"), {}, false, x999},
      {"a paste cut at a whole character", x998, {}, QStringLiteral("aあb"), false,
       x998 + QStringLiteral("a")},
      {"a line break counts 2", x999, {}, {}, true, x999},
      {"a line break that fits", x998, {}, {}, true, x998 + QStringLiteral("\n")},
      {"a longer text is shown whole and does not grow", long1200, QStringLiteral("a"),
       QStringLiteral("b"), true, long1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsValues values = Initial();
    values.m_strComment = c.filled.toStdString();
    ShownDialog shown(values);
    QPlainTextEdit* edit = shown.dialog.MessageEdit();
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    if (!c.typed.isEmpty()) Type(edit, c.typed);
    if (!c.pasted.isEmpty()) {
      QGuiApplication::clipboard()->setText(c.pasted);
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    if (c.enter) QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(), c.after);
  }
  // Deleting from a longer text works, and the text may then grow to the limit.
  SettingsValues values = Initial();
  values.m_strComment = long1200.toStdString();
  ShownDialog shown(values);
  QPlainTextEdit* edit = shown.dialog.MessageEdit();
  edit->setFocus();
  edit->moveCursor(QTextCursor::End);
  for (int i = 0; i < 201; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  Type(edit, QStringLiteral("ab"));
  EXPECT_EQ(edit->toPlainText(), QString(999, QLatin1Char('z')) + QStringLiteral("a"));
}

TEST(SettingsDialog, OkRefusesACharacterThatShiftJisLacksAndSelectsIt) {
  struct Case {
    QString message;
    std::optional<QString> refused;  // the character the prompt names, if refused
    QString code;
  };
  const Case cases[] = {
      {QStringLiteral("café ☃"), QStringLiteral("é"), QStringLiteral("00E9")},
      {QStringLiteral("ok ☃"), QStringLiteral("☃"), QStringLiteral("2603")},
      {QStringLiteral("smile 😀!"), QStringLiteral("😀"), QStringLiteral("1F600")},
      {QStringLiteral("電光掲示板 ｶﾀｶﾅ ～ ①"), std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    SettingsValues values = Initial();
    ShownDialog shown(values);
    CSettingsDlg& d = shown.dialog;
    d.MessageEdit()->setPlainText(c.message);
    const std::optional<ShownBox> box = shown.PressOk();
    if (!c.refused) {
      EXPECT_FALSE(box.has_value());
      EXPECT_EQ(QString::fromUtf8(Cp932ToUtf8(values.m_strComment).value_or("")), c.message);
      continue;
    }
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, QStringLiteral("「%1」(U+%2) はシフト JIS にない文字なので使えません。")
                             .arg(*c.refused, c.code));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(values.m_strComment, Initial().m_strComment);  // nothing confirmed
    EXPECT_EQ(d.focusWidget(), d.MessageEdit());
    EXPECT_EQ(d.MessageEdit()->textCursor().selectedText(), *c.refused);
  }
}

TEST(SettingsDialog, CaptionControlsAndLayout) {
  SettingsValues values = Initial();
  ShownDialog shown(values);
  CSettingsDlg& d = shown.dialog;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("設定"));
  EXPECT_EQ(d.OkButton()->text(), QStringLiteral("OK"));
  EXPECT_TRUE(d.OkButton()->isDefault());
  EXPECT_EQ(d.CancelButton()->text(), QStringLiteral("ｷｬﾝｾﾙ"));
  EXPECT_EQ(d.FontButton()->text(), QStringLiteral("フォント"));
  QStringList labels;
  QList<QLabel*> images;
  for (QLabel* l : d.findChildren<QLabel*>()) {
    if (!l->text().isEmpty()) labels << l->text();
    if (!l->pixmap().isNull()) images << l;
  }
  labels.sort();
  EXPECT_EQ(labels, QStringList({QStringLiteral("ポート番号"), QStringLiteral("ｽﾋﾟｰﾄﾞ")}));
  ASSERT_EQ(images.size(), 7);
  std::sort(images.begin(), images.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  const int expectedImage[] = {178, 177, 179, 175, 180, 181, 182};
  for (int i = 0; i < 7; ++i) {
    QAbstractButton* radio = d.ColourButton(i);
    EXPECT_TRUE(radio->text().isEmpty());
    // Each radio button stands under the image of its colour.
    EXPECT_GT(radio->geometry().center().y(), images[i]->geometry().bottom());
    EXPECT_TRUE(images[i]->geometry().left() <= radio->geometry().center().x() &&
                radio->geometry().center().x() <= images[i]->geometry().right())
        << i;
    EXPECT_EQ(images[i]->pixmap().toImage(), LedImage(expectedImage[i]).toImage()) << i;
  }
  for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(d.rect().contains(w->geometry())) << w->metaObject()->className();
  }
}

TEST(SettingsDialog, FocusTabOrderAndEnter) {
  SettingsValues values = Initial();
  CSettingsDlg d(values, NoFontChooser);
  QList<QWidget*> order;
  bool stillOpenAfterEnterInMessage = false;
  QString messageAfterEnter;
  QTimer::singleShot(0, &d, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    order << QApplication::focusWidget();
    for (int i = 0; i < 6; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget();
    }
    // Enter makes a new line in the message and confirms from the speed edit.
    d.MessageEdit()->setFocus();
    d.MessageEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(d.MessageEdit(), Qt::Key_Return);
    stillOpenAfterEnterInMessage = d.isVisible();
    messageAfterEnter = d.MessageEdit()->toPlainText();
    d.SpeedEdit()->setFocus();
    QTest::keyClick(d.SpeedEdit(), Qt::Key_Return);
  });
  EXPECT_EQ(d.DoModal(), QDialog::Accepted);
  const QList<QWidget*> expected = {d.MessageEdit(), d.SpeedEdit(), d.PortEdit(),
                                    d.OkButton(),    d.CancelButton(), d.FontButton(),
                                    d.MessageEdit()};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(stillOpenAfterEnterInMessage);
  EXPECT_EQ(messageAfterEnter, QStringLiteral("A\nB\n"));
  EXPECT_EQ(values.m_strComment, "A\r\nB\r\n");
}

// The colour group stays out of the Tab order once the operator has clicked a
// colour: Tab from the font button comes round to the message, and typing there
// goes into the message, not into the colour group.
TEST(SettingsDialog, AClickedColourIsNoTabStop) {
  SettingsValues values = Initial();
  ShownDialog shown(values);
  CSettingsDlg& d = shown.dialog;
  QTest::mouseClick(d.ColourButton(2), Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), d.ColourButton(2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);  // arrows move in the group
  ASSERT_TRUE(d.ColourButton(3)->isChecked());
  ASSERT_EQ(QApplication::focusWidget(), d.ColourButton(3));

  d.FontButton()->setFocus();
  QList<QWidget*> order;
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget();
  }
  EXPECT_EQ(order, (QList<QWidget*>{d.MessageEdit(), d.SpeedEdit(), d.PortEdit(), d.OkButton(),
                                    d.CancelButton(), d.FontButton()}));
  // Backwards too: Shift+Tab from the message lands on the font button.
  d.MessageEdit()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), d.FontButton());

  // Tab round from the font button and type: the message gets the text, the
  // colour stays.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  d.MessageEdit()->moveCursor(QTextCursor::End);
  QTest::keyClicks(QApplication::focusWidget(), "xy");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(d.MessageEdit()->toPlainText(), QStringLiteral("A\nBxy"));
  EXPECT_TRUE(d.ColourButton(3)->isChecked());
}

TEST(SettingsDialog, OpensCentredOverTheBoard) {
  for (const QRect board : {QRect(0, 0, 1024, 768), QRect(0, 0, 1920, 1080), QRect(0, 0, 801, 599)}) {
    SCOPED_TRACE(board.width());
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(board);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SettingsValues values = Initial();
    CSettingsDlg d(values, NoFontChooser, &window);
    QRect shownAt;
    QTimer::singleShot(0, &d, [&] {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
      QCoreApplication::processEvents();
      shownAt = d.frameGeometry();
      d.reject();
    });
    d.DoModal();
    // The frame (the offscreen platform draws one of 2 pixels) centred to the
    // pixel; an odd leftover pixel may fall on either side.
    EXPECT_LE(std::abs(shownAt.center().x() - window.geometry().center().x()), 1) << shownAt.x();
    EXPECT_LE(std::abs(shownAt.center().y() - window.geometry().center().y()), 1) << shownAt.y();
  }
}

TEST(SettingsDialog, TheFontButtonEditsTheDialogsCopyOnly) {
  LOGFONT chosen;
  chosen.lfHeight = -24;
  chosen.lfWeight = 700;
  struct Case {
    bool chooserOk;
    bool dialogOk;
    int32_t heightAfter;
  };
  for (const Case c : {Case{true, true, -24}, Case{false, true, -32}, Case{true, false, -32}}) {
    SettingsValues values = Initial();
    std::vector<LOGFONT> openedOn;
    ShownDialog shown(values, [&](LOGFONT& lf, QWidget* owner) {
      EXPECT_EQ(owner, &shown.dialog);
      openedOn.push_back(lf);
      if (c.chooserOk) lf = chosen;
      return c.chooserOk;
    });
    QTest::mouseClick(shown.dialog.FontButton(), Qt::LeftButton);
    ASSERT_EQ(openedOn.size(), 1u);
    EXPECT_EQ(openedOn[0], Initial().m_chosenFont);
    if (c.dialogOk) {
      EXPECT_FALSE(shown.PressOk().has_value());
    } else {
      shown.dialog.CancelButton()->click();
    }
    EXPECT_EQ(values.m_chosenFont.lfHeight, c.heightAfter);
  }
}

// The dialog's answers as the board applies them: an OK on fields left alone
// writes nothing and changes nothing, whatever the message holds and whatever a
// datagram changed while the dialog was open.
TEST(SettingsDialog, OkWithNothingChangedWritesAndRevertsNothing) {
  struct Case {
    std::string comment;
    bool remoteChanges;  // a datagram's speed, colour and message while it is open
  };
  const Case cases[] = {
      {"Thank you for downloading.", false},
      {"two\nlines", false},
      {"carriage\rreturn", false},
      {"crlf\r\npairs", false},
      {std::string(1500, 'z'), false},
      {std::string(999, 'z') + "\x82\xa0", false},  // the cut falls inside the pair
      {"nec \x87\x90 \xed\x40 ibm \xfa\x5c", false},  // NEC codes and their IBM twins
      {"lone lead \x82", false},
      {"before", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment.substr(0, 20));
    MemoryProfile profile;
    FakeGlyphSource glyphs;
    QtOperatorRequests requests(ExecSettingsDialog, NoFontChooser);
    HandOff handOff(QtEventLoopPoster());
    ScriptedSleeper sleeper;
    profile.Set(profile_entry::kDataSection, profile_entry::kComment, c.comment);
    CBoard board(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
    ModalAnswerer<CSettingsDlg> ok([&](CSettingsDlg* d) {
      if (c.remoteChanges) {
        BoardPeer::speed(board) = 7;
        BoardPeer::colorIndex(board) = 3;
        BoardPeer::comment(board) = "remote";
      }
      d->OkButton()->click();
    });
    board.OpenSettings();
    ASSERT_EQ(ok.answered(), 1);
    EXPECT_TRUE(profile.writes().empty());
    EXPECT_EQ(board.comment(), c.remoteChanges ? "remote" : c.comment);
    EXPECT_EQ(board.speed(), c.remoteChanges ? 7 : 50);
    EXPECT_EQ(board.colorIndex(), c.remoteChanges ? 3 : 0);
  }
}

}  // namespace

#include "settings/settings_dialog.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>

#include "board/codepage.h"
#include "board/led_colors.h"
#include "settings/dialog_rules.h"
#include "board/cp932_text.h"
#include "window/dialog_frame.h"
#include "window/led_images.h"

namespace {

// The dialog's size and its controls' places, in dialog units.
constexpr int kDialogWidth = 187;
constexpr int kDialogHeight = 143;
struct Place {
  int x, y, width, height;
};
constexpr Place kMessagePlace{12, 14, 110, 78};
constexpr Place kSpeedPlace{144, 119, 20, 12};
constexpr Place kPortPlace{141, 66, 27, 12};
constexpr Place kOkPlace{137, 11, 35, 14};
constexpr Place kCancelPlace{137, 31, 35, 14};
constexpr Place kFontPlace{137, 86, 35, 14};
constexpr Place kPortLabelPlace{139, 55, 33, 8};
constexpr Place kSpeedLabelPlace{144, 108, 25, 8};
// The colour choices: an image at (17 + 15 i, 105) above a radio button at
// (18 + 15 i, 123), for colour position i from 0 to 6.
constexpr int kColourStep = 15;
constexpr Place kFirstImagePlace{17, 105, 11, 13};
constexpr Place kFirstRadioPlace{18, 123, 8, 9};
constexpr int kLedImageSize = 20;  // an image control takes the size of its image

// Dialog units scale with the dialog font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height. The
// average width is taken from the 52 Latin letters, rounded.
struct BaseUnits {
  int x;
  int y;
};

BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

// a * b / c rounded to the nearest integer, for non-negative values.
int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

QRect ToPixels(const BaseUnits& u, const Place& p) {
  return QRect(MulDiv(p.x, u.x, 4), MulDiv(p.y, u.y, 8), MulDiv(p.width, u.x, 4),
               MulDiv(p.height, u.y, 8));
}

QFont DialogFont() {
  // "ＭＳ Ｐゴシック" where it is installed, else its Linux counterpart.
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
  font.setPointSize(9);
  return font;
}

// The edit shows the message's CR LF line breaks as its own line breaks. A CR
// without LF would become a line break in the edit too, so it shows as the
// symbol for carriage return and turns back into a CR.
constexpr QChar kCarriageReturnSymbol(0x240D);

QString MessageToEditText(const std::string& editText) {
  QString text = Cp932ToQString(editText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), kCarriageReturnSymbol);
  return text;
}

std::string EditTextToMessage(QString text) {
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  text.replace(kCarriageReturnSymbol, QLatin1Char('\r'));
  return QStringToCp932(text);
}

// The message's bytes that an edit text makes, a line break counting 2 (CR LF).
size_t MessageBytes(const QString& text) {
  return dialog_rules::EditTextByteCount(EditTextToMessage(text));
}

// Whether the edit can turn this character into a byte of the message: ASCII,
// the carriage return symbol, and the characters that stand for single bytes.
bool IsByteCharacter(char16_t c) {
  return c < 0x80 || c == kCarriageReturnSymbol.unicode() || (c >= 0xF780 && c <= 0xF7FF);
}

// The character (one or two UTF-16 units) that starts at index i of text.
QString CharacterAt(const QString& text, qsizetype i) {
  const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
  return text.mid(i, length);
}

// Where the first character of text lies that code page 932 has no code for.
std::optional<qsizetype> FirstUnencodable(const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    const QString c = CharacterAt(text, i);
    if (!IsByteCharacter(c[0].unicode()) && !Utf8ToCp932(c.toStdString())) return i;
    i += c.size();
  }
  return std::nullopt;
}

// A colour choice: it takes the focus when clicked, and the arrow keys then move
// within the group, but the group is never a Tab stop. Qt gives the focused
// button of an exclusive group a Tab stop of its own (so that the group is one
// stop); this takes it off again.
class ColourRadioButton : public QRadioButton {
 public:
  explicit ColourRadioButton(QWidget* parent) : QRadioButton(parent) {
    setFocusPolicy(Qt::ClickFocus);
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QRadioButton::focusInEvent(event);
    setFocusPolicy(Qt::ClickFocus);
  }
};

// The message edit. It tells when a change of its text comes from the operator
// (typing, pasting, dropping, an input method), which its limit holds for; a text
// set by the program is taken whole.
class OperatorTextEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  bool OperatorInput() const { return m_operatorInput > 0; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    Input input(*this);
    QPlainTextEdit::keyPressEvent(event);
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    Input input(*this);
    QPlainTextEdit::inputMethodEvent(event);
  }
  void insertFromMimeData(const QMimeData* source) override {
    Input input(*this);
    QPlainTextEdit::insertFromMimeData(source);
  }

 private:
  struct Input {
    explicit Input(OperatorTextEdit& e) : edit(e) { ++edit.m_operatorInput; }
    ~Input() { --edit.m_operatorInput; }
    OperatorTextEdit& edit;
  };
  int m_operatorInput = 0;
};

void SelectAll(QWidget* control) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) line->selectAll();
  if (auto* text = qobject_cast<QPlainTextEdit*>(control)) text->selectAll();
}

}  // namespace

CSettingsDlg::CSettingsDlg(SettingsValues& values, FontChooser chooseFont, QWidget* parent)
    : QDialog(parent),
      m_result(values),
      m_data(values),
      m_chooseFont(std::move(chooseFont)) {
  setWindowTitle(QStringLiteral("設定"));
  GiveDialogFrame(*this);
  setFont(DialogFont());
  BuildControls();
}

void CSettingsDlg::BuildControls() {
  const BaseUnits u = BaseUnitsOf(font());
  setFixedSize(ToPixels(u, {0, 0, kDialogWidth, kDialogHeight}).size());

  // Created in tab order: the focus chain follows creation.
  m_message = new OperatorTextEdit(this);
  m_message->setGeometry(ToPixels(u, kMessagePlace));
  m_message->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_message->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_message->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_message->setTabChangesFocus(true);
  connect(m_message->document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int added) { LimitMessage(position, added); });

  m_speed = new QLineEdit(this);
  m_speed->setGeometry(ToPixels(u, kSpeedPlace));
  m_port = new QLineEdit(this);
  m_port->setGeometry(ToPixels(u, kPortPlace));

  // Enter in a line edit presses the default button; the message edit keeps it.
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_ok->setGeometry(ToPixels(u, kOkPlace));
  m_ok->setDefault(true);
  m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  m_cancel->setGeometry(ToPixels(u, kCancelPlace));
  m_font = new QPushButton(QStringLiteral("フォント"), this);
  m_font->setGeometry(ToPixels(u, kFontPlace));
  connect(m_ok, &QPushButton::clicked, this, &CSettingsDlg::accept);
  connect(m_cancel, &QPushButton::clicked, this, &CSettingsDlg::reject);
  connect(m_font, &QPushButton::clicked, this, &CSettingsDlg::OnFont);

  for (int i = 0; i < kColorCount; ++i) {
    auto* image = new QLabel(this);
    image->setPixmap(LedImage(LitImageNumber(i)));
    const QRect place = ToPixels(
        u, {kFirstImagePlace.x + kColourStep * i, kFirstImagePlace.y, 0, 0});
    image->setGeometry(place.x(), place.y(), kLedImageSize, kLedImageSize);
  }
  m_colours = new QButtonGroup(this);
  for (int i = 0; i < kColorCount; ++i) {
    auto* radio = new ColourRadioButton(this);
    radio->setGeometry(ToPixels(u, {kFirstRadioPlace.x + kColourStep * i, kFirstRadioPlace.y,
                                    kFirstRadioPlace.width, kFirstRadioPlace.height}));
    m_colours->addButton(radio, i);
  }

  auto* portLabel = new QLabel(QStringLiteral("ポート番号"), this);
  portLabel->setGeometry(ToPixels(u, kPortLabelPlace));
  auto* speedLabel = new QLabel(QStringLiteral("ｽﾋﾟｰﾄﾞ"), this);
  speedLabel->setGeometry(ToPixels(u, kSpeedLabelPlace));
  for (QLabel* label : {portLabel, speedLabel}) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
}

QAbstractButton* CSettingsDlg::ColourButton(int position) const {
  return m_colours->button(position);
}

int CSettingsDlg::DoModal() {
  DoDataExchange(false);
  m_message->setFocus();
  return exec();
}

bool CSettingsDlg::DoDataExchange(bool saveAndValidate) {
  if (!saveAndValidate) {
    m_filled = m_data;
    m_speed->setText(QString::number(m_data.m_nSpeed));
    // No button stays checked for a colour index outside 0 to 6.
    m_colours->setExclusive(false);
    for (QAbstractButton* b : m_colours->buttons()) b->setChecked(false);
    if (QAbstractButton* b = m_colours->button(m_data.m_nColor)) b->setChecked(true);
    m_colours->setExclusive(true);
    // A longer text is shown whole: the limit holds for the operator's input only.
    m_message->setPlainText(MessageToEditText(m_data.m_strComment));
    m_port->setText(QString::number(m_data.m_nPort));
    m_filledSpeed = m_speed->text();
    m_filledColour = m_colours->checkedId();
    m_filledMessage = m_message->toPlainText();
    m_messageBytes = MessageBytes(m_filledMessage);
    m_filledPort = m_port->text();
    return true;
  }

  // A control left as it was filled keeps its value: nothing of it is read back,
  // so a value that the board changed meanwhile is not overwritten, and a message
  // keeps its bytes, cut or not.
  m_data.m_nSpeed = m_filled.m_nSpeed;
  if (m_speed->text() != m_filledSpeed) {
    if (!ReadInteger(m_speed, m_data.m_nSpeed)) return false;
    if (m_data.m_nSpeed < dialog_rules::kSpeedMin || m_data.m_nSpeed > dialog_rules::kSpeedMax) {
      return Fail(m_speed, dialog_rules::IntegerRangePrompt(dialog_rules::kSpeedMin,
                                                            dialog_rules::kSpeedMax));
    }
  }
  m_data.m_nColor =
      m_colours->checkedId() != m_filledColour ? m_colours->checkedId() : m_filled.m_nColor;
  m_data.m_strComment = m_filled.m_strComment;
  if (m_message->toPlainText() != m_filledMessage && !ReadMessage()) return false;
  m_data.m_nPort = m_filled.m_nPort;
  if (m_port->text() != m_filledPort) {
    if (!ReadInteger(m_port, m_data.m_nPort)) return false;
    // Port 0 would bind a port that the system picks, and a number beyond 16
    // bits one the operator did not mean: either way remote control is lost.
    if (m_data.m_nPort < dialog_rules::kPortMin || m_data.m_nPort > dialog_rules::kPortMax) {
      return Fail(m_port, dialog_rules::IntegerRangePrompt(dialog_rules::kPortMin,
                                                           dialog_rules::kPortMax));
    }
  }
  return true;
}

bool CSettingsDlg::ReadMessage() {
  const QString text = m_message->toPlainText();
  if (const std::optional<qsizetype> at = FirstUnencodable(text)) {
    Fail(m_message, dialog_rules::UnencodablePrompt(CharacterAt(text, *at)));
    QTextCursor cursor = m_message->textCursor();
    cursor.setPosition(static_cast<int>(*at));
    cursor.setPosition(static_cast<int>(*at + CharacterAt(text, *at).size()),
                       QTextCursor::KeepAnchor);
    m_message->setTextCursor(cursor);
    return false;
  }
  m_data.m_strComment = EditTextToMessage(text);
  if (dialog_rules::EditTextByteCount(m_data.m_strComment) > dialog_rules::kMaxCommentBytes) {
    return Fail(m_message, dialog_rules::MaxBytesPrompt(dialog_rules::kMaxCommentBytes));
  }
  return true;
}

void CSettingsDlg::LimitMessage(int position, int added) {
  if (m_limiting) return;
  const size_t bytes = MessageBytes(m_message->toPlainText());
  if (!static_cast<OperatorTextEdit*>(m_message)->OperatorInput()) {
    m_messageBytes = bytes;  // set by the program: taken whole
    return;
  }
  // As an edit's text limit: typing and pasting stop at the limit, and a text
  // that was filled in longer may shrink but not grow.
  const size_t allowed = std::max(dialog_rules::kMaxCommentBytes, m_messageBytes);
  if (bytes <= allowed || added <= 0) {
    m_messageBytes = bytes;
    return;
  }
  // Keep as much of what came in as fits, cut at a whole character. The change
  // may be reported up to the document's final block end, which holds no text.
  QTextCursor cursor(m_message->document());
  added = std::min(added, m_message->document()->characterCount() - 1 - position);
  cursor.setPosition(position);
  cursor.setPosition(position + added, QTextCursor::KeepAnchor);
  const QString inserted = cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
  size_t over = bytes - allowed;
  qsizetype keep = inserted.size();
  while (keep > 0 && over > 0) {
    const qsizetype start =
        keep >= 2 && inserted[keep - 1].isLowSurrogate() && inserted[keep - 2].isHighSurrogate()
            ? keep - 2
            : keep - 1;
    const size_t cut = MessageBytes(inserted.mid(start, keep - start));
    over = cut >= over ? 0 : over - cut;
    keep = start;
  }
  m_limiting = true;
  cursor.setPosition(position + static_cast<int>(keep));
  cursor.setPosition(position + added, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  m_limiting = false;
  m_messageBytes = MessageBytes(m_message->toPlainText());
}

bool CSettingsDlg::ReadInteger(QLineEdit* edit, int& value) {
  const std::optional<int32_t> number = dialog_rules::ParseEditInteger(edit->text().toStdString());
  if (!number) return Fail(edit, dialog_rules::IntegerPrompt());
  value = *number;
  return true;
}

bool CSettingsDlg::Fail(QWidget* control, const QString& prompt) {
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), prompt,
                  QMessageBox::Ok, this);
  GiveDialogFrame(box);
  box.exec();
  control->setFocus();
  SelectAll(control);
  return false;
}

void CSettingsDlg::accept() {
  if (!DoDataExchange(true)) return;
  m_result = m_data;
  QDialog::accept();
}

void CSettingsDlg::OnFont() { m_chooseFont(m_data.m_chosenFont, this); }

bool ExecSettingsDialog(SettingsValues& values, const FontChooser& chooseFont, QWidget* parent) {
  CSettingsDlg dialog(values, chooseFont, parent);
  return dialog.DoModal() == QDialog::Accepted;
}

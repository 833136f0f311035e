#include "window/chooser_style.h"

#include <QAbstractItemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QStringList>
#include <cstdlib>
#include <limits>
#include <QEvent>
#include <QTimer>
#include <tuple>

namespace {

QStringList Rows(const QListView& view) {
  QStringList rows;
  const QAbstractItemModel* model = view.model();
  if (!model) return rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    rows << model->data(model->index(row, 0)).toString();
  }
  return rows;
}

// The dialog's list of styles: the list that holds the styles of family.
QListView* StyleList(const QFontDialog& dialog, const QStringList& styles) {
  if (styles.isEmpty()) return nullptr;
  for (QListView* view : dialog.findChildren<QListView*>()) {
    if (Rows(*view) == styles) return view;
  }
  return nullptr;
}

bool Slanted(const QFont& font) { return font.style() != QFont::StyleNormal; }

// The row of the family's style closest to the font before: the same slant
// first, then the nearest weight, then the shortest name (Book before
// Condensed: Qt tells no widths apart); the first such row on a tie.
int ClosestStyle(const QString& family, const QStringList& styles, const QFont& before) {
  int best = -1;
  std::tuple<bool, int, qsizetype> bestDistance{true, std::numeric_limits<int>::max(), 0};
  for (int row = 0; row < styles.size(); ++row) {
    // Italic and Oblique alike (QFontDatabase::italic() tells Italic only).
    const QFont face = QFontDatabase::font(family, styles[row], before.pointSize());
    const std::tuple<bool, int, qsizetype> distance{
        Slanted(face) != Slanted(before), std::abs(face.weight() - before.weight()),
        styles[row].size()};
    if (best < 0 || distance < bestDistance) {
      best = row;
      bestDistance = distance;
    }
  }
  return best;
}

// Keeps the style for one dialog, which owns it. It watches the family list
// for the operator's moves in it (keys, clicks): a family that the program
// sets with a style of its own (setCurrentFont) is taken as it comes.
class StyleKeeper : public QObject {
 public:
  explicit StyleKeeper(QFontDialog& dialog)
      : QObject(&dialog), m_dialog(dialog), m_wanted(dialog.currentFont()),
        m_family(m_wanted.families().value(0)) {
    if (QListView* families = ListHolding(dialog, m_family)) {
      families->installEventFilter(this);
      families->viewport()->installEventFilter(this);
    }
    connect(&dialog, &QFontDialog::currentFontChanged, this, &StyleKeeper::Changed);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        // The family changes while the list handles this event.
        m_operatorMove = true;
        QTimer::singleShot(0, this, [this] { m_operatorMove = false; });
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static QListView* ListHolding(const QFontDialog& dialog, const QString& row) {
    for (QListView* view : dialog.findChildren<QListView*>()) {
      if (Rows(*view).contains(row)) return view;
    }
    return nullptr;
  }

  void Changed(const QFont& font) {
    if (m_choosing) return;
    const QString now = font.families().value(0);
    if (now == m_family || !m_operatorMove) {
      m_family = now;
      m_wanted = font;  // the operator's own style or size, or the program's font
      return;
    }
    m_family = now;
    // Typing a name passes through other families, whose styles Qt selects:
    // the face is chosen against the operator's, not against those.
    const QStringList styles = QFontDatabase::styles(m_family);
    QListView* const list = StyleList(m_dialog, styles);
    if (!list) return;
    const int byName = static_cast<int>(styles.indexOf(m_wanted.styleName()));
    const int row = byName >= 0 ? byName : ClosestStyle(m_family, styles, m_wanted);
    if (row >= 0 && list->currentIndex().row() != row) {
      m_choosing = true;
      list->setCurrentIndex(list->model()->index(row, 0));
      m_choosing = false;
    }
  }

  QFontDialog& m_dialog;
  QFont m_wanted;             // the face the operator chose last, or opened on
  QString m_family;           // the family shown
  bool m_operatorMove = false;  // the operator is moving in the family list
  bool m_choosing = false;      // this keeper is selecting a style
};

}  // namespace

void KeepStyleAcrossFamilies(QFontDialog& dialog) { new StyleKeeper(dialog); }

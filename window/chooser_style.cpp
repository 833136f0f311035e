#include "window/chooser_style.h"

#include <QAbstractItemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QStringList>
#include <cstdlib>
#include <limits>
#include <memory>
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

struct StyleKeeper {
  QFontDialog& dialog;
  QFont wanted;           // the face the operator chose last, or opened on
  QString family;         // the family shown
  bool choosing = false;  // this keeper is selecting a style

  void Changed(const QFont& font) {
    if (choosing) return;
    const QString now = font.families().value(0);
    if (now == family) {
      wanted = font;  // the operator's own style or size
      return;
    }
    family = now;
    // Typing a name passes through other families, whose styles Qt selects:
    // the face is chosen against the operator's, not against those.
    const QStringList styles = QFontDatabase::styles(family);
    QListView* const list = StyleList(dialog, styles);
    if (!list) return;
    const int byName = static_cast<int>(styles.indexOf(wanted.styleName()));
    const int row = byName >= 0 ? byName : ClosestStyle(family, styles, wanted);
    if (row >= 0 && list->currentIndex().row() != row) {
      choosing = true;
      list->setCurrentIndex(list->model()->index(row, 0));
      choosing = false;
    }
  }
};

}  // namespace

void KeepStyleAcrossFamilies(QFontDialog& dialog) {
  const QFont opened = dialog.currentFont();
  auto keeper =
      std::make_shared<StyleKeeper>(StyleKeeper{dialog, opened, opened.families().value(0)});
  QObject::connect(&dialog, &QFontDialog::currentFontChanged, &dialog,
                   [keeper](const QFont& font) { keeper->Changed(font); });
}

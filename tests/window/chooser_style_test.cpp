// The font chooser's style as the operator types another family's name: the
// real QFontDialog over the fonts installed here, keys through the window
// system layer.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QTest>
#include <optional>

#include "tests/support/board_fixture.h"
#include "window/chooser_style.h"

namespace {

bool Slanted(const QString& family, const QString& style) {
  return QFontDatabase::font(family, style, 24).style() != QFont::StyleNormal;
}

// An installed family with an upright face named Regular, to open on; with a
// face named Italic too when italic.
std::optional<QString> RegularFamily(bool italic) {
  for (const QString& family : QFontDatabase::families()) {
    const QStringList styles = QFontDatabase::styles(family);
    if (styles.contains(QStringLiteral("Regular")) && !Slanted(family, QStringLiteral("Regular")) &&
        (!italic || styles.contains(QStringLiteral("Italic")))) {
      return family;
    }
  }
  return std::nullopt;
}

// An installed family that lacks a style named Regular and whose first style
// in Qt's list is slanted, while it has an upright one too: where Qt's dialog,
// coming from a Regular face, selects a slanted face by itself. Oblique ones
// (DejaVu Sans) first: Qt's own tests of a face tell Italic only.
std::optional<QString> FamilyListingASlantFirst() {
  std::optional<QString> found;
  for (const QString& family : QFontDatabase::families()) {
    const QStringList styles = QFontDatabase::styles(family);
    if (styles.isEmpty() || styles.contains(QStringLiteral("Regular")) ||
        styles.contains(QStringLiteral("Normal")) || !Slanted(family, styles[0])) {
      continue;
    }
    for (const QString& style : styles) {
      if (Slanted(family, style)) continue;
      if (styles[0].contains(QStringLiteral("Oblique"))) return family;
      if (!found) found = family;
    }
  }
  return found;
}

// The dialog's list that holds the given row.
QListView* ListHolding(QFontDialog& dialog, const QString& row) {
  for (QListView* view : dialog.findChildren<QListView*>()) {
    if (!view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, row, 1,
                              Qt::MatchExactly).isEmpty()) {
      return view;
    }
  }
  return nullptr;
}

struct StyleCase {
  const char* name;
  bool openSlanted;  // the dialog opens on the first family's Italic face
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class ChooserStyle : public testing::TestWithParam<StyleCase> {};

TEST_P(ChooserStyle, TypingAFamilysNameKeepsTheSlantShown) {
  const std::optional<QString> from = RegularFamily(GetParam().openSlanted);
  const std::optional<QString> to = FamilyListingASlantFirst();
  if (!from || !to) GTEST_SKIP() << "no fonts here that show it";
  const QString style = GetParam().openSlanted ? QStringLiteral("Italic") : QStringLiteral("Regular");

  QFontDialog dialog;
  dialog.setCurrentFont(QFontDatabase::font(*from, style, 24));
  KeepStyleAcrossFamilies(dialog);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QListView* families = ListHolding(dialog, *to);
  ASSERT_NE(families, nullptr);
  families->setFocus();
  // Typed as the operator types it: the list passes through every family that
  // the letters so far begin.
  QTest::keyClicks(families, *to);
  ASSERT_EQ(families->currentIndex().data().toString(), *to);

  const QFont shown = dialog.currentFont();
  EXPECT_EQ(shown.style() != QFont::StyleNormal, GetParam().openSlanted)
      << qPrintable(*to) << " " << qPrintable(shown.styleName());
  QListView* styles = ListHolding(dialog, shown.styleName());
  ASSERT_NE(styles, nullptr);
  EXPECT_EQ(styles->currentIndex().data().toString(), shown.styleName());  // what it shows

  dialog.accept();  // OK gives what was shown
  EXPECT_EQ(dialog.selectedFont().style(), shown.style());
  EXPECT_EQ(dialog.selectedFont().weight(), shown.weight());
}

INSTANTIATE_TEST_SUITE_P(Slants, ChooserStyle,
                         testing::Values(StyleCase{"FromUpright", false},
                                         StyleCase{"FromItalic", true}),
                         [](const testing::TestParamInfo<StyleCase>& shown) {
                           return shown.param.name;
                         });

}  // namespace

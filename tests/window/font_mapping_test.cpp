// The LOGFONT <-> QFont mapping of the font chooser.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFile>
#include <QFontDialog>
#include <QTemporaryDir>
#include <QRawFont>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "board/codepage.h"
#include "board/freetype_glyph_source.h"

#include "settings/profile_entries.h"
#include "tests/window/modal_answerer.h"
#include "board/cp932_text.h"
#include "window/font_chooser.h"
#include "window/font_mapping.h"

namespace {

// Builds the records the tests compare. lfCharSet is not set here, so a test that depends on it
// sets it afterwards.
LOGFONT Font(const char* sjisFace, int32_t height, int32_t weight, uint8_t italic, uint8_t underline,
             uint8_t strikeOut) {
  LOGFONT lf;
  // The length is in Shift-JIS bytes, not characters: a full-width character counts as two.
  SetFaceName(lf, sjisFace, std::strlen(sjisFace));
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfOutPrecision = 7;  // fields the chooser does not edit keep their values
  lf.lfQuality = 4;
  return lf;
}

TEST(FontMapping, RoundTripKeepsEveryField) {
  // The values stress rounding: 13 pixels are 9.75 points at 96 dpi and 7.8 at 120, and weight 250
  // lies between the named weights. A mapping that rounded to whole points or named weights would
  // not bring them back.
  const LOGFONT cases[] = {
      Font(profile_entry::kDefaultFaceName, -32, 400, 0, 0, 0),
      Font("IPAPGothic", -13, 700, 1, 1, 1),
      Font("\x82\x6c\x82\x72 \x96\xbe\x92\xa9", -48, 250, 1, 0, 1),  // "ＭＳ 明朝"
  };
  for (const qreal dpi : {96.0, 120.0}) {
    for (const LOGFONT& lf : cases) {
      const QFont font = FontFromLogFont(lf, dpi);
      // The record itself is the base, because a QFont has no place for lfOutPrecision and
      // lfQuality; they can only come back from there.
      EXPECT_EQ(LogFontFromFont(font, LOGFONT{lf}, dpi), lf) << lf.lfFaceName << " at " << dpi;
    }
  }
}

TEST(FontMapping, QFontSideAndTheChosenFontsFields) {
  const QFont font = FontFromLogFont(Font(profile_entry::kDefaultFaceName, -32, 700, 1, 0, 1), 96);
  EXPECT_EQ(font.family(), QStringLiteral("ＭＳ ゴシック"));
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 24.0);  // 32 pixels at 96 dpi
  EXPECT_EQ(font.weight(), QFont::Bold);
  EXPECT_TRUE(font.italic());
  EXPECT_FALSE(font.underline());
  EXPECT_TRUE(font.strikeOut());
  // Weight 0 means "don't care" in a LOGFONT, so it has to become the normal weight rather than
  // Qt's thinnest.
  EXPECT_EQ(FontFromLogFont(Font("x", -32, 0, 0, 0, 0), 96).weight(), QFont::Normal);

  QFont chosen(QStringLiteral("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰ"));  // 32 bytes in Shift-JIS
  // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels, stored as -12: a negative height measures the
  // character without its internal leading.
  chosen.setPointSize(9);
  chosen.setWeight(QFont::DemiBold);
  LOGFONT base;
  // A QFont carries no character set, so the value expected below can only come from the base
  // record.
  base.lfCharSet = 128;
  const LOGFONT lf = LogFontFromFont(chosen, base, 96);
  // Cut to 31 bytes without halving a character: 15 characters, 30 bytes.
  EXPECT_EQ(std::string(lf.lfFaceName), QStringToCp932(QStringLiteral("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ")));
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfWeight, 600);
  EXPECT_EQ(lf.lfCharSet, 128);
}

TEST(FontChooser, TheDialogOpensOnTheFontAndOnlyOkRewritesIt) {
  LOGFONT lf = Font("IPAGothic", -32, 400, 0, 0, 0);
  // Cancel goes first because both rounds share lf: it must leave the record untouched for the OK
  // round to open on IPAGothic again.
  for (const bool ok : {false, true}) {
    QFont opened;
    // The answerer has to exist before the chooser is called: that call blocks in the dialog's
    // event loop, where the answerer's timer fires.
    ModalAnswerer<QFontDialog> answer([&](QFontDialog* dialog) {
      opened = dialog->currentFont();
      QFont chosen(QStringLiteral("DejaVu Sans"));  // has a bold style; the IPA fonts have none
      chosen.setPointSize(18);
      chosen.setWeight(QFont::Bold);
      chosen.setUnderline(true);
      // Set before the dialog closes either way, so that Cancel has a real change to discard.
      dialog->setCurrentFont(chosen);
      ok ? dialog->accept() : dialog->reject();
    });
    const LOGFONT before = lf;
    EXPECT_EQ(ChooseFontWithDialog(lf, nullptr), ok);
    ASSERT_EQ(answer.answered(), 1);
    EXPECT_EQ(opened.family(), QStringLiteral("IPAGothic"));
    if (!ok) {
      EXPECT_EQ(lf, before);
      continue;
    }
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(lf.lfHeight, -24);  // 18 points at 96 dpi
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfCharSet, 128);
  }
}

// The board's default font record: "ＭＳ ゴシック", 32 pixels, the Shift-JIS character set.
LOGFONT BoardFont(const std::string& sjisFace = profile_entry::kDefaultFaceName) {
  LOGFONT lf = Font(sjisFace.c_str(), -32, 400, 0, 0, 0);
  lf.lfCharSet = kShiftJisCharSet;
  return lf;
}

class DrawnFontChooserTest : public testing::Test {
 protected:
  // Must stay declared before choose, which is built from it: members are initialised in
  // declaration order.
  FreeTypeGlyphSource fonts;
  FontChooser choose = DrawnFontChooser(fonts);
};

TEST_F(DrawnFontChooserTest, OpensOnTheFontTheBoardDrawsAndAnUntouchedOkKeepsTheName) {
  // The name stored and the family opened may differ: "ＭＳ ゴシック" opens as IPAGothic, and so does
  // the unknown "NoSuchFace". Writing the opened family back on OK would lose the operator's name.
  const struct {
    const char* utf8Face;
    const char* opens;  // the family the board draws, as Qt's list names it
  } cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"}, {"MS PGothic", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"},
      {"NoSuchFace", "IPAGothic"},    {"IPAゴシック", "IPAGothic"}, {"IPAPMincho", "IPAPMincho"},
  };
  for (const auto& c : cases) {
    const LOGFONT before = BoardFont(*Utf8ToCp932(c.utf8Face));
    for (const bool ok : {false, true}) {
      QFont opened;
      ModalAnswerer<QFontDialog> answer([&](QFontDialog* dialog) {
        opened = dialog->currentFont();
        ok ? dialog->accept() : dialog->reject();
      });
      LOGFONT lf = before;
      // The result tells which button closed the dialog, not whether the record changed: an
      // untouched OK still returns true.
      EXPECT_EQ(choose(lf, nullptr), ok);
      ASSERT_EQ(answer.answered(), 1);
      EXPECT_EQ(opened.family(), QString::fromUtf8(c.opens)) << c.utf8Face;
      EXPECT_EQ(opened.pointSizeF(), 24.0);  // 32 pixels at 96 dpi
      // Nothing chosen: the face name stays byte for byte, and so does the rest.
      EXPECT_EQ(lf, before) << c.utf8Face << (ok ? " OK" : " cancel");
    }
  }
}

TEST(DrawnFontChooser, WithNoUsableFontAnUntouchedOkKeepsTheRecord) {
  // The glyph source finds no font at all (an empty fontconfig set-up); Qt's
  // own still offers its fonts. OK without a choice must not rewrite the name.
  const QByteArray saved = qgetenv("FONTCONFIG_FILE");
  // Lives to the end of the test, since its destructor deletes the configuration file.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile config(dir.filePath("fonts.conf"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  // Closing flushes the text to disk before fontconfig opens the file by name.
  config.close();
  qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
  FreeTypeGlyphSource noFonts;
  // Restored at once so that later font lookups see the usual set-up. A null array means the
  // variable was unset, which differs from set but empty.
  saved.isNull() ? qunsetenv("FONTCONFIG_FILE") : qputenv("FONTCONFIG_FILE", saved);
  // Proves that the empty configuration took effect; otherwise the rest would run with ordinary
  // fonts and show nothing.
  ASSERT_FALSE(noFonts.Match(BoardFont()));

  FontChooser choose = DrawnFontChooser(noFonts);
  ModalAnswerer<QFontDialog> answer([](QFontDialog* dialog) { dialog->accept(); });
  const LOGFONT before = BoardFont();
  LOGFONT lf = before;
  EXPECT_TRUE(choose(lf, nullptr));
  EXPECT_EQ(lf, before);
}

// What identifies a font file: its name table, or for fonts without one (Type 1)
// its family and style names.
struct FontIdentity {
  QByteArray nameTable;
  std::string family, style;
  friend bool operator==(const FontIdentity&, const FontIdentity&) = default;
};
void PrintTo(const FontIdentity& id, std::ostream* os) {
  *os << "name table of " << id.nameTable.size() << " bytes (" << qHash(id.nameTable) << "), \""
      << id.family << "\" \"" << id.style << '"';
}
// With a name table present the names stay empty, so that Qt and FreeType spelling a family or
// style differently cannot make one font look like two.
FontIdentity Identify(QByteArray nameTable, std::string family, std::string style) {
  if (!nameTable.isEmpty()) return {std::move(nameTable), {}, {}};
  return {{}, std::move(family), std::move(style)};
}

FontIdentity IdentityOf(const QRawFont& raw) {
  return Identify(raw.fontTable("name"), SplitFoundry(raw.familyName().toStdString()).family,
                  raw.styleName().toStdString());
}

// A library or file that cannot be opened gives an empty identity, which the caller must tell
// apart from a real one.
FontIdentity IdentityOf(const std::string& file, int index) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return {};
  FontIdentity id;
  if (FT_New_Face(library, file.c_str(), index, &face) == 0) {
    QByteArray table;
    FT_ULong length = 0;
    // Called with no buffer and length 0, FreeType only reports the table's size; the second call
    // then fills the resized array.
    if (FT_Load_Sfnt_Table(face, TTAG_name, 0, nullptr, &length) == 0 && length > 0) {
      table.resize(static_cast<qsizetype>(length));
      FT_Load_Sfnt_Table(face, TTAG_name, 0, reinterpret_cast<FT_Byte*>(table.data()), &length);
    }
    // FreeType may leave either name null, and a std::string must not be built from a null
    // pointer.
    id = Identify(table, face->family_name ? face->family_name : "",
                  face->style_name ? face->style_name : "");
  }
  // Also releases the face, so it needs no call of its own; id holds copies and outlives both.
  FT_Done_FreeType(library);
  return id;
}

TEST_F(DrawnFontChooserTest, EveryListedFamilyIsStoredUnderANameThatDrawsThatFont) {
  const QStringList families = QFontDatabase::families();
  // With no families the loop would check nothing and still pass.
  ASSERT_FALSE(families.isEmpty());
  for (const QString& family : families) {
    QFont chosen;
    ModalAnswerer<QFontDialog> answer([&](QFontDialog* dialog) {
      // The family with the face Qt takes for it at a normal weight.
      const QString style = QFontInfo(QFont(family)).styleName();
      dialog->setCurrentFont(QFontDatabase::font(family, style, 24));
      // Read back from the dialog, as it may settle on another font than the one requested; what
      // it shows is what must be drawn.
      chosen = dialog->currentFont();
      dialog->accept();
    });
    LOGFONT lf = BoardFont();
    ASSERT_TRUE(choose(lf, nullptr)) << family.toStdString();
    const auto match = fonts.Match(lf);
    ASSERT_TRUE(match) << family.toStdString();
    const FontIdentity drawn = IdentityOf(match->file, match->index);
    const FontIdentity shown = IdentityOf(QRawFont::fromFont(chosen));
    // Two failed reads would compare equal, so an empty identity is ruled out first.
    EXPECT_NE(drawn, FontIdentity{});
    EXPECT_EQ(drawn, shown) << family.toStdString() << " stored as \"" << lf.lfFaceName
                            << "\", drawn from " << match->file;
    // The stored name is what the board keeps: chosen again, it stays.
    const LOGFONT stored = lf;
    // The first answerer is still in scope, but its timer stopped after one dialog, so this one
    // alone answers.
    ModalAnswerer<QFontDialog> again([](QFontDialog* dialog) { dialog->accept(); });
    ASSERT_TRUE(choose(lf, nullptr));
    EXPECT_EQ(lf, stored) << family.toStdString();
  }
}

}  // namespace

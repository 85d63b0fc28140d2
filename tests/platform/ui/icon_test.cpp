#include "platform/ui/icon.h"
#include "tests/support/render.h"

#include <QHBoxLayout>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#if defined(DORV_HAS_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

using namespace dorv::platform::ui;

namespace {

// Fraction of the icon's square covered by ink.
double inkCoverage(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) > 128;
  return double(ink) / (image.width() * image.height());
}

}  // namespace

#if defined(DORV_HAS_FONTCONFIG)
// The files the system's font configuration offers for a family.
QStringList fontFilesOf(const char* family) {
  QStringList files;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        files << QString::fromUtf8(reinterpret_cast<const char*>(file));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return files;
}

// The icon font's compressed web copies lie beside its plain face; once they are kept out, only
// the plain face is offered (and the other families are all still there).
TEST(IconTest, OnlyThePlainFaceOfTheIconFontIsOffered) {
  const QStringList before = fontFilesOf("Material Icons");
  if (before.filter(QRegularExpression("\\.woff2?$")).isEmpty()) GTEST_SKIP() << "no compressed copy installed";
  const int familiesBefore = fontFilesOf("Noto Sans").size();
  ASSERT_TRUE(preferUncompressedIconFont());
  const QStringList after = fontFilesOf("Material Icons");
  EXPECT_TRUE(after.filter(QRegularExpression("\\.woff2?$")).isEmpty()) << after.join(", ").toStdString();
  EXPECT_FALSE(after.filter(QRegularExpression("\\.ttf$")).isEmpty()) << after.join(", ").toStdString();
  EXPECT_EQ(fontFilesOf("Noto Sans").size(), familiesBefore);
}
#endif

TEST(IconTest, LigatureNamesShapeToOneGlyph) {
  ASSERT_FALSE(iconFontFamily().isEmpty()) << "the icon font is installed";
  // A name that shaped into letters would draw a long word far wider than the square and
  // leave most of it empty; a ligature fills a good part of the square.
  for (const char* name : {"push_pin", "close", "cloud_off", "refresh", "info_outline"}) {
    const QImage image = Icon(name, 48, Qt::black).pixmap().toImage();
    const double coverage = inkCoverage(image);
    EXPECT_GT(coverage, 0.08) << name;
    EXPECT_LT(coverage, 0.9) << name;
  }
  const QImage a = Icon("push_pin", 48).pixmap().toImage();
  const QImage b = Icon("close", 48).pixmap().toImage();
  EXPECT_NE(a, b);
  const QImage rotated = Icon("push_pin", 48, Qt::black, 0.35).pixmap().toImage();
  EXPECT_NE(a, rotated);
}

TEST(IconTest, IconButtonHasTooltipAndActivatesByKeys) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* button = new IconButton(Icon("push_pin", 24, QColor(0x1769CC), 0.35), "Pin wall");
  layout->addWidget(button);
  for (const char* name : {"map", "add", "link", "delete", "edit_note", "check_circle_outline", "terrain"})
    layout->addWidget(new IconView(Icon(name, 24, QColor(0x55627F))));
  row.show();
  EXPECT_EQ(button->toolTip(), "Pin wall");
  QSignalSpy clicked(button, &IconButton::clicked);
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Return);
  QTest::keyClick(button, Qt::Key_Space);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 3);
  dorv::test::renderToPng(&row, "ui_icons");
}

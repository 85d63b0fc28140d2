// The shareable route picture: its words, and where every part goes in the three formats (a pure
// function of the content), and that the preview draws the same picture scaled.
#include "features/routes/presentation/share/route_post.h"
#include "dorv/test_paths.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace dorv::routes {
namespace {

// Loaded on first use and held by a static pointer, so the reference stays valid for every test in
// the run.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  return *l;
}

// A plain surface is enough here: the layout takes the photo's proportions, and the drawing test
// compares two renderings of the same image.
QImage photo(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(120, 90, 60));
  return image;
}

// 0 attempts reads as a flash, both in the line and in the tag; from 1 on the tag is "SENT", and
// the line switches between singular and plural.
TEST(RoutePostTest, AttemptsTagAndByline) {
  struct AttemptsCase {
    int attempts;
    QString line, tag;
  };
  const AttemptsCase attempts[] = {
      {0, "Flashed", "FLASH"}, {1, "Sent after 1 attempt", "SENT"}, {5, "Sent after 5 attempts", "SENT"}};
  for (const AttemptsCase& c : attempts) {
    EXPECT_EQ(routePostAttemptsText(en(), c.attempts), c.line) << c.attempts;
    RoutePostData data;
    data.attempts = c.attempts;
    EXPECT_EQ(routePostLayout(data, RoutePostRatio::portrait, en()).tag, c.tag) << c.attempts;
  }
  struct BylineCase {
    QString authors, wall, byline;
  };
  // Both parts are trimmed first, and a blank one drops out together with its wording: without
  // authors there is no "by" and no dot, and with both blank the line is empty.
  const BylineCase bylines[] = {{"Ada, Bea", "Boulder Bar", "by Ada, Bea  ·  Boulder Bar"},
                                {"  ", " Boulder Bar ", "Boulder Bar"},
                                {" Ada ", "", "by Ada"},
                                {" ", " ", ""}};
  for (const BylineCase& c : bylines)
    EXPECT_EQ(routePostByline(en(), c.authors, c.wall), c.byline) << c.authors.toStdString();
}

// Checks the fixed frame of each format and then how the parts hang together. In the tall formats
// they are stacked on the centre line; in the square the photo stands left and the text in a
// column on the right.
TEST(RoutePostTest, TheFrameOfEachFormat) {
  struct Case {
    RoutePostRatio ratio;
    int height;
    double bandY, footerTop, contentTop, contentHeight;
    QString label, tag;
  };
  // The content starts 66 below `bandY` and ends 22 above the footer. For the square that is 96 +
  // 66 = 162 and 1016 - 162 - 22 = 832; for the story 148 + 66 = 214 and 1784 - 214 - 22 = 1548.
  const Case cases[] = {
      {RoutePostRatio::square, 1080, 96, 1016, 162, 832, "1:1", "1x1"},
      {RoutePostRatio::portrait, 1350, 96, 1286, 162, 1102, "4:5", "4x5"},
      {RoutePostRatio::story, 1920, 148, 1784, 214, 1548, "9:16", "9x16"},
  };
  for (const Case& c : cases) {
    RoutePostData data;
    data.grade = "6A+";
    data.name = "Crimp Line";
    data.authors = "Ada";
    data.wall = "Boulder Bar";
    data.attempts = 3;
    // 900 / 1200 is 0.75, within the accepted range, so the photo keeps its own proportions here.
    data.photo = photo(900, 1200);
    const RoutePostLayout L = routePostLayout(data, c.ratio, en());
    const RoutePostFormat f = routePostFormat(c.ratio);
    EXPECT_EQ(f.width, 1080);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.label, c.label);
    EXPECT_EQ(f.fileTag, c.tag);
    EXPECT_EQ(L.height, c.height);
    EXPECT_DOUBLE_EQ(L.bandY, c.bandY) << c.label.toStdString();
    EXPECT_DOUBLE_EQ(L.footerTop, c.footerTop) << c.label.toStdString();
    EXPECT_DOUBLE_EQ(L.contentTop, c.contentTop) << c.label.toStdString();
    EXPECT_DOUBLE_EQ(L.contentHeight, c.contentHeight) << c.label.toStdString();
    EXPECT_DOUBLE_EQ(L.aspect, 0.75);
    const double P = L.tall ? 84 : 76;
    EXPECT_DOUBLE_EQ(L.pill.height(), P);
    // The least width keeps a short grade from making a narrow pill: 114 at a height of 76, and
    // 126 at 84.
    EXPECT_GE(L.pill.width(), 1.5 * P);
    EXPECT_NEAR(L.grade.rect.center().x(), L.pill.center().x(), 1e-6) << "the grade is centred in its pill";
    EXPECT_NEAR(L.photo.width() / L.photo.height(), 0.75, 1e-9);
    if (L.tall) {
      // 540 is half the picture's width of 1080.
      EXPECT_NEAR(L.photo.center().x(), 540, 1e-9) << c.label.toStdString();
      EXPECT_NEAR(L.pill.top(), L.photo.bottom() - P / 2, 1e-9) << "the pill straddles the photo's lower edge";
      EXPECT_NEAR(L.pill.center().x(), 540, 1e-9);
      EXPECT_NEAR(L.name.rect.top(), L.pill.bottom() + 18, 1e-9);
      EXPECT_NEAR(L.byline.rect.top(), L.name.rect.bottom() + 6, 1e-9);
      EXPECT_NEAR(L.attempts.rect.top(), L.byline.rect.bottom() + 12, 1e-9);
      // The name may use the whole width less a margin of 48 on each side: 1080 - 96 = 984.
      EXPECT_DOUBLE_EQ(L.name.rect.width(), 984);
      EXPECT_EQ(L.byline.lines, QStringList{"by Ada  ·  Boulder Bar"}) << "one line in the tall formats";
      EXPECT_GE(L.photo.height(), 300);
      // The photo gives way to the text, but keeps at least 300 in height; both limits must hold
      // together, or the text would run into the footer.
      EXPECT_LE(L.attempts.rect.bottom(), L.footerTop) << "the text block stays above the footer";
      // The attempts line (dot, gap, text) is centred.
      EXPECT_NEAR((L.attemptsDot.x() - 6 + L.attempts.rect.right()) / 2, 540, 1e-6);
    } else {
      EXPECT_DOUBLE_EQ(L.photo.left(), 48);
      EXPECT_LE(L.photo.width(), 600);
      EXPECT_NEAR(L.photo.center().y(), c.contentTop + c.contentHeight / 2, 1e-9) << "centred in the content band";
      // The column starts 44 to the right of the photo's widest edge, 48 + 600 + 44 = 692, and its
      // width of 340 ends at 1032, again 48 from the border.
      EXPECT_DOUBLE_EQ(L.pill.left(), 692);
      EXPECT_DOUBLE_EQ(L.name.rect.left(), 692);
      EXPECT_DOUBLE_EQ(L.name.rect.width(), 340);
      EXPECT_NEAR(L.name.rect.top(), L.pill.bottom() + 18, 1e-9);
      EXPECT_EQ(L.byline.lines, (QStringList{"by Ada", "Boulder Bar"})) << "two lines in the square, the authors first";
      // The dot's centre lies its radius of 6 inside the column, 692 + 6 = 698. The text follows
      // 20 after the centre, at 718.
      EXPECT_DOUBLE_EQ(L.attemptsDot.x(), 698);
      EXPECT_DOUBLE_EQ(L.attempts.rect.left(), 718);
    }
  }
}

// Goes through the limits of the layout: photo proportions are held between 0.55 and 1.6, long
// names are held to a number of lines and a least font size, and blank parts take their spacing
// with them.
TEST(RoutePostTest, PhotoShapesNamesAndMissingParts) {
  struct Case {
    const char* name;
    RoutePostRatio ratio;
    QSize photo;  // empty: no photo
    QString routeName;
    QString authors, wall;
    double aspect;
    int maxNameLines;
  };
  const QString longName = QStringLiteral("The very long overhanging traverse along the whole left arete and back");
  // 400 / 1000 is 0.4 and is raised to 0.55; 3000 / 1000 is 3 and is lowered to 1.6. Without a
  // photo 0.75 is used, so the place for it still has a shape.
  const Case cases[] = {
      {"a very tall photo counts as 0.55", RoutePostRatio::portrait, {400, 1000}, "Line", "Ada", "Wall", 0.55, 2},
      {"a panorama counts as 1.6", RoutePostRatio::square, {3000, 1000}, "Line", "Ada", "Wall", 1.6, 3},
      {"no photo counts as 0.75", RoutePostRatio::story, {}, "Line", "", "", 0.75, 2},
      {"a long name in the portrait format", RoutePostRatio::portrait, {900, 1200}, longName, "Ada", "Wall", 0.75, 2},
      {"a long name in the square format", RoutePostRatio::square, {900, 1200}, longName, "Ada", "Wall", 0.75, 3},
  };
  for (const Case& c : cases) {
    RoutePostData data;
    data.grade = "7A";
    data.name = c.routeName;
    data.authors = c.authors;
    data.wall = c.wall;
    // An empty size leaves the photo null, which is how the content says that there is none.
    if (!c.photo.isEmpty()) data.photo = photo(c.photo.width(), c.photo.height());
    const RoutePostLayout L = routePostLayout(data, c.ratio, en());
    EXPECT_NEAR(L.aspect, c.aspect, 1e-9) << c.name;
    EXPECT_LE(L.name.lines.size(), c.maxNameLines) << c.name;
    // The font may shrink for a long name, but not below 34 in the square or 38 in the tall
    // formats.
    EXPECT_GE(L.name.fontSize, c.ratio == RoutePostRatio::square ? 34 : 38) << c.name;
    if (c.ratio == RoutePostRatio::square) {
      EXPECT_LE(L.photo.width(), 600 + 1e-9) << c.name;
      EXPECT_LE(L.photo.height(), L.contentHeight + 1e-9) << c.name << ": never taller than the content band";
    } else {
      EXPECT_LE(L.photo.width(), 984 + 1e-9) << c.name;
      EXPECT_GE(L.photo.height(), 300) << c.name;
    }
    if (c.authors.isEmpty() && c.wall.isEmpty()) {
      EXPECT_TRUE(L.byline.lines.isEmpty()) << c.name;
      EXPECT_NEAR(L.attempts.rect.top(), L.name.rect.bottom() + 12, 1e-9) << c.name << ": no byline, no 6 px gap";
    }
  }
  RoutePostData unnamed;
  unnamed.grade = "5";
  // An empty name is replaced by the catalogue's word, so the picture does not show a gap.
  EXPECT_EQ(routePostLayout(unnamed, RoutePostRatio::portrait, en()).name.lines, QStringList{"Route"});
  RoutePostData longOne;
  longOne.name = longName;
  const RoutePostLayout portrait = routePostLayout(longOne, RoutePostRatio::portrait, en());
  EXPECT_LT(portrait.name.fontSize, 68) << "a long name drops through the sizes";
}

// Draws the portrait picture once in full and once through the painter at a fifth of the size, 216
// x 270, then compares the small one with the full one scaled down.
TEST(RoutePostTest, ThePreviewIsThePictureScaled) {
  RoutePostData data;
  data.grade = "6B";
  data.name = "Sloper Party";
  data.authors = "Ada";
  data.wall = "Boulder Bar";
  data.attempts = 2;
  data.photo = photo(800, 1000);
  RoutePoint hold;
  hold.x = 0.4;
  hold.y = 0.5;
  hold.type = HoldType::start;
  data.points = {hold};
  const QImage full = renderRoutePost(data, RoutePostRatio::portrait, en());
  ASSERT_EQ(full.size(), QSize(1080, 1350));
  QImage preview(QSize(216, 270), QImage::Format_ARGB32_Premultiplied);
  preview.fill(Qt::black);
  {
    // The painter lives in its own block, so it has finished with the image before the pixels are
    // read.
    QPainter p(&preview);
    RoutePostPainter{&data, RoutePostRatio::portrait}.paint(p, QSizeF(216, 270), en());
  }
  const QImage shrunk = full.scaled(216, 270, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double error = 0;
  // Takes every third pixel and leaves out a narrow border, which gives 89 rows (2 to 266) and 71
  // columns (2 to 212). The divisor below must change with these bounds.
  for (int y = 2; y < 268; y += 3)
    for (int x = 2; x < 214; x += 3) {
      const QColor a = preview.pixelColor(x, y), b = shrunk.pixelColor(x, y);
      error += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
  // The error adds up three colour channels, so an average of 24 per sample is 8 per channel out
  // of 255. Text drawn small and text scaled down differ at their edges, so an exact match cannot
  // be asked for.
  EXPECT_LT(error / (89.0 * 71.0), 24.0) << "the preview draws the same picture";
  // The same content in the same format needs no new drawing; the next line changes the format
  // alone, and that is enough to need one.
  EXPECT_FALSE(RoutePostPainter({&data, RoutePostRatio::portrait}).shouldRepaint({&data, RoutePostRatio::portrait}));
  EXPECT_TRUE(RoutePostPainter({&data, RoutePostRatio::story}).shouldRepaint({&data, RoutePostRatio::portrait}));
  // For a person to look at.
  QDir().mkpath(QStringLiteral(DORV_TEST_OUTPUT_DIR));
  // The files saved from here on are not checked by the test; a failed save would go unnoticed.
  full.save(QStringLiteral(DORV_TEST_OUTPUT_DIR "/route_post_portrait.png"));
  const auto sk = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("sk"));
  RoutePostData slovak = data;
  slovak.name = QStringLiteral("Žltá hrana nad jaskyňou");
  slovak.authors = QStringLiteral("Ľuboš, Šárka");
  renderRoutePost(slovak, RoutePostRatio::portrait, *sk)
      .save(QStringLiteral(DORV_TEST_OUTPUT_DIR "/route_post_portrait_sk.png"));
  renderRoutePost(data, RoutePostRatio::square, en())
      .save(QStringLiteral(DORV_TEST_OUTPUT_DIR "/route_post_square.png"));
  // The fields are given by position, grade first. Apart from the grade they are empty, so this
  // shows a story without photo, authors or wall, and with 0 attempts.
  renderRoutePost(RoutePostData{"5C", "", "", "", 0, {}, {}, {}}, RoutePostRatio::story, en())
      .save(QStringLiteral(DORV_TEST_OUTPUT_DIR "/route_post_story_no_photo.png"));
}

}  // namespace
}  // namespace dorv::routes

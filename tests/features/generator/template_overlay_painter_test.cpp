// The template overlay painted into an image and sampled: nothing without a photo, the reach
// circle's radius at zoom, holds hidden by the photo-only switch while the stroke stays, the easy
// step's dimmed holds, the feet colour winning over the top's, the floor label and the side label
// of a vertical top line; the metre and angle texts and the outline path.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "features/generator/presentation/generator_style.h"
#include "features/generator/presentation/widgets/template_overlay_painter.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "tests/support/scoped_language.h"

namespace dorv::generator {
namespace {

const l10n::AppLocalizations& englishTexts() {
  static const auto texts = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  return *texts;
}

WallTemplate photoTemplate() {
  WallTemplate t;
  t.id = QStringLiteral("t1");
  t.photoUrl = QStringLiteral("https://files.example/walls/w1/generator/1.jpg");
  t.photoW = 1000;
  t.photoH = 1000;
  t.bounds = {0.9, 0.5, 0.1};
  t.sections = {WallSection{2.0, 0}, WallSection{1.5, 30}};
  t.feet = ZoneLine{.left = 0.8, .right = 0.8};
  t.top = ZoneLine{.left = 0.2, .right = 0.2};
  return t;
}

TemplateHold dot(double x, double y, HoldGrip grip = HoldGrip::medium) {
  return TemplateHold{.x = x, .y = y, .grip = grip, .size = 1};
}

// Identity zoom; the photo's pixel (0, 0) is at (0.5, 0.5), so hold centres fall on pixel centres.
PhotoMapping plainMapping() { return PhotoMapping{QMatrix4x4(), QRectF(0.5, 0.5, 1000, 1000)}; }

QImage render(const TemplateOverlayPainter& overlay, QSize size = QSize(1001, 1001)) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  overlay.paint(p, QSizeF(size));
  p.end();
  return image;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST(TemplateOverlayPainter, NothingWithoutAPhotoInAnyStep) {
  WallTemplate t = photoTemplate();
  t.photoUrl.clear();
  t.holds = {dot(0.5, 0.5)};
  for (int s = 0; s < kTemplateStepCount; ++s) {
    const QImage image = render({.tpl = &t,
                                 .step = TemplateStep(s),
                                 .mapping = plainMapping(),
                                 .catalogue = &englishTexts(),
                                 .stroke = Polygon{0.1, 0.1, 0.9, 0.9}});
    bool empty = true;
    for (int y = 0; y < image.height() && empty; y += 7)
      for (int x = 0; x < image.width() && empty; x += 7) empty = image.pixelColor(x, y).alpha() == 0;
    EXPECT_TRUE(empty) << "step " << s;
  }
}

TEST(TemplateOverlayPainter, ReachCircleFollowsTheZoomAndTheHandsTouchIt) {
  WallTemplate t = photoTemplate();
  t.reach = ReachCircle{.x = 0.5, .y = 0.55, .r = 0.3};
  // A 500 px wide photo at zoom 2: the circle's radius is 0.3 x 500 x 2 = 300 px.
  const PhotoMapping mapping{PhotoMapping::viewMatrix(2, QPointF(0, 0)), QRectF(100, 100, 500, 700)};
  const QPointF c = mapping.toScreen(0.5, 0.55);
  ASSERT_EQ(c, QPointF(700, 970));
  const QImage image = render(
      {.tpl = &t, .step = TemplateStep::reach, .mapping = mapping, .catalogue = &englishTexts()}, QSize(1400, 1400));
  const QColor ring = at(image, 700, 1270);
  EXPECT_GT(ring.alpha(), 240);
  EXPECT_GT(ring.blue(), 200);
  EXPECT_LT(ring.red(), 90);
  EXPECT_EQ(at(image, 700, 1285).alpha(), 0);  // outside the ring and its shadow
  const QColor inside = at(image, 700, 1250);  // the fill alone at 16 %
  EXPECT_NEAR(inside.alpha(), 41, 3);
  // The right hand sits on the circle at shoulder height (0.1 R above the centre).
  const QColor hand = at(image, 700 + 298, 940);
  EXPECT_GT(hand.alpha(), 240);
  EXPECT_GT(hand.blue(), 200);
}

TEST(TemplateOverlayPainter, PhotoOnlyHidesTheHoldsButNotTheStroke) {
  WallTemplate t = photoTemplate();
  t.holds = {dot(0.2, 0.2)};
  const Polygon stroke{0.5, 0.5, 0.7, 0.5};
  TemplateOverlayPainter overlay{.tpl = &t,
                                 .step = TemplateStep::holds,
                                 .mapping = plainMapping(),
                                 .catalogue = &englishTexts(),
                                 .stroke = stroke};
  const QImage shown = render(overlay);
  const QColor ring = at(shown, 209, 200);  // 9 px right of the centre: the ring in the placing colour
  EXPECT_GT(ring.alpha(), 240);
  EXPECT_NEAR(ring.blue(), 0xF6, 12);
  EXPECT_NEAR(ring.red(), 0x29, 12);

  overlay.photoOnly = true;
  const QImage hidden = render(overlay);
  EXPECT_EQ(at(hidden, 209, 200).alpha(), 0);
  EXPECT_EQ(at(hidden, 200, 200).alpha(), 0);
  const QColor line = at(hidden, 600, 500);
  EXPECT_GT(line.alpha(), 240);
  EXPECT_NEAR(line.blue(), 0xF6, 12);
}

TEST(TemplateOverlayPainter, EasyStepDimsTheOtherGrips) {
  WallTemplate t = photoTemplate();
  t.holds = {dot(0.2, 0.3, HoldGrip::easy), dot(0.5, 0.3, HoldGrip::hard), dot(0.8, 0.3, HoldGrip::medium)};
  const QImage image =
      render({.tpl = &t, .step = TemplateStep::easyHolds, .mapping = plainMapping(), .catalogue = &englishTexts()});
  const QColor easy = at(image, 209, 300);
  EXPECT_GT(easy.alpha(), 240);
  EXPECT_NEAR(easy.green(), 0x9D, 12);
  EXPECT_LT(easy.red(), 80);
  for (const int x : {509, 809}) {
    const QColor dimmed = at(image, x, 300);
    // White at 25 % over a black shadow at 10 %: grey, mostly see-through, no grip colour.
    EXPECT_LT(dimmed.alpha(), 110) << x;
    EXPECT_GT(dimmed.alpha(), 40) << x;
    EXPECT_NEAR(dimmed.red(), dimmed.blue(), 2) << x;
    EXPECT_NEAR(dimmed.green(), dimmed.blue(), 2) << x;
  }
}

TEST(TemplateOverlayPainter, FeetColourBeatsTheTopsInTheZonesStep) {
  WallTemplate t = photoTemplate();
  // The start band far away from the hold, the top line below it: the hold at 0.85 lies in the
  // feet zone (below 0.8) and in the top zone (above 0.9).
  t.startArea = Polygon{0.0, 0.0, 0.1, 0.0, 0.1, 0.1};
  t.top = ZoneLine{.left = 0.9, .right = 0.9};
  QList<QColor> rings;
  for (const HoldGrip grip : {HoldGrip::easy, HoldGrip::medium, HoldGrip::hard}) {
    t.holds = {dot(0.5, 0.85, grip)};
    ASSERT_TRUE(t.inFeetZone(0.5, 0.85));
    ASSERT_TRUE(t.inTopZone(0.5, 0.85));
    const QImage image = render({.tpl = &t,
                                 .step = TemplateStep::zones,
                                 .mapping = plainMapping(),
                                 .catalogue = &englishTexts(),
                                 .zone = ZoneEdit::feet});
    rings.append(at(image, 509, 850));
  }
  EXPECT_EQ(rings[0], rings[1]);
  EXPECT_EQ(rings[1], rings[2]);
  // The feet colour (0x6D8796) has less red than green; the top's (0xFFB300) much more.
  EXPECT_LT(rings[0].red(), rings[0].green());
}

TEST(TemplateOverlayPainter, FloorLabelAndVerticalTopLabel) {
  WallTemplate t = photoTemplate();
  const QImage sections =
      render({.tpl = &t, .step = TemplateStep::sections, .mapping = plainMapping(), .catalogue = &englishTexts()});
  // "PODLAHA" on black at 62 %, its box starting at x 30.5 and centred 16 px under the floor.
  // It lies over the hatch below the floor (black at 28 %, white lines in places), which alone
  // is far more see-through.
  const QColor floorBox = at(sections, 33, 900 + 16);
  EXPECT_GT(floorBox.alpha(), 170);
  EXPECT_LT(std::max({floorBox.red(), floorBox.green(), floorBox.blue()}), 45);
  const QColor hatchOnly = at(sections, 600, 916);
  EXPECT_GT(hatchOnly.alpha(), 60);
  EXPECT_LT(hatchOnly.alpha(), 130);

  t.top = ZoneLine{.left = 0.6, .right = 0.6, .vertical = true, .toRight = true};
  const QImage zones = render({.tpl = &t,
                               .step = TemplateStep::zones,
                               .mapping = plainMapping(),
                               .catalogue = &englishTexts(),
                               .zone = ZoneEdit::top});
  // The label's box is centred 100 px right of the line's middle (600.5, 500.5); 9 px under the
  // centre line lies its padding in the top label colour 0x8A6000.
  const QColor label = at(zones, 700, 509);
  EXPECT_GT(label.alpha(), 230);
  EXPECT_NEAR(label.red(), 0x8A, 14);
  EXPECT_NEAR(label.green(), 0x60, 14);
  EXPECT_LT(label.blue(), 20);
  const QColor left = at(zones, 500, 509);
  EXPECT_FALSE(std::abs(left.red() - 0x8A) < 14 && left.blue() < 20 && left.alpha() > 230);
}

TEST(TemplateOverlayPainter, OutlinePathRunsThroughEdgeMidpoints) {
  const TemplateOverlayPainter overlay{.mapping = plainMapping()};
  EXPECT_TRUE(overlay.outlinePath({0.1, 0.1, 0.2, 0.2}).isEmpty());
  const QPainterPath square = overlay.outlinePath({0.1, 0.1, 0.3, 0.1, 0.3, 0.3, 0.1, 0.3});
  ASSERT_FALSE(square.isEmpty());
  // It starts at the midpoint of the closing edge and never reaches the corners.
  EXPECT_EQ(square.elementAt(0), QPointF(100.5, 200.5));
  EXPECT_TRUE(square.contains(QPointF(200.5, 200.5)));
  EXPECT_FALSE(square.contains(QPointF(101.5, 101.5)));
}

TEST(TemplateOverlayPainter, MetresAndAngles) {
  {
    const test::ScopedLanguage english("en");
    EXPECT_EQ(meters(2), QStringLiteral("2.0 m"));
    EXPECT_EQ(meters(12.25 + 0.01), QStringLiteral("12.3 m"));
  }
  {
    const test::ScopedLanguage slovak("sk");
    EXPECT_EQ(meters(2), QStringLiteral("2,0 m"));
    EXPECT_EQ(meters(1.5), QStringLiteral("1,5 m"));
  }
  {
    const test::ScopedLanguage russian("ru");
    EXPECT_EQ(meters(0.333), QStringLiteral("0,3 m"));
  }
  const l10n::AppLocalizations& l = englishTexts();
  EXPECT_EQ(angleText(l, -0.4), QStringLiteral("vertical"));
  EXPECT_EQ(angleText(l, 0.49), QStringLiteral("vertical"));
  EXPECT_EQ(angleText(l, -12.6), QStringLiteral("13° slab"));
  EXPECT_EQ(angleText(l, 30), QStringLiteral("30° overhang"));
}

}  // namespace
}  // namespace dorv::generator

namespace dorv::generator {
namespace {

// An area's label stays clear of its handles (the move handle at its middle, the size handle beside
// it or 48 px above or below, each 56 px across): above the area, or below it near the photo's top.
TEST(TemplateOverlayPainter, AnAreasLabelKeepsClearOfItsHandles) {
  for (const double cy : {0.6, 0.05}) {
    SCOPED_TRACE(cy);
    WallTemplate t = photoTemplate();
    t.startArea = Polygon{0.4, cy - 0.03, 0.6, cy - 0.03, 0.6, cy + 0.03, 0.4, cy + 0.03};
    const QImage image = render({.tpl = &t,
                                 .step = TemplateStep::zones,
                                 .mapping = plainMapping(),
                                 .catalogue = &englishTexts(),
                                 .zone = ZoneEdit::start});
    const QColor label = QColor::fromRgba(kTemplateStartLabel);
    int rows = 0, nearest = 100000;
    const int middle = int(cy * 1000);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 300; x < 700; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - label.red()) + std::abs(c.green() - label.green()) + std::abs(c.blue() - label.blue()) <
                12 &&
            c.alpha() > 200) {
          ++rows;
          nearest = std::min(nearest, std::abs(y - middle));
          break;
        }
      }
    EXPECT_GT(rows, 10) << "the label is drawn";
    EXPECT_GT(nearest, 48 + 28) << "no label pixel within the handles' reach of the middle";
  }
}

}  // namespace
}  // namespace dorv::generator

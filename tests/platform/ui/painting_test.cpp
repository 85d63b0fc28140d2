/*
 * Checks, by pixels, widths and counters, how the UI library blurs, draws shadows, shapes icon
 * names, lays out text and animates widgets. The blur and shadow tests paint into in-memory images
 * and compare alpha values; two of them also read blurredShadows() around each paint to see
 * whether a cached piece was reused, so the order of their paints matters. The animation test
 * moves time by hand through a ManualAnimationClock, so it does not wait on real time. UiSettings
 * is shared by the whole process, so the tests that change it hold a SettingsGuard.
 */
#include "platform/ui/animated.h"
#include "dorv/test_paths.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/blur.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_settings.h"
#include "tests/support/render.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace dorv::platform::ui;

namespace {

// Restores the global text settings a test changed.
struct SettingsGuard {
  // Sets the fixed values 1.0 and false, not the ones found at construction. As a destructor it
  // also runs when an ASSERT leaves the test early.
  ~SettingsGuard() {
    UiSettings::instance().setTextScaleFactor(1.0);
    UiSettings::instance().setReduceAnimations(false);
  }
};

// Qt substitutes another font for a family that is not installed, so the choice rests on the
// measured widths of two digits and not on the family name.
QFont proportionalFont() {
  // A font whose digits differ in width, if the machine has one; the default otherwise.
  for (const QString& family :
       {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif")}) {
    QFont f(family);
    f.setPixelSize(20);
    QFontMetricsF fm(f);
    if (fm.horizontalAdvance('1') != fm.horizontalAdvance('8')) return f;
  }
  // Digits of this fallback may already be equally wide; the width checks that use it then hold
  // even without tabular figures.
  QFont f;
  f.setPixelSize(20);
  return f;
}

}  // namespace

// A uniform colour survives a blur exactly only if the weights add up to one and every sample past
// the border repeats the inside. Exact equality therefore also catches a rounding loss of a single
// level.
TEST(BlurTest, UniformImageWithMirroredEdgesIsUnchanged) {
  QImage uniform(40, 30, QImage::Format_ARGB32_Premultiplied);
  uniform.fill(QColor(30, 120, 200, 255));
  const QImage blurred = gaussianBlur(uniform, 6.0, BlurEdges::Mirrored);
  EXPECT_EQ(blurred, uniform);
  // Transparent edges darken the border, the middle of a large image stays.
  const QImage faded = gaussianBlur(uniform, 4.0, BlurEdges::Transparent);
  // At the corner a little over half of the kernel lies inside in each direction, about 0.55 x
  // 0.55 of 255, so an alpha near 77 is expected and 200 leaves a wide margin.
  EXPECT_LT(qAlpha(faded.pixel(0, 0)), 200);
  // Row 15 has at least 14 rows on either side, 3.5 sigmas, so what the kernel loses past the
  // border is too small to show in 8 bits.
  EXPECT_EQ(faded.pixel(20, 15), uniform.pixel(20, 15));
  // Sigma 0 is the identity; a kernel wider than the image still mirrors correctly.
  EXPECT_EQ(gaussianBlur(uniform, 0), uniform);
  // A sample 100 px outside a 30-row image is still outside after one reflection, so mirroring has
  // to fold the index back repeatedly.
  EXPECT_EQ(gaussianBlur(uniform, 40.0, BlurEdges::Mirrored), uniform);
}

// The odd side of 21 gives the dot an exact centre pixel with 10 pixels, five sigmas, on every
// side, so next to nothing is lost at the border.
TEST(BlurTest, PointSpreadsSymmetricallyAndKeepsItsMass) {
  QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  dot.setPixel(10, 10, qRgba(255, 255, 255, 255));
  const QImage b = gaussianBlur(dot, 2.0);
  EXPECT_EQ(b.pixel(8, 10), b.pixel(12, 10));
  // Three pixels up against three pixels left: the vertical and the horizontal spread have to
  // agree, not only the two sides of one row.
  EXPECT_EQ(b.pixel(10, 7), b.pixel(7, 10));
  EXPECT_GT(qAlpha(b.pixel(10, 10)), qAlpha(b.pixel(11, 10)));
  int sum = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) sum += qAlpha(b.pixel(x, y));
  // The peak is only about 1/(2 pi 4) of 255, near 10 levels, so rounding weighs heavily on each
  // pixel; the tolerance is about a tenth of the mass.
  EXPECT_NEAR(sum, 255, 26);  // the faint tail rounds to 0 in 8 bits
}

TEST(BlurTest, AlphaMaskStaysAMask) {
  QImage mask(30, 30, QImage::Format_Alpha8);
  mask.fill(0);
  // The square fills 10 to 19 in both directions, so its centre lies between pixels 14 and 15, and
  // those two must come out equal.
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) mask.scanLine(y)[x] = 255;
  const QImage blurred = gaussianBlur(mask, 3.0);
  // The checks below index bytes as pixels. In a 32-bit format byte 8 of a line would belong to
  // pixel 2, so a wrong format has to end the test here.
  ASSERT_EQ(blurred.format(), QImage::Format_Alpha8);
  EXPECT_GT(blurred.constScanLine(15)[8], 0) << "spreads out of the square";
  EXPECT_LT(blurred.constScanLine(15)[10], 255) << "softens its edge";
  EXPECT_EQ(blurred.constScanLine(15)[15], blurred.constScanLine(15)[14]) << "symmetric";
}

TEST(BlurTest, ShadowsOfRoundedRectsAndPaths) {
  QImage canvas(260, 140, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(QColor(0xEB, 0xF1, 0xFB));
  QPainter p(&canvas);
  const QRectF card(20, 20, 100, 80);
  // The shadow goes down first and the white shape over it. The samples further down are therefore
  // taken outside the shapes: the card ends at y 100 and the ellipse at y 90.
  paintShadow(p, card, 20, Shadow{QColor(0x17, 0x69, 0xCC, 23), {0, 3}, 10, 0});
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(card, 20, 20);
  QPainterPath star;
  star.addEllipse(QRectF(160, 30, 60, 60));
  paintShadow(p, star, Shadow{QColor(0x17, 0x69, 0xCC, 160), {}, 16, 4});
  p.fillPath(star, Qt::white);
  p.end();
  // Below the card (shifted by the offset) the shadow tints; far away it does not.
  EXPECT_NE(canvas.pixel(70, 103), QColor(0xEB, 0xF1, 0xFB).rgba());
  EXPECT_EQ(canvas.pixel(70, 135), QColor(0xEB, 0xF1, 0xFB).rgba());
  EXPECT_NE(canvas.pixel(190, 95), QColor(0xEB, 0xF1, 0xFB).rgba()) << "the glow reaches past the path";
  // No check depends on this file; a failed write leaves the result of the test as it is.
  canvas.save(QStringLiteral(DORV_TEST_OUTPUT_DIR) + "/ui_shadows.png");
}

// The rounded rectangle's shadow cut in nine matches the shadow of the same shape blurred whole,
// for every size, and its corner is blurred once for all of them.
TEST(BlurTest, CardShadowsAreANinePatchBlurredOnce) {
  const Shadow shadows[] = {{QColor(0x17, 0x69, 0xCC, 23), {0, 3}, 10, 0}, {QColor(0, 0, 0, 90), {1, 2}, 6, 2.5}};
  // The width 333.5 puts the right edge on half a device pixel at scale 1.0 and on a whole one at
  // 2.0, so both roundings are covered.
  const QSizeF sizes[] = {{120, 100}, {320, 96}, {333.5, 141}, {96, 400}};
  for (const qreal dpr : {1.0, 2.0}) {
    for (const Shadow& shadow : shadows) {
      // Read afresh for each pair of scale and shadow, so a corner may be shared between sizes but
      // is expected to be blurred anew for another scale or shadow. An equal corner cached
      // beforehand would make the count too low.
      const int before = blurredShadows();
      for (const QSizeF& size : sizes) {
        const auto canvas = [&] {
          QImage image((QSizeF(size.width() + 80, size.height() + 80) * dpr).toSize(),
                       QImage::Format_ARGB32_Premultiplied);
          image.setDevicePixelRatio(dpr);
          // On a transparent ground a pixel's alpha is the shadow's own, which is what the
          // comparison reads. The 40 units around the card leave room for the blur.
          image.fill(Qt::transparent);
          return image;
        };
        const QRectF card(QPointF(40, 40), size);
        QImage nine = canvas(), whole = canvas();
        {
          QPainter p(&nine);
          paintShadow(p, card, 20, shadow);
        }
        {
          // The path overload blurs the entire outline and serves as the reference for the
          // nine-patch.
          QPainter p(&whole);
          QPainterPath path;
          path.addRoundedRect(card, 20, 20);
          paintShadow(p, path, shadow);
        }
        int worst = 0;
        QPoint worstAt;
        for (int y = 0; y < nine.height(); ++y)
          for (int x = 0; x < nine.width(); ++x) {
            const int d = std::abs(qAlpha(nine.pixel(x, y)) - qAlpha(whole.pixel(x, y)));
            if (d > worst) {
              worst = d;
              worstAt = QPoint(x, y);
            }
          }
        // Within a few levels of alpha: both are placed on device pixels, a fractional edge rounded.
        EXPECT_LE(worst, 6) << size.width() << "x" << size.height() << " at " << dpr << " worst at " << worstAt.x()
                            << "," << worstAt.y() << " " << qAlpha(nine.pixel(worstAt)) << " vs "
                            << qAlpha(whole.pixel(worstAt));
        // Two blank images would also match, so one point 3 units below the card's middle must be
        // tinted. For 120x100 at scale 2.0 that is pixel (200, 286).
        EXPECT_GT(qAlpha(nine.pixel(int((40 + size.width() / 2) * dpr), int((40 + size.height() + 3) * dpr))), 0)
            << "the shadow shows below the card";
      }
      // One corner image for the four sizes; the whole blurs of the comparison are counted apart.
      EXPECT_EQ(blurredShadows() - before, 1 + int(std::size(sizes))) << dpr;
      const int again = blurredShadows();
      // Only the counter matters in this pass, so the image is not cleared and cards may run past
      // its edge.
      QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(dpr);
      QPainter p(&image);
      // The cards stand at (7, 9) instead of (40, 40): a cached corner has to serve any position.
      for (const QSizeF& size : sizes) paintShadow(p, QRectF(QPointF(7, 9), size), 20, shadow);
      EXPECT_EQ(blurredShadows(), again) << "painted again: nothing blurred";
    }
  }
}

// A card long in one direction only (a list row, a thin bar) is cut along that direction: its
// shadow matches the whole shape's blur, and one blur serves every length of it.
TEST(BlurTest, ThinCardShadowsAreBlurredOnceForEveryLength) {
  const Shadow shadow{QColor(0x17, 0x69, 0xCC, 23), {0, 3}, 10, 0};
  struct Case {
    QSizeF size;
    bool newPiece;  // the first of its thickness: its piece is blurred
  };
  // The order counts: 600x40 blurs the piece that 1180x40 then reuses, and 36x500 does the same
  // for 36x260. The same expectations hold at both scales, so each scale needs pieces of its own.
  const Case cases[] = {{{600, 40}, true}, {{1180, 40}, false}, {{36, 500}, true}, {{36, 260}, false}};
  for (const qreal dpr : {1.0, 2.0}) {
    for (const Case& c : cases) {
      QImage cut((QSizeF(c.size.width() + 80, c.size.height() + 80) * dpr).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
      cut.setDevicePixelRatio(dpr);
      cut.fill(Qt::transparent);
      // QImage shares its pixels until one copy is written to; painting on the first detaches it
      // and leaves this one blank.
      QImage whole = cut;
      const QRectF card(QPointF(40, 40), c.size);
      const int before = blurredShadows();
      {
        QPainter p(&cut);
        paintShadow(p, card, 12, shadow);
      }
      // Checked before the reference is painted, because blurring the whole path raises the same
      // counter.
      EXPECT_EQ(blurredShadows() - before, c.newPiece ? 1 : 0) << c.size.width() << "x" << c.size.height();
      {
        QPainter p(&whole);
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        paintShadow(p, path, shadow);
      }
      int worst = 0;
      for (int y = 0; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x)
          worst = std::max(worst, std::abs(qAlpha(cut.pixel(x, y)) - qAlpha(whole.pixel(x, y))));
      EXPECT_LE(worst, 6) << c.size.width() << "x" << c.size.height() << " at " << dpr;
    }
  }
}

// Every icon the program names in its sources (an icon view, button, badge or dialog given a name
// written out) is one of the icon font's ligatures: a name the font does not know shows nothing.
TEST(IconTest, EveryIconNameInTheSourcesIsALigatureOfTheIconFont) {
  const QString family = iconFontFamily();
  if (family.isEmpty()) GTEST_SKIP() << "no icon font on this machine";
  QFont font(family);
  font.setPixelSize(24);
  // Ligatures are applied when text is shaped, so the name is laid out and its glyphs counted. The
  // glyph runs exist only once a line has been created and the layout ended, and font fallback can
  // split a name into several runs, hence the sum.
  const auto glyphs = [&font](const QString& name) {
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype count = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) count += run.glyphIndexes().size();
    return count;
  };
  // These two controls give the count its meaning. If the font's ligatures were not applied, or
  // unknown names also came out as one glyph, the scan below would prove nothing.
  ASSERT_EQ(glyphs(QStringLiteral("edit")), 1) << "a ligature is one glyph";
  ASSERT_GT(glyphs(QStringLiteral("edit_outlined")), 1) << "a name the font does not know is spelled out";
  // Matches an identifier containing "icon" or "Icon", then an opening bracket, a brace or a
  // spaced equals sign, then directly the literal: setIcon(QStringLiteral("edit")) yields edit. A
  // name chosen by a conditional expression, or one with capitals, is not picked up.
  static const QRegularExpression named(
      QStringLiteral(R"re([A-Za-z_]*[Ii]con[A-Za-z_]*(?:\(|\s=\s|\{)QStringLiteral\("([a-z0-9_]+)"\))re"));
  // Keyed by name, so a name used in several files is reported once, with the file scanned last.
  QMap<QString, QString> unknown;  // name -> a file naming it
  int names = 0;
  for (const char* folder : {"features", "core", "platform", "app"}) {
    QDirIterator files(QStringLiteral(DORV_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(file.readAll());
      for (auto it = named.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        ++names;
        if (glyphs(name) != 1) unknown.insert(name, file.fileName());
      }
    }
  }
  // A wrong folder or a pattern that no longer fits would find no names and thus no unknown ones;
  // this floor keeps such a run from passing. Repeated uses count each time.
  EXPECT_GT(names, 100);
  for (auto it = unknown.cbegin(); it != unknown.cend(); ++it)
    ADD_FAILURE() << it.key().toStdString() << " in " << it.value().toStdString();
}

TEST(TextTest, TabularFiguresGiveEqualWidthsForEqualDigitCounts) {
  const QFont font = proportionalFont();
  EXPECT_DOUBLE_EQ(tabularTextWidth("1111", font), tabularTextWidth("8888", font));
  EXPECT_DOUBLE_EQ(tabularTextWidth("10:01", font), tabularTextWidth("58:48", font));
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  drawTabularText(p, QRectF(0, 0, 200, 40), Qt::AlignRight | Qt::AlignVCenter, "12:34");
  p.end();
  // Stays -1 if nothing dark was drawn, which fails the check below. The default pen is black, and
  // the threshold of 128 skips faint antialiased pixels.
  int rightmostInk = -1;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 40; ++y)
      if (qGray(image.pixel(x, y)) < 128) rightmostInk = std::max(rightmostInk, x);
  EXPECT_GT(rightmostInk, 185) << "right-aligned";
}

TEST(TextTest, ElideAfterLinesAndScaleDownNeverUp) {
  QFont font;
  font.setPixelSize(14);
  const QString text = QString("Route setting session on the new overhang wall this weekend ").repeated(4);
  const QString two = elideLines(text, font, 200, 2);
  EXPECT_EQ(two.count('\n'), 1);
  EXPECT_TRUE(two.endsWith(QChar(0x2026)));
  EXPECT_EQ(elideLines("Short", font, 200, 2), "Short");
  // A word longer than the box is cut with an ellipsis, with a line limit or without one.
  const QString word = "Hall " + QString(10000, QChar('w')) + " end";
  for (const int maxLines : {0, 1, 3}) {
    const QStringList lines = elideLines(word, font, 200, maxLines).split('\n');
    EXPECT_TRUE(lines.value(maxLines == 1 ? 0 : 1).endsWith(QChar(0x2026))) << maxLines;
    for (const QString& line : lines) EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), 200) << maxLines;
  }
  struct Case {
    const char* text;
    int boxWidth;
    bool smaller;
  };
  for (const Case c : {Case{"Grade 7A+", 400, false}, Case{"A very long title that cannot fit", 80, true}}) {
    const QFont fitted = fitFontToBox(c.text, font, QSizeF(c.boxWidth, 40));
    EXPECT_EQ(fitted.pixelSize() < 14, c.smaller) << c.text;
    // The extra pixel allows for fractional advances, since the font size is a whole number of
    // pixels.
    EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(c.text), c.boxWidth + 1) << c.text;
  }
}

TEST(TextTest, TextViewFollowsTextScaleFactor) {
  SettingsGuard guard;
  TextView view("Climbing walls");
  view.setPixelSize(16);
  view.setMaxLines(1);
  const int before = view.heightForWidth(300);
  UiSettings::instance().setTextScaleFactor(1.5);
  EXPECT_EQ(view.effectiveFont().pixelSize(), 24);
  EXPECT_GT(view.heightForWidth(300), before);
  // Built while the factor of 1.5 is in force, so its nominal 40 px count as 60 before shrinking
  // to the 100 px box.
  TextView fit("1234567890");
  fit.setPixelSize(40);
  fit.setScaleDown(true);
  fit.setTabularFigures(true);
  fit.resize(100, 60);
  EXPECT_LT(fit.effectiveFont().pixelSize(), 40 * 1.5);
  // Measured with tabular widths because the view is set to them; the plain advance of the string
  // could differ.
  EXPECT_LE(tabularTextWidth("1234567890", fit.effectiveFont()), 101);
}

TEST(AnimatedTest, OpacitySizeCrossFadeAndSheenRunOnTheDriver) {
  // Guard and clock are declared first and so destroyed last, after the animated objects on the
  // stack.
  SettingsGuard guard;
  ManualAnimationClock clock;
  auto* label = new QLabel("Fade");
  AnimatedOpacity fade(label, 0.0);
  EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents)) << "invisible content takes no clicks";
  fade.setOpacity(1.0, 200);
  clock.advance(100);
  EXPECT_GT(fade.opacity(), 0.0);
  EXPECT_LT(fade.opacity(), 1.0);
  // 100 and 120 ms make 220, past the duration of 200, so the value must have landed exactly on
  // its target.
  clock.advance(120);
  EXPECT_DOUBLE_EQ(fade.opacity(), 1.0);
  EXPECT_FALSE(label->testAttribute(Qt::WA_TransparentForMouseEvents));

  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  auto* line = new QLabel("One line");
  box->addWidget(line);
  AnimatedSize sized(content, 200);
  sized.show();
  const int h0 = sized.sizeHint().height();
  line->setText("One line\nTwo lines\nThree lines");
  // A changed label text reaches the layout through a posted event. Without delivering it, the
  // size animation would not have begun when the clock moves.
  QCoreApplication::sendPostedEvents();
  clock.advance(100);
  const int mid = sized.sizeHint().height();
  clock.advance(120);
  const int h1 = sized.sizeHint().height();
  EXPECT_GT(mid, h0);
  EXPECT_LT(mid, h1);

  CrossFadeSwitcher switcher;
  switcher.resize(100, 40);
  switcher.show();
  switcher.setCurrent(new QLabel("A"));
  // Completes the first switch, so that the fade to B starts from a settled A.
  clock.advance(300);
  auto* b = new QLabel("B");
  switcher.setCurrent(b);
  EXPECT_TRUE(switcher.isFading());
  EXPECT_EQ(switcher.current(), b);
  clock.advance(300);
  EXPECT_FALSE(switcher.isFading());

  QWidget placeholder;
  placeholder.resize(200, 60);
  auto* sheen = new Sheen(&placeholder);
  placeholder.show();
  EXPECT_TRUE(sheen->isRunning());
  clock.advance(700);
  EXPECT_GT(sheen->phase(), 0.3);
  clock.advance(1000);
  EXPECT_TRUE(sheen->isRunning()) << "loops";
  // The setting takes effect on a sheen that is already running: it stops at once and rests at
  // phase 0.5, without another step of the clock.
  UiSettings::instance().setReduceAnimations(true);
  EXPECT_FALSE(sheen->isRunning());
  EXPECT_DOUBLE_EQ(sheen->phase(), 0.5);
}

// The shared QR view: every shape and colour it offers is read back by the project's decoder at
// the sizes the screens show it, and the finder patterns sit where the format puts them.
#include "core/widgets/qr_view.h"

#include "platform/device/qr_code.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace dorv::core {
namespace {

using platform::device::decodeQr;
using platform::device::encodeQr;

// Each case takes its text through encodeQr, renderQrImage and decodeQr. The result must equal a
// list of exactly one text, so a second, false reading fails as surely as a missing one.
TEST(QrViewTest, EveryShapeAndColourDecodesBackToItsText) {
  const QColor accent(0x17, 0x69, 0xCC);
  const QColor night(0x0B, 0x12, 0x20);
  struct Case {
    const char* name;
    QString text;
    QrStyle style;
    int pixels;
  };
  const QString link = QStringLiteral("https://dorv.sk/r/k3x9q2mw7a");
  // This comes to 88 characters against the 28 of the link. A longer text needs more modules, and
  // the case draws them in 180 pixels instead of 220, so each module is smaller.
  const QString longText =
      QStringLiteral("https://dorv.sk/friend/%1.%2").arg(QString(40, QLatin1Char('u')), QString(24, QLatin1Char('c')));
  const Case cases[] = {
      {"square on white", link, {QrShape::square, QrShape::square, Qt::black, Qt::white}, 220},
      {"round accent on white", link, {QrShape::round, QrShape::round, accent, Qt::white}, 220},
      {"round night on white, rounded tile", link, {QrShape::round, QrShape::round, night, Qt::white, 2, 16}, 220},
      {"round eyes, square modules", link, {QrShape::round, QrShape::square, accent, Qt::white}, 220},
      {"round at twice the density", link, {QrShape::round, QrShape::round, accent, Qt::white}, 440},
      {"a longer text, round, small", longText, {QrShape::round, QrShape::round, accent, Qt::white}, 180},
      {"text with letters beyond ASCII",
       QStringLiteral("Žltá cesta · 6A+"),
       {QrShape::round, QrShape::round, night, Qt::white},
       220},
  };
  for (const Case& c : cases) {
    const QImage image = renderQrImage(encodeQr(c.text), c.pixels, c.style);
    // The size asked for is that of the whole image, whatever number of modules the text needs.
    EXPECT_EQ(image.size(), QSize(c.pixels, c.pixels)) << c.name;
    EXPECT_EQ(decodeQr(image), QStringList{c.text}) << c.name;
  }
}

TEST(QrViewTest, TheViewShowsItsTextAtItsSizeAndAnEmptyTileWithoutOne) {
  const QString link = QStringLiteral("https://dorv.sk/r/abc123");
  QrView view(link, {QrShape::round, QrShape::round, QColor(0x17, 0x69, 0xCC), Qt::white});
  view.setCodeSize(220);
  EXPECT_EQ(view.size(), QSize(220, 220));
  // grab() paints the widget into a pixmap even though it was never shown, so no window is needed
  // here.
  EXPECT_EQ(decodeQr(view.grab().toImage()), QStringList{link}) << "what the widget paints is readable";
  EXPECT_EQ(decodeQr(view.render(2)), QStringList{link});

  // The view held a link until now, so its matrix has to be dropped and not merely left unpainted.
  view.setData(QString());
  EXPECT_FALSE(view.matrix().has_value());
  EXPECT_TRUE(decodeQr(view.render()).isEmpty());
  // Lower-case letters need byte mode, where the largest QR version holds 2953 bytes at most; 5000
  // is beyond every version and correction level.
  view.setData(QString(5000, QLatin1Char('x')));
  EXPECT_FALSE(view.matrix().has_value()) << "a text no version holds shows no code";
}

TEST(QrViewTest, FinderModulesAreTheThreeCornerSquares) {
  struct Case {
    int x, y;
    bool finder;
  };
  // Version 2 has 17 + 4 * 2 = 25 modules a side. A finder is 7 modules wide, so the squares cover
  // 0 to 6 and 18 to 24.
  const int size = 25;
  // The points lie on both sides of those edges: 6 is the last module inside and 7 the first
  // outside, 17 is just outside and 18 inside. The bottom right corner, from 18,18 to 24,24, has
  // no finder.
  const Case cases[] = {{0, 0, true},   {6, 6, true},    {7, 0, false},   {18, 0, true},
                        {24, 6, true},  {17, 3, false},  {0, 18, true},   {6, 24, true},
                        {0, 17, false}, {18, 18, false}, {24, 24, false}, {12, 12, false}};
  for (const Case& c : cases) EXPECT_EQ(isFinderModule(size, c.x, c.y), c.finder) << c.x << "," << c.y;
}

}  // namespace
}  // namespace dorv::core

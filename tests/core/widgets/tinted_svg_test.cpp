// A one-colour SVG drawing painted in another colour, through the SVG module.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "core/widgets/tinted_svg.h"
#include "platform/modules/svg_drawing.h"

namespace dorv::core {
namespace {

// The drawing (a black square on the left half) takes the given colour and keeps its shape; an
// unreadable drawing paints nothing.
TEST(TintedSvg, TheDrawingTakesTheColourAndAnUnreadableOneDrawsNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("half.svg"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">)"
               R"(<rect x="0" y="0" width="10" height="20" fill="#000000"/></svg>)");
  }
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    paintTintedSvg(painter, path, QRectF(0, 0, 40, 40), QColor(Qt::red));
  }
  EXPECT_EQ(platform::modules::svgModuleError(), QString());
  EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::red)) << "the drawn half, in the colour";
  EXPECT_EQ(image.pixelColor(30, 20), QColor(Qt::white)) << "the empty half";

  QImage untouched(40, 40, QImage::Format_ARGB32_Premultiplied);
  untouched.fill(Qt::white);
  QImage unreadable = untouched;
  {
    QPainter painter(&unreadable);
    paintTintedSvg(painter, dir.filePath(QStringLiteral("missing.svg")), QRectF(0, 0, 40, 40), QColor(Qt::red));
  }
  EXPECT_EQ(unreadable, untouched);
}

}  // namespace
}  // namespace dorv::core

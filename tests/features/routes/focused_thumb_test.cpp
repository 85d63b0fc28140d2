/*
 * Checks a thumbnail that zooms onto a photo's holds, with the test standing in for the image
 * loader and giving each answer by hand. A thumbnail starts unzoomed and, if it has usable holds,
 * also asks for the photo's shape. The answer goes into a width-to-height map shared by all
 * thumbnails, which lets a later one zoom at once. The zoom then sets how wide the photo is
 * decoded. The tests read this off the load counts, so a count has to be taken before the step it
 * measures.
 */
#include "features/routes/presentation/widgets/focused_thumb.h"

#include "tests/features/routes/route_photo_fixture.h"
#include "tests/support/render.h"

#include <cmath>
#include <limits>

namespace dorv::routes {
namespace {

using test::RoutePhotoTest;

RoutePoint holdAt(double x, double y, int photo = 0) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.photoIndex = photo;
  p.type = HoldType::top;
  return p;
}

class FocusedThumbTest : public RoutePhotoTest {
 protected:
  // The map of shapes is static and outlives a thumbnail, so it is emptied on both sides of a
  // test; a leftover entry would skip the resolution that the load counts expect.
  FocusedThumbTest() { FocusedThumb::aspects().clear(); }
  ~FocusedThumbTest() override { FocusedThumb::aspects().clear(); }
  FocusedThumb* thumb(const QString& url, QList<RoutePoint> points, double size = 56, int cacheWidth = 360) {
    auto* t = new FocusedThumb(url, std::move(points), size, cacheWidth, [] {
      auto* w = new QWidget;
      w->setObjectName(QStringLiteral("thumbPlaceholder"));
      return w;
    });
    // The scope takes the thumbnail's own size, so the photo rectangle is measured against the 56
    // px square.
    scope_->setChild(t);
    scope_->resize(t->size());
    scope_->show();
    settle();
    return t;
  }
};

TEST_F(FocusedThumbTest, ZoomsOntoTheHoldsOnceTheShapeIsKnown) {
  const QString url = QStringLiteral("https://files/a.jpg");
  FocusedThumb* t = thumb(url, {holdAt(0.1, 0.2), holdAt(0.3, 0.35)});
  // Unzoomed at first: the photo at the thumbnail's width, and one resolution at the same width.
  EXPECT_FALSE(t->isZoomed());
  EXPECT_EQ(t->decodeWidth(), 360);
  EXPECT_EQ(loader_.loadsOf(url, 360), 2) << "the photo and its size, at the thumbnail's width";
  EXPECT_TRUE(t->showsMarks()) << "marks over the whole square meanwhile";
  loader_.answer(url, QSize(400, 300));
  settle();
  ASSERT_TRUE(t->isZoomed());
  EXPECT_DOUBLE_EQ(FocusedThumb::aspects().value(url), 4.0 / 3);
  // The worked example: the photo drawn 186.67 x 140 at (-9.33, -10.5).
  EXPECT_NEAR(t->photoRect().width(), 186.667, 1e-3);
  EXPECT_NEAR(t->photoRect().height(), 140, 1e-9);
  // The square shows 56 / 186.67 = 0.3 of the width and 56 / 140 = 0.4 of the height, centred
  // between the holds at (0.2, 0.275). It therefore starts at (0.05, 0.075), and 0.05 * 186.67 =
  // 9.33 and 0.075 * 140 = 10.5 are the offsets.
  EXPECT_NEAR(t->photoRect().left(), -9.333, 1e-3);
  EXPECT_NEAR(t->photoRect().top(), -10.5, 1e-9);
  // Fitted width 0.3: decoded at 360 / 0.3, capped at 1100.
  EXPECT_EQ(t->decodeWidth(), 1100);
  EXPECT_EQ(loader_.loadsOf(url, 1100), 1);
  if (qEnvironmentVariableIsSet("DORV_ROUTE_PICTURES")) {
    loader_.answer(url, QSize(1100, 825), QColor(150, 120, 90));
    settle();
    ::dorv::test::renderToPng(t, "focused_thumb_56", 0, 0);
  }

  // A second thumbnail of the photo is zoomed on its first frame, without resolving again.
  const int loads = int(loader_.pending.size());
  FocusedThumb* again = thumb(url, {holdAt(0.1, 0.2), holdAt(0.3, 0.35)});
  EXPECT_TRUE(again->isZoomed());
  EXPECT_EQ(int(loader_.pending.size()), loads + 1) << "only the zoomed photo is loaded";
}

TEST_F(FocusedThumbTest, DecodeWidthFollowsTheFittedWidth) {
  // Holds spread 0.5 wide on a square photo: fitted width 0.5, 360 / 0.5 = 720.
  const QString url = QStringLiteral("https://files/square.jpg");
  FocusedThumb::aspects().insert(url, 1.0);
  // The holds are 0.5 / 1.4 = 0.357 apart; the fit's margin of 1.4 brings that back to 0.5, and
  // 720 stays under the cap of 1100.
  FocusedThumb* t = thumb(url, {holdAt(0.25, 0.5), holdAt(0.25 + 0.5 / 1.4, 0.5)});
  EXPECT_TRUE(t->isZoomed());
  EXPECT_EQ(t->decodeWidth(), 720);
  EXPECT_EQ(loader_.loadsOf(url, 720), 1);
  EXPECT_EQ(loader_.loadsOf(url, 360), 0) << "a known shape needs no resolution";
}

TEST_F(FocusedThumbTest, NoResolutionWithoutHoldsOnTheFirstPhoto) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    QList<RoutePoint> points;
  };
  const Case cases[] = {
      {"no holds", {}},
      {"holds only on photo 1", {holdAt(0.5, 0.5, 1)}},
      {"only a NaN point", {holdAt(nan, 0.5)}},
  };
  for (const Case& c : cases) {
    // Each case gets its own address, such as no_holds.jpg, so that its loads are counted apart
    // from the others.
    const QString url = QStringLiteral("https://files/%1.jpg").arg(QString::fromLatin1(c.name).replace(' ', '_'));
    FocusedThumb* t = thumb(url, c.points);
    EXPECT_EQ(loader_.loadsOf(url), 1) << c.name << ": the photo only";
    EXPECT_FALSE(t->isZoomed()) << c.name;
    EXPECT_FALSE(t->showsMarks()) << c.name;
  }
}

TEST_F(FocusedThumbTest, AFailedResolutionLeavesItUnzoomedAndTheNextThumbTriesAgain) {
  const QString url = QStringLiteral("https://files/broken.jpg");
  FocusedThumb* t = thumb(url, {holdAt(0.5, 0.5)});
  loader_.fail(url);
  settle();
  EXPECT_FALSE(t->isZoomed());
  EXPECT_TRUE(t->showsMarks());
  EXPECT_TRUE(t->findChild<QWidget*>(QStringLiteral("thumbPlaceholder"))->isVisible()) << "the placeholder";
  EXPECT_FALSE(FocusedThumb::aspects().contains(url));
  const int before = loader_.loadsOf(url, 360);
  thumb(url, {holdAt(0.5, 0.5)});
  // Two more loads show that a failure is not remembered: with a stored shape there would be no
  // resolution.
  EXPECT_EQ(loader_.loadsOf(url, 360), before + 2) << "the new thumbnail loads its photo and resolves again";
}

TEST_F(FocusedThumbTest, ANewAddressResolvesAgainAndIgnoresTheOldAnswer) {
  const QString a = QStringLiteral("https://files/old.jpg"), b = QStringLiteral("https://files/new.jpg");
  FocusedThumb* t = thumb(a, {holdAt(0.5, 0.5)});
  t->setImageUrl(b);
  settle();
  // The old address is answered only after the switch, and its shape must not reach the shared map
  // either.
  loader_.answer(a, QSize(400, 300));
  settle();
  EXPECT_FALSE(t->isZoomed()) << "the old photo's shape does not zoom the new one";
  EXPECT_FALSE(FocusedThumb::aspects().contains(a));
  loader_.answer(b, QSize(300, 400));
  settle();
  EXPECT_TRUE(t->isZoomed());
  EXPECT_DOUBLE_EQ(FocusedThumb::aspects().value(b), 0.75);
}

}  // namespace
}  // namespace dorv::routes

/*
 * Follows image views from a url to a loaded photo, a placeholder or an error view, with a loader
 * that answers when the test says so. UseLoader puts that loader into a provider scope; views find
 * it there, and their requests line up in `pending`, where the test completes them by index. A
 * view that is built outside a scope, or that decodes at its box width, asks on a later event loop
 * turn, so those tests run processEvents before they look. Other views ask during construction.
 */
#include "core/widgets/network_images.h"
#include "core/widgets/user_lookup.h"
#include "platform/async/completer.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace dorv::core;
namespace async = dorv::platform::async;
namespace state = dorv::platform::state;

namespace {

// Loads wait until the test answers them.
class FakeImageLoader final : public ImageLoader {
 public:
  struct Pending {
    QUrl url;
    int width;
    async::Completer<QImage> answer;
  };
  // Requests are appended and never removed, so an index is the request's place in the order of
  // the whole test, retries and wider loads included. The caller waits on the future until fail or
  // succeed is called with that index.
  async::Task<QImage> load(const QUrl& url, int width) override {
    pending.append({url, width, {}});
    return pending.last().answer.future();
  }
  void evict(const QUrl& url) override { evicted.append(url); }
  // The waiting view resumes inside this call, so a retry is already in `pending` when it returns.
  void fail(int i) { pending[i].answer.completeError(std::make_exception_ptr(std::runtime_error("broken"))); }
  void succeed(int i, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    pending[i].answer.complete(image);
  }
  QList<Pending> pending;
  QList<QUrl> evicted;
};

// A scope whose views load through the fake; views built on `scope` find it at once.
struct UseLoader {
  // Members are built in the order they are declared: `loader` and `scope` both read `shared`, so
  // it has to come first. The cast gives the provider the interface type it is declared with,
  // while the test keeps the fake's own type.
  std::shared_ptr<FakeImageLoader> shared = std::make_shared<FakeImageLoader>();
  FakeImageLoader& loader = *shared;
  state::ProviderScope scope{std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
      imageLoaderProvider.overrideWithValue(std::static_pointer_cast<ImageLoader>(shared))})};
};

TEST(DorvNetworkImageTest, BlankUrlLoadsNothing) {
  UseLoader use;
  DorvNetworkImage image(QStringLiteral("   "), &use.scope);
  EXPECT_TRUE(use.loader.pending.isEmpty());
  // A url of nothing but spaces goes straight to failed, with no load to wait for.
  EXPECT_EQ(image.state(), DorvNetworkImage::State::failed);
  EXPECT_TRUE(image.showsPlaceholder());
}

// Built before its layout puts it under a scope: it loads on the next turn, through that scope's loader.
TEST(DorvNetworkImageTest, AViewBuiltOutsideAScopeLoadsThroughTheScopeItJoins) {
  UseLoader use;
  auto* image = new DorvNetworkImage(QStringLiteral("https://files/a.jpg"));
  auto* box = new DorvCachedImage(QStringLiteral("https://files/b.jpg"));
  auto* shaped = new AdaptiveAspectRatioImage(cachedImageProvider(QStringLiteral("https://files/c.jpg")));
  // Joining the scope does not load at once; the requests come on the next turn, in the order the
  // views were built, which is what the indexes below rely on. The scope owns the views from here.
  for (QWidget* view : {static_cast<QWidget*>(image), static_cast<QWidget*>(box), static_cast<QWidget*>(shaped)})
    view->setParent(&use.scope);
  EXPECT_TRUE(use.loader.pending.isEmpty());
  QCoreApplication::processEvents();
  ASSERT_EQ(use.loader.pending.size(), 3);
  EXPECT_EQ(use.loader.pending[0].url, QUrl(QStringLiteral("https://files/a.jpg")));
  use.loader.succeed(0, QSize(40, 20));
  use.loader.succeed(1, QSize(40, 20));
  use.loader.succeed(2, QSize(40, 20));
  EXPECT_EQ(image->state(), DorvNetworkImage::State::loaded);
  EXPECT_TRUE(box->isLoaded());
  EXPECT_DOUBLE_EQ(shaped->ratio().value_or(0), 2.0);
  // Gone before its turn came: nothing is loaded for it.
  delete new DorvCachedImage(QStringLiteral("https://files/d.jpg"));
  QCoreApplication::processEvents();
  EXPECT_EQ(use.loader.pending.size(), 3);
}

// Start-up holds the photos until the first frame: views built meanwhile show their placeholders
// and load nothing; on the release each view still there loads once.
TEST(DorvNetworkImageTest, HeldLoadsStartOnTheReleaseOnly) {
  UseLoader use;
  // The hold is not tied to a view or a scope, so it has to be released before the test ends, or
  // views in later tests would wait as well.
  holdViewImageLoads();
  auto* image = new DorvNetworkImage(QStringLiteral("https://files/a.jpg"), &use.scope);
  auto* outside = new DorvNetworkImage(QStringLiteral("https://files/b.jpg"));
  outside->setParent(&use.scope);
  delete new DorvNetworkImage(QStringLiteral("https://files/gone.jpg"), &use.scope);
  QCoreApplication::processEvents();
  EXPECT_TRUE(use.loader.pending.isEmpty());
  // The deleted view is still counted here. It drops out on the release, which is why three held
  // entries lead to two loads.
  EXPECT_EQ(heldViewImageLoads(), 3);
  EXPECT_TRUE(image->showsPlaceholder());
  releaseViewImageLoads();
  QCoreApplication::processEvents();
  EXPECT_EQ(heldViewImageLoads(), 0);
  ASSERT_EQ(use.loader.pending.size(), 2);
  EXPECT_EQ(use.loader.pending[0].url, QUrl(QStringLiteral("https://files/a.jpg")));
  EXPECT_EQ(use.loader.pending[1].url, QUrl(QStringLiteral("https://files/b.jpg")));
  use.loader.succeed(0, QSize(40, 20));
  use.loader.succeed(1, QSize(40, 20));
  EXPECT_EQ(image->state(), DorvNetworkImage::State::loaded);
  // Nothing holds them now: a new view loads at once.
  DorvNetworkImage later(QStringLiteral("https://files/c.jpg"), &use.scope);
  EXPECT_EQ(use.loader.pending.size(), 3);
}

TEST(DorvNetworkImageTest, BrokenFileIsFetchedAgainOnce) {
  UseLoader use;
  DorvNetworkImage image(QStringLiteral("https://files/a.jpg"), &use.scope);
  image.setErrorView(new QWidget);
  ASSERT_EQ(use.loader.pending.size(), 1);
  use.loader.fail(0);
  // The first failure evicts the url before asking again, so that the second request does not get
  // the same broken file from a cache. The placeholder stays up during the retry.
  EXPECT_EQ(use.loader.evicted, QList<QUrl>{QUrl(QStringLiteral("https://files/a.jpg"))});
  ASSERT_EQ(use.loader.pending.size(), 2);
  EXPECT_TRUE(image.showsPlaceholder());
  EXPECT_FALSE(image.showsErrorView());
  use.loader.fail(1);
  EXPECT_EQ(use.loader.pending.size(), 2);
  EXPECT_TRUE(image.showsErrorView());
  // A new url after the one retry fails straight to the error view.
  image.setUrl(QStringLiteral("https://files/b.jpg"));
  // Index 2 is the new url's first request. The one retry belongs to the view and not to the url,
  // so nothing more is evicted and the error view shows after this single failure.
  use.loader.fail(2);
  EXPECT_EQ(use.loader.evicted.size(), 1);
  EXPECT_TRUE(image.showsErrorView());
}

// Loaded on the turn after the box got its size, at the size it settled at in that turn.
TEST(DorvNetworkImageTest, AtTheBoxWidthItLoadsOnceLaidOutAndAgainOnlyWhenMuchWider) {
  UseLoader use;
  QWidget& parent = use.scope;
  auto* image = new DorvNetworkImage(QStringLiteral("https://files/cover.jpg"), kDecodeAtBoxWidth, &parent);
  QCoreApplication::processEvents();
  EXPECT_TRUE(use.loader.pending.isEmpty()) << "no width yet: nothing is decoded at a guess";
  EXPECT_EQ(image->state(), DorvNetworkImage::State::loading);
  parent.resize(600, 200);
  image->setGeometry(0, 0, 120, 140);  // a first layout pass
  // Both sizes are set within one turn and the load waits for the next, so the 120 of the first
  // pass is never asked for.
  image->setGeometry(0, 0, 300, 140);
  parent.show();
  QCoreApplication::processEvents();
  // Widths are asked for in device pixels, rounded up: a box of 300 at a ratio of 1.5 asks for
  // 450.
  const int device = int(std::ceil(300 * image->devicePixelRatioF()));
  ASSERT_EQ(use.loader.pending.size(), 1);
  EXPECT_EQ(use.loader.pending[0].width, device);
  use.loader.succeed(0, QSize(device, device / 2));
  EXPECT_EQ(image->state(), DorvNetworkImage::State::loaded);
  // A little wider: the decoded photo is kept; much wider: a wider one, the first shown meanwhile.
  image->resize(360, 140);
  QCoreApplication::processEvents();
  EXPECT_EQ(use.loader.pending.size(), 1);
  // 360 was 1.2 times the width first asked for and kept the photo; 500 is about 1.67 times and
  // brings a new load. The limit lies between the two.
  image->resize(500, 140);
  QCoreApplication::processEvents();
  ASSERT_EQ(use.loader.pending.size(), 2);
  EXPECT_EQ(use.loader.pending[1].width, int(std::ceil(500 * image->devicePixelRatioF())));
  EXPECT_EQ(image->state(), DorvNetworkImage::State::loaded);
  EXPECT_FALSE(image->showsPlaceholder());
  // A photo narrower than asked for is all there is: no further loads for it.
  use.loader.succeed(1, QSize(400, 200));
  // At a pixel ratio of 1 this is 1.475 times the 400 that came back, but 1.18 times the 500 asked
  // for.
  image->resize(590, 140);
  QCoreApplication::processEvents();
  EXPECT_EQ(use.loader.pending.size(), 2);
}

TEST(DorvCachedImageTest, AtTheBoxWidthItLoadsOnceSizedAndTellsTheWidth) {
  UseLoader use;
  QWidget& parent = use.scope;
  QList<int> told;
  auto* image = new DorvCachedImage(QStringLiteral("https://files/p.jpg"), {}, {}, kDecodeAtBoxWidth, &parent);
  image->setOnDecodeWidth([&](int width) { told.append(width); });
  QCoreApplication::processEvents();
  EXPECT_TRUE(use.loader.pending.isEmpty());
  EXPECT_FALSE(image->hasStarted());
  image->setGeometry(0, 0, 200, 100);
  parent.show();
  QCoreApplication::processEvents();
  const int device = int(std::ceil(200 * image->devicePixelRatioF()));
  ASSERT_EQ(use.loader.pending.size(), 1);
  EXPECT_EQ(use.loader.pending[0].width, device);
  // The callback gets the same device width as the loader, and it has been told once.
  EXPECT_EQ(told, QList<int>{device});
  use.loader.succeed(0, QSize(device, device));
  EXPECT_TRUE(image->isLoaded());
  // A wider load that fails keeps the photo shown.
  image->resize(400, 100);
  QCoreApplication::processEvents();
  ASSERT_EQ(use.loader.pending.size(), 2);
  // Index 1 is the wider load; its failure must not take away the photo from index 0.
  use.loader.fail(1);
  EXPECT_TRUE(image->isLoaded());
}

TEST(AdaptiveAspectRatioImageTest, RatioOfTheImageClamped) {
  struct Case {
    QSize size;
    double ratio;
    double shown;
  };
  // ratio() gives the image's own ratio, and the limits 0.4 and 3 apply to the height. For a width
  // of 600 the heights are 600 / 3 = 200, 600 / 0.4 = 1500 and 600 / 1.5 = 400.
  const Case cases[] = {{{4000, 1000}, 4.0, 3.0}, {{100, 1000}, 0.1, 0.4}, {{300, 200}, 1.5, 1.5}};
  for (const Case& c : cases) {
    // A new loader for each case keeps the request at index 0.
    UseLoader use;
    AdaptiveAspectRatioImage box(cachedImageProvider(QStringLiteral("https://files/p.jpg")), 12, &use.scope);
    EXPECT_FALSE(box.ratio());
    use.loader.succeed(0, c.size);
    ASSERT_TRUE(box.ratio());
    EXPECT_DOUBLE_EQ(*box.ratio(), c.ratio);
    EXPECT_EQ(box.heightForWidth(600), int(std::lround(600 / c.shown)));
  }
  UseLoader use;
  AdaptiveAspectRatioImage failing(cachedImageProvider(QStringLiteral("https://files/x.jpg")), 0, &use.scope);
  // One failure settles the ratio at 1, a square box, so the layout is not left without a height.
  use.loader.fail(0);
  EXPECT_DOUBLE_EQ(*failing.ratio(), 1.0);
}

TEST(ClickableUserAvatarTest, EmptyUidAndTierBadge) {
  UseLoader use;
  state::ProviderScope scope;
  auto directory = std::make_shared<UserDirectory>();
  AvatarUser user{QStringLiteral("u1"), QStringLiteral("Eva"), QString(), 0, QStringLiteral("heart"), {}};
  directory->put(user);
  // Both overrides sit in one container, so the avatars find the directory and the fake loader in
  // the same scope, and the last check can see whether a photo was asked for.
  state::ProviderScope withUsers(std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
      userDirectoryProvider.overrideWithValue(directory),
      imageLoaderProvider.overrideWithValue(std::static_pointer_cast<ImageLoader>(use.shared))}));
  auto* anonymous = new ClickableUserAvatar(QString());
  withUsers.setChild(anonymous);
  // Builds the avatar now instead of on a later turn. It comes after setChild because the
  // providers are looked up through the scope above.
  anonymous->widgetRef().refreshNow();
  EXPECT_TRUE(anonymous->showsPersonIcon());
  EXPECT_FALSE(anonymous->hasBadge());
  EXPECT_EQ(anonymous->focusPolicy(), Qt::NoFocus);

  auto* supporter = new ClickableUserAvatar(QStringLiteral("u1"));
  // The scope's child is now the second avatar; `anonymous` is not used from here on.
  withUsers.setChild(supporter);
  withUsers.show();
  supporter->widgetRef().refreshNow();
  EXPECT_TRUE(supporter->showsPersonIcon());
  EXPECT_TRUE(supporter->hasBadge());
  EXPECT_NEAR(supporter->badgeSize(), 15.84, 1e-9);
  EXPECT_TRUE(use.loader.pending.isEmpty());
}

}  // namespace

#include "core/widgets/network_images.h"
#include "core/widgets/user_lookup.h"
#include "platform/async/completer.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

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
  async::Task<QImage> load(const QUrl& url, int width) override {
    pending.append({url, width, {}});
    return pending.last().answer.future();
  }
  void evict(const QUrl& url) override { evicted.append(url); }
  void fail(int i) { pending[i].answer.completeError(std::make_exception_ptr(std::runtime_error("broken"))); }
  void succeed(int i, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    pending[i].answer.complete(image);
  }
  QList<Pending> pending;
  QList<QUrl> evicted;
};

struct UseLoader {
  FakeImageLoader loader;
  UseLoader() { ImageLoader::setCurrent(&loader); }
  ~UseLoader() { ImageLoader::setCurrent(nullptr); }
};

TEST(DorvNetworkImageTest, BlankUrlLoadsNothing) {
  UseLoader use;
  DorvNetworkImage image(QStringLiteral("   "));
  EXPECT_TRUE(use.loader.pending.isEmpty());
  EXPECT_EQ(image.state(), DorvNetworkImage::State::failed);
  EXPECT_TRUE(image.showsPlaceholder());
}

TEST(DorvNetworkImageTest, BrokenFileIsFetchedAgainOnce) {
  UseLoader use;
  DorvNetworkImage image(QStringLiteral("https://files/a.jpg"));
  image.setErrorView(new QWidget);
  ASSERT_EQ(use.loader.pending.size(), 1);
  use.loader.fail(0);
  EXPECT_EQ(use.loader.evicted, QList<QUrl>{QUrl(QStringLiteral("https://files/a.jpg"))});
  ASSERT_EQ(use.loader.pending.size(), 2);
  EXPECT_TRUE(image.showsPlaceholder());
  EXPECT_FALSE(image.showsErrorView());
  use.loader.fail(1);
  EXPECT_EQ(use.loader.pending.size(), 2);
  EXPECT_TRUE(image.showsErrorView());
  // A new url after the one retry fails straight to the error view.
  image.setUrl(QStringLiteral("https://files/b.jpg"));
  use.loader.fail(2);
  EXPECT_EQ(use.loader.evicted.size(), 1);
  EXPECT_TRUE(image.showsErrorView());
}

TEST(AdaptiveAspectRatioImageTest, RatioOfTheImageClamped) {
  struct Case {
    QSize size;
    double ratio;
    double shown;
  };
  const Case cases[] = {{{4000, 1000}, 4.0, 3.0}, {{100, 1000}, 0.1, 0.4}, {{300, 200}, 1.5, 1.5}};
  for (const Case& c : cases) {
    UseLoader use;
    AdaptiveAspectRatioImage box(cachedImageProvider(QStringLiteral("https://files/p.jpg")), 12);
    EXPECT_FALSE(box.ratio());
    use.loader.succeed(0, c.size);
    ASSERT_TRUE(box.ratio());
    EXPECT_DOUBLE_EQ(*box.ratio(), c.ratio);
    EXPECT_EQ(box.heightForWidth(600), int(std::lround(600 / c.shown)));
  }
  UseLoader use;
  AdaptiveAspectRatioImage failing(cachedImageProvider(QStringLiteral("https://files/x.jpg")));
  use.loader.fail(0);
  EXPECT_DOUBLE_EQ(*failing.ratio(), 1.0);
}

TEST(ClickableUserAvatarTest, EmptyUidAndTierBadge) {
  UseLoader use;
  state::ProviderScope scope;
  auto directory = std::make_shared<UserDirectory>();
  AvatarUser user{QStringLiteral("u1"), QStringLiteral("Eva"), QString(), 0, QStringLiteral("heart"), {}};
  directory->put(user);
  state::ProviderScope withUsers(std::make_unique<state::ProviderContainer>(
      std::vector<state::Override>{userDirectoryProvider.overrideWithValue(directory)}));
  auto* anonymous = new ClickableUserAvatar(QString());
  withUsers.setChild(anonymous);
  anonymous->widgetRef().refreshNow();
  EXPECT_TRUE(anonymous->showsPersonIcon());
  EXPECT_FALSE(anonymous->hasBadge());
  EXPECT_EQ(anonymous->focusPolicy(), Qt::NoFocus);

  auto* supporter = new ClickableUserAvatar(QStringLiteral("u1"));
  withUsers.setChild(supporter);
  withUsers.show();
  supporter->widgetRef().refreshNow();
  EXPECT_TRUE(supporter->showsPersonIcon());
  EXPECT_TRUE(supporter->hasBadge());
  EXPECT_NEAR(supporter->badgeSize(), 15.84, 1e-9);
  EXPECT_TRUE(use.loader.pending.isEmpty());
}

}  // namespace

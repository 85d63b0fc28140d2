// What the route photo widget tests share: a provider scope whose image loader's loads the test
// answers, with an in-memory preferences store (the photo look lives there).
#pragma once

#include "core/photo_look/photo_enhance.h"
#include "core/photo_look/photo_look_notifier.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/widgets/network_images.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/support/image_loading.h"
#include "tests/support/settle.h"

#include <QImage>
#include <QList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace dorv::routes::test {

// Loads wait until the test answers them; every load is recorded with its decode width.
class FakeImageLoader final : public core::ImageLoader {
 public:
  struct Pending {
    QUrl url;
    int width;
    std::shared_ptr<platform::async::Completer<QImage>> answer;
    bool answered = false;
  };
  platform::async::Task<QImage> load(const QUrl& url, int width) override {
    pending.append({url, width, std::make_shared<platform::async::Completer<QImage>>()});
    return pending.last().answer->future();
  }
  void evict(const QUrl&) override {}
  // A picture's size: from `sizes` when the test gave one (a header read, no load), else by a load.
  platform::async::Task<QSize> size(const QUrl& url, int decodeWidthHint) override {
    const auto known = sizes.constFind(url.toString());
    if (known == sizes.cend()) return core::ImageLoader::size(url, decodeWidthHint);
    ++headerReads;
    return [](QSize size) -> platform::async::Task<QSize> { co_return size; }(*known);
  }
  QHash<QString, QSize> sizes;
  int headerReads = 0;
  // Answers every waiting load of the address with a plain picture of the size.
  int answer(const QString& url, QSize size, QColor colour = QColor(128, 128, 128)) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return settle(url, [&](const Pending&, const platform::async::Completer<QImage>& c) { c.complete(image); });
  }
  int fail(const QString& url) {
    return settle(url, [](const Pending&, const platform::async::Completer<QImage>& c) {
      c.completeError(std::make_exception_ptr(std::runtime_error("broken")));
    });
  }
  // Answers every waiting load (of the address, or of any when it is empty). The answers are
  // collected first: an answer resumes its waiter at once, which may start further loads.
  template <class Answer>
  int settle(const QString& url, Answer&& answer) {
    std::vector<std::pair<Pending, platform::async::Completer<QImage>>> due;
    for (Pending& p : pending)
      if (!p.answered && (url.isEmpty() || p.url == QUrl(url))) {
        p.answered = true;
        due.emplace_back(p, *p.answer);
      }
    for (auto& [p, completer] : due) answer(p, completer);
    return int(due.size());
  }
  int loadsOf(const QString& url, int width = -1) const {
    int n = 0;
    for (const Pending& p : pending)
      if (p.url == QUrl(url) && (width < 0 || p.width == width)) ++n;
    return n;
  }
  QList<Pending> pending;
};

class RoutePhotoTest : public ::testing::Test {
 protected:
  RoutePhotoTest() {
    // Processed photos of earlier tests would show before this test's photo loads.
    core::PhotoEnhanceCache::instance().clear();
    platform::ui::AnimationDriver::instance().setAnimationsEnabled(false);
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            sharedPreferencesProvider().overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs_)),
            ::dorv::test::loadingWith(loader_)}));
  }
  ~RoutePhotoTest() override {
    scope_.reset();
    settle();
    platform::ui::AnimationDriver::instance().setAnimationsEnabled(true);
  }
  static const platform::state::Provider<platform::device::PreferencesStore*>& sharedPreferencesProvider() {
    return core::sharedPreferencesProvider;
  }
  void settle() { ::dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }
  core::PhotoLookNotifier& look() { return scope_->container().notifier(core::photoLookProvider); }

  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  FakeImageLoader loader_;
  platform::device::MemoryPreferencesStore prefs_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
};

}  // namespace dorv::routes::test

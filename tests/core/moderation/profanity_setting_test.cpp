/*
 * Covers the switch for masking rude words, from the stored value to the text a widget shows. The
 * provider reads "profanity_filter_v1" from the preferences store and falls back to on when it
 * gets no usable value. Its notifier changes the state first and writes afterwards. CensorContext
 * does not ask the provider in these tests: it takes the flag from a ProfanityScope on the widget
 * or above it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "core/moderation/profanity_setting.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/state/provider_container.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using platform::device::MemoryPreferencesStore;
using platform::state::ProviderContainer;

TEST(ProfanitySettingTest, StoredChoiceOrOnWhenAbsent) {
  struct Case {
    const char* name;
    MemoryPreferencesStore::Values stored;
    bool expected;
  };
  // A value of the wrong type counts as absent: the string "no" leaves the filter on.
  const Case cases[] = {
      {"fresh install", {}, true},
      {"stored off", {{"profanity_filter_v1", false}}, false},
      {"stored on", {{"profanity_filter_v1", true}}, true},
      {"wrong type", {{"profanity_filter_v1", QStringLiteral("no")}}, true},
  };
  for (const Case& c : cases) {
    // Declared before the container, which is given its address, so the store outlives it.
    MemoryPreferencesStore store(c.stored);
    ProviderContainer container({sharedPreferencesProvider.overrideWithValue(&store)});
    EXPECT_EQ(container.read(profanityFilterProvider), c.expected) << c.name;
  }
}

TEST(ProfanitySettingTest, UnreadableStoreMasks) {
  ProviderContainer container;  // the preferences provider throws without its override
  EXPECT_TRUE(container.read(profanityFilterProvider));
}

TEST(ProfanitySettingTest, SetChangesTheStateBeforeTheWriteAndIgnoresAFailedWrite) {
  MemoryPreferencesStore store;
  ProviderContainer container({sharedPreferencesProvider.overrideWithValue(&store)});
  ASSERT_TRUE(container.read(profanityFilterProvider));
  std::vector<bool> heard;
  auto sub = container.listen(profanityFilterProvider, [&](const bool*, const bool& v) { heard.push_back(v); });
  auto out = platform::async::test::capture(container.notifier(profanityFilterProvider).set(false));
  EXPECT_FALSE(container.read(profanityFilterProvider));
  // The listener hears the one change and not the value already in place when it subscribed.
  EXPECT_EQ(heard, std::vector<bool>{false});
  platform::async::test::processEventsUntil([&] { return out->done; });
  EXPECT_FALSE(out->error);
  EXPECT_EQ(store.getBool("profanity_filter_v1"), false);

  store.setFailWrites(true);
  auto failed = platform::async::test::capture(container.notifier(profanityFilterProvider).set(true));
  platform::async::test::processEventsUntil([&] { return failed->done; });
  // A failed write does not surface as an error, and the new choice still holds in this container.
  EXPECT_FALSE(failed->error);
  EXPECT_TRUE(container.read(profanityFilterProvider));
}

TEST(ProfanitySettingTest, CensorFollowsTheNearestScope) {
  QWidget outside;
  EXPECT_EQ(CensorContext::censor(&outside, "shit!"), "s***!");  // no scope counts as on

  QWidget root;
  auto* child = new QLabel(&root);
  ProfanityScope::provide(&root, false);
  EXPECT_FALSE(ProfanityScope::enabledOf(child));
  EXPECT_EQ(CensorContext::censor(child, "shit!"), "shit!");
  // Providing again on the same widget replaces the earlier value, and the label below it follows.
  ProfanityScope::provide(&root, true);
  EXPECT_EQ(CensorContext::censor(child, "shit!"), "s***!");

  // A missing text stays missing, while an empty one comes back as a text and not as nullopt.
  EXPECT_EQ(CensorContext::censorOrNull(child, std::nullopt), std::nullopt);
  EXPECT_EQ(CensorContext::censorOrNull(child, QString()), QString());
}

}  // namespace
}  // namespace dorv::core

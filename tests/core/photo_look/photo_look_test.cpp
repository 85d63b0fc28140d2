/*
 * Checks the photo look as a value and the notifier that holds, changes and stores it. The first
 * part turns JSON into looks and back, covering unknown names, wrong types and numbers out of
 * range. The second part runs the notifier on an in-memory store: it reads the stored text when
 * first used, and its setters change the look at once while the write to the store follows when
 * events run.
 */
#include "core/photo_look/photo_look.h"
#include "core/photo_look/photo_look_notifier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/providers/shared_preferences_provider.h"
#include "platform/state/provider_container.h"

namespace dorv::core {
namespace {

using platform::device::MemoryPreferencesStore;
using platform::state::ProviderContainer;

// Text that is not valid JSON would give an empty object here, and so the default look.
PhotoLook parse(const char* json) { return PhotoLook::fromJson(QJsonDocument::fromJson(QByteArray(json)).object()); }

TEST(PhotoLook, FromJsonIsTolerant) {
  const PhotoLook defaults;
  struct Case {
    const char* name;
    const char* json;
    PhotoLook expected;
  };
  // Each field is judged by itself: a wrong type or a fraction falls back to that field's default,
  // while a number out of range is clamped. In the cycle, unknown names are dropped, route is
  // added and the order is fixed, so plain, dim75, sparkle becomes route, dim75, plain.
  const Case cases[] = {
      {"cycle with an unknown name", R"({"cycle":["plain","dim75","sparkle"]})",
       defaults.copyWith({.cycle = QList<PhotoView>{PhotoView::route, PhotoView::dim75, PhotoView::plain}})},
      {"no cycle key", R"({})", defaults},
      {"sharp below 0", R"({"sharp":-20})", defaults.copyWith({.sharpness = 0})},
      {"sharp above 100", R"({"sharp":250})", defaults.copyWith({.sharpness = 100})},
      {"sat above 100", R"({"sat":250})", defaults.copyWith({.saturation = 100})},
      {"sat as a text", R"({"sat":"50"})", defaults},
      {"sat not whole", R"({"sat":50.5})", defaults},
      {"focus as a text", R"({"focus":"yes"})", defaults},
      {"focus false", R"({"focus":false})", defaults.copyWith({.focus = false})},
      {"every field",
       R"({"cycle":["dim25"],"view":"dim25","sat":-100,"sharp":0,"shadows":40,"bright":-100,"focus":false})",
       PhotoLook{{PhotoView::route, PhotoView::dim25}, PhotoView::dim25, -100, 0, 40, -100, false}},
      {"unknown view", R"({"view":"wide"})", defaults},
      {"shadows clamped", R"({"shadows":-300,"bright":300})", defaults.copyWith({.shadows = -100, .brightness = 100})},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.json), c.expected) << c.name;
  // A value that is not an object at all gives the defaults.
  EXPECT_EQ(PhotoLook::fromJson(QJsonValue(42)), defaults);
  EXPECT_EQ(PhotoLook::fromJson(QJsonValue()), defaults);
  // A cycle that is not a list is the exception: it throws instead of falling back.
  EXPECT_THROW(parse(R"({"cycle":"plain"})"), PhotoLookDecodeError);
}

TEST(PhotoLook, StoredFormKeepsItsKeyOrderAndReadsBack) {
  const PhotoLook look{{PhotoView::route, PhotoView::dim75}, PhotoView::dim75, -30, 50, 20, 10, false};
  // The text is compared character by character because the key order is part of the stored form.
  // A QJsonObject would sort its keys, so parsing the text first would hide a change of order.
  EXPECT_EQ(
      look.toJsonText().toStdString(),
      R"({"cycle":["route","dim75"],"view":"dim75","sat":-30,"sharp":50,"shadows":20,"bright":10,"focus":false})");
  EXPECT_EQ(PhotoLook::fromJson(QJsonDocument::fromJson(look.toJsonText().toUtf8()).object()), look);
}

TEST(PhotoView, DimPercents) {
  // Route and plain both mean no darkening; they differ as views, not in the percentage.
  EXPECT_EQ(PhotoViewX::dimPercent(PhotoView::route), 0);
  EXPECT_EQ(PhotoViewX::dimPercent(PhotoView::dim25), 25);
  EXPECT_EQ(PhotoViewX::dimPercent(PhotoView::dim50), 50);
  EXPECT_EQ(PhotoViewX::dimPercent(PhotoView::dim75), 75);
  EXPECT_EQ(PhotoViewX::dimPercent(PhotoView::plain), 0);
}

// Builds a container on a store that is empty or holds one saved look. prefs has to stay declared
// before container, which keeps its address: the store is then created first and destroyed last.
struct NotifierFixture {
  explicit NotifierFixture(std::optional<QString> stored = std::nullopt)
      : prefs(stored ? MemoryPreferencesStore::Values{{kPhotoLookPreference, *stored}}
                     : MemoryPreferencesStore::Values{}),
        container({sharedPreferencesProvider.overrideWithValue(&prefs)}) {}
  PhotoLookNotifier& notifier() { return container.notifier(photoLookProvider); }
  PhotoLook look() { return container.read(photoLookProvider); }
  MemoryPreferencesStore prefs;
  ProviderContainer container;
};

TEST(PhotoLookNotifier, InitialStateResetsTheViewAndFallsBack) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    PhotoLook expected;
  };
  const PhotoLook defaults;
  // The saved view is not restored: dim25 is dropped while the saturation of 40 survives. Broken
  // text or a cycle that is not a list discards the whole look, so there the 40 is lost as well.
  const Case cases[] = {
      {"nothing stored", std::nullopt, defaults},
      {"stored view dim25", QString(R"({"view":"dim25","sat":40})"), defaults.copyWith({.saturation = 40})},
      {"not JSON", QString("{{nope"), defaults},
      {"cycle not a list", QString(R"({"cycle":3,"sat":40})"), defaults},
      {"a JSON list", QString("[1,2]"), defaults},
  };
  for (const Case& c : cases) {
    NotifierFixture f(c.stored);
    EXPECT_EQ(f.look(), c.expected) << c.name;
  }
  // No store is provided here; reading and setting must still work in memory.
  ProviderContainer withoutStore;
  EXPECT_EQ(withoutStore.read(photoLookProvider), defaults);
  withoutStore.notifier(photoLookProvider).setSaturation(-40);  // works without storage
  EXPECT_EQ(withoutStore.read(photoLookProvider).saturation, -40);
}

TEST(PhotoLookNotifier, NextWalksTheCycle) {
  NotifierFixture f;
  // The default cycle is route, dim50, plain, and the view starts at route, so three steps lead
  // back to it.
  f.notifier().next();
  EXPECT_EQ(f.look().view, PhotoView::dim50);
  f.notifier().next();
  EXPECT_EQ(f.look().view, PhotoView::plain);
  f.notifier().next();
  EXPECT_EQ(f.look().view, PhotoView::route);
  f.notifier().setView(PhotoView::dim25);  // not in the cycle
  f.notifier().next();
  // A view outside the cycle has no successor, so next() starts again at route.
  EXPECT_EQ(f.look().view, PhotoView::route);
}

TEST(PhotoLookNotifier, ToggleInCycleKeepsRouteAndOrder) {
  NotifierFixture f;
  // Route cannot be taken out, so this call leaves the look untouched.
  f.notifier().toggleInCycle(PhotoView::route);
  EXPECT_EQ(f.look(), PhotoLook{});
  f.notifier().toggleInCycle(PhotoView::dim25);
  // The added view goes to its fixed place between route and dim50, not to the end.
  EXPECT_EQ(f.look().cycle, (QList<PhotoView>{PhotoView::route, PhotoView::dim25, PhotoView::dim50, PhotoView::plain}));
  f.notifier().setView(PhotoView::dim50);
  f.notifier().toggleInCycle(PhotoView::dim50);  // the current view leaves the cycle
  // The current view may not stay selected once it has left the cycle, so it falls back to route.
  EXPECT_EQ(f.look().view, PhotoView::route);
  EXPECT_EQ(f.look().cycle, (QList<PhotoView>{PhotoView::route, PhotoView::dim25, PhotoView::plain}));
}

TEST(PhotoLookNotifier, SettersStoreTheLookAndResetRestoresTheDefault) {
  NotifierFixture f;
  // Sharpness is clamped to 0..100 in the setter: 140 becomes 100 and -5 becomes 0.
  f.notifier().setSharpness(140);
  EXPECT_EQ(f.look().sharpness, 100);
  f.notifier().setSharpness(-5);
  EXPECT_EQ(f.look().sharpness, 0);
  f.notifier().setSaturation(150);  // unclamped: the panel offers -100..100 only
  EXPECT_EQ(f.look().saturation, 150);
  f.notifier().setSaturation(60);
  f.notifier().setShadows(-30);
  f.notifier().setBrightness(20);
  f.notifier().setFocus(false);
  // The write is finished through the event loop, so events are run before the store is read.
  QCoreApplication::processEvents();
  const auto stored = f.prefs.getString(kPhotoLookPreference);
  ASSERT_TRUE(stored.has_value());
  // The stored text is compared after decoding, so this checks the values of every setter
  // together.
  EXPECT_EQ(PhotoLook::fromJson(QJsonDocument::fromJson(stored->toUtf8()).object()), f.look());
  f.notifier().resetToNormal();
  EXPECT_EQ(f.look(), PhotoLook{});
  // From here on the store refuses writes; the look in memory must still take the new brightness.
  f.prefs.setFailWrites(true);
  f.notifier().setBrightness(30);  // a failed write changes nothing for the caller
  QCoreApplication::processEvents();
  EXPECT_EQ(f.look().brightness, 30);
}

}  // namespace
}  // namespace dorv::core

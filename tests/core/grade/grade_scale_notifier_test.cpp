/*
 * Checks how the chosen grade scale is read from the preferences store, changed and saved, and how
 * a widget finds the scale set on a widget above it. The notifier tests put a memory store into a
 * provider container, then read and set the scale through that container. A new scale shows in the
 * next read at once, while the tests run pending events before they look at the store.
 */
#include "core/grade/grade_scale_provider.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/providers/shared_preferences_provider.h"
#include "platform/state/provider_container.h"

namespace dorv::core {
namespace {

using platform::device::MemoryPreferencesStore;
using platform::state::ProviderContainer;

struct Fixture {
  explicit Fixture(MemoryPreferencesStore::Values stored = {})
      : prefs(std::move(stored)), container({sharedPreferencesProvider.overrideWithValue(&prefs)}) {}
  // Declared before the container, which is given its address: members are destroyed in reverse
  // order, so the store outlives its user.
  MemoryPreferencesStore prefs;
  ProviderContainer container;
};

TEST(GradeScaleNotifier, ReadsTheStoredChoice) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    GradeScale expected;
  };
  const Case cases[] = {{"nothing stored", std::nullopt, GradeScale::font},
                        {"v", QString("v"), GradeScale::v},
                        {"upper-case V", QString("V"), GradeScale::font},
                        {"font", QString("font"), GradeScale::font}};
  for (const Case& c : cases) {
    MemoryPreferencesStore::Values values;
    // With nothing stored the key is left out, a different case from a stored text that is not
    // recognised, such as "V".
    if (c.stored) values.insert(kGradeScalePreference, *c.stored);
    Fixture f(values);
    EXPECT_EQ(f.container.read(gradeScaleProvider), c.expected) << c.name;
  }
}

TEST(GradeScaleNotifier, AStoreThatCannotBeReadGivesFont) {
  ProviderContainer container;  // no preferences store at all
  EXPECT_EQ(container.read(gradeScaleProvider), GradeScale::font);
  container.notifier(gradeScaleProvider).set(GradeScale::v);  // the choice still holds for the session
  EXPECT_EQ(container.read(gradeScaleProvider), GradeScale::v);
}

TEST(GradeScaleNotifier, ChoosingTheSameScaleTwiceWritesOnce) {
  Fixture f;
  f.container.notifier(gradeScaleProvider).set(GradeScale::v);
  EXPECT_EQ(f.container.read(gradeScaleProvider), GradeScale::v);  // before the write finished
  f.container.notifier(gradeScaleProvider).set(GradeScale::v);
  // Runs the pending write before the store is examined. The second set asked for the scale
  // already held, so one write is expected.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.prefs.writeCount(), 1);
  EXPECT_EQ(f.prefs.getString(kGradeScalePreference), QString("v"));
}

TEST(GradeScaleNotifier, AFailedWriteKeepsTheNewScale) {
  Fixture f;
  f.prefs.setFailWrites(true);
  f.container.notifier(gradeScaleProvider).set(GradeScale::v);
  QCoreApplication::processEvents();
  // The refused write does not roll the scale back in memory.
  EXPECT_EQ(f.container.read(gradeScaleProvider), GradeScale::v);
}

TEST(GradeScaleScope, HandsTheScaleDownAndDefaultsToFont) {
  QWidget outside;
  EXPECT_EQ(GradeScaleScope::of(&outside), GradeScale::font);
  EXPECT_EQ(gradeLabel(&outside, "V4").toStdString(), "6B/6B+");

  auto* page = new QWidget;
  auto* label = new QWidget(page);
  GradeScaleScope scope(GradeScale::v, page);
  // The scope sits on page, so label finds it through its parent.
  EXPECT_EQ(GradeScaleScope::of(label), GradeScale::v);
  EXPECT_EQ(gradeLabel(label, "6b+").toStdString(), "V4");
  scope.setScale(GradeScale::font);
  EXPECT_EQ(GradeScaleScope::of(label), GradeScale::font);
}

}  // namespace
}  // namespace dorv::core

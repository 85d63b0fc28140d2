// The generator screens' providers and texts: who may edit a template while its document loads,
// is missing, is someone else's or cannot be had; the template photo while it loads and when it
// fails; and the titles, notes, failures and gaps in the user's language.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <deque>

#include <stdexcept>

#include "core/auth/user_role.h"
#include "core/widgets/network_images.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/generator_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/state/provider_container.h"
#include "platform/ui/icon.h"
#include "tests/support/image_loading.h"

namespace dorv::generator {
namespace {

using platform::async::Stream;
using platform::async::StreamController;
using platform::state::AsyncValue;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;

// Only the uid is set and the other fields keep their defaults, so a test's role has to come from
// the currentRoleProvider override in open().
auth::AppUser user(const QString& uid) {
  auth::AppUser u;
  u.uid = uid;
  return u;
}

// The id is the same "t1" that open() and canEdit() ask for; an empty uid gives a template without
// an author.
WallTemplate authoredBy(const QString& uid) {
  WallTemplate t;
  t.id = QStringLiteral("t1");
  t.authorId = uid;
  return t;
}

// The real canEditTemplateProvider runs on three overridden inputs: the user, the role and the
// document. The document is a stream the test feeds itself, so adding nothing means loading,
// std::nullopt means missing, and addError() means it cannot be had.
class CanEditTemplateTest : public ::testing::Test {
 protected:
  // May be called again within one test: the old subscriptions are dropped before the container
  // they were made on is replaced.
  void open(std::optional<auth::AppUser> signedIn, core::UserRole role = core::UserRole::climber) {
    subs_.clear();
    container_ = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::currentUserProvider.overrideWithValue(signedIn),
        core::currentRoleProvider.overrideWithValue(AsyncValue<core::UserRole>::data(role)),
        wallTemplateProvider.overrideWith(
            [stream = docs_.stream()](platform::state::Ref&, const QString&) { return stream; })});
    // The subscription keeps the provider in use between reads, and the flush lets it start on the
    // stream before the test adds its first document.
    subs_.push_back(container_->listen(canEditTemplateProvider(QStringLiteral("t1")), [](const auto*, const auto&) {}));
    fake_.flush();
  }
  // Flushes first, so that a document or error added just before has reached the provider when it
  // is read.
  bool canEdit() {
    fake_.flush();
    return container_->read(canEditTemplateProvider(QStringLiteral("t1")));
  }

  // Members are destroyed in reverse order, so the order here matters: the subscriptions go before
  // their container, and the scheduler outlives the stream and everything else that may still use
  // it.
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  StreamController<std::optional<WallTemplate>> docs_ = StreamController<std::optional<WallTemplate>>::broadcast();
  std::unique_ptr<ProviderContainer> container_;
  std::vector<ProviderSubscription> subs_;
};

// The role is administrator on purpose: even the strongest role gives no right without a signed-in
// user, whether the document is loading, missing or present.
TEST_F(CanEditTemplateTest, SignedOutNobodyEdits) {
  open(std::nullopt, core::UserRole::admin);
  EXPECT_FALSE(canEdit());
  docs_.add(std::nullopt);
  EXPECT_FALSE(canEdit());
  // An empty author id must not match the absent user, as it would if a missing uid were compared
  // as an empty string.
  docs_.add(authoredBy(QString()));
  EXPECT_FALSE(canEdit());
}

// Tells "no value yet" from "a value that is empty": before the first event the answer is no, and
// after std::nullopt any signed-in user may take the id, here a plain climber.
TEST_F(CanEditTemplateTest, AMissingDocumentIsFreeOnlyOnceTheServerSaysSo) {
  open(user(QStringLiteral("u1")));
  // Loading, as long as an offline cache without the document has not heard from the server.
  EXPECT_FALSE(canEdit());
  docs_.add(std::nullopt);
  EXPECT_TRUE(canEdit());
}

// The user is an administrator, so the refusal can come only from the error, which arrives with no
// earlier document to fall back on.
TEST_F(CanEditTemplateTest, AFailureWithoutAValueIsNoRight) {
  open(user(QStringLiteral("u1")), core::UserRole::admin);
  docs_.addError(std::make_exception_ptr(std::runtime_error("unavailable")));
  EXPECT_FALSE(canEdit());
}

// The document's author is always "u1"; the cases vary the signed-in uid and the role, so "u2" is
// refused as a climber and allowed as an administrator.
TEST_F(CanEditTemplateTest, TheAuthorAndAdministratorsEditAnotherUsersTemplateNot) {
  struct Case {
    const char* name;
    QString signedIn;
    core::UserRole role;
    bool expected;
  } cases[] = {
      {"another user", QStringLiteral("u2"), core::UserRole::climber, false},
      {"an administrator", QStringLiteral("u2"), core::UserRole::admin, true},
      {"the author", QStringLiteral("u1"), core::UserRole::climber, true},
  };
  // Each case gets a new container on the same stream, so the document has to be added again after
  // open().
  for (const Case& c : cases) {
    open(user(c.signedIn), c.role);
    docs_.add(authoredBy(QStringLiteral("u1")));
    EXPECT_EQ(canEdit(), c.expected) << c.name;
  }
}

// Answers no load by itself: each call leaves a Completer in `answers`, and the test completes it
// when it wants the loading to end.
class PendingLoader final : public core::ImageLoader {
 public:
  platform::async::Task<QImage> load(const QUrl&, int) override {
    // A deque keeps references to its elements valid when it grows at the end, so earlier
    // completers stay usable after further loads.
    answers.emplace_back();
    return answers.back().future();
  }
  void evict(const QUrl&) override {}
  std::deque<platform::async::Completer<QImage>> answers;
};

// Follows one photo through both states: the load is left pending for the first picture and then
// failed by hand.
TEST(WallPhotoTest, BlackWhileLoadingThenTheBrokenIconAlone) {
  platform::async::FakeScheduler fake;
  platform::async::ScopedDefaultScheduler useFake{fake};
  PendingLoader loader;
  ProviderContainer container;
  // The photo is shown in a window that loads through the pending loader.
  const auto window = ::dorv::test::windowLoadingWith(loader);
  QWidget& host = *window;
  host.resize(200, 120);
  QWidget* photo = container.read(wallPhotoProvider)(QStringLiteral("https://files/w.jpg"), &host);
  photo->resize(200, 120);
  host.show();
  fake.flush();

  const QImage loading = photo->grab().toImage();
  // The corner shows that the black reaches the edge, and the centre that no spinner or icon is
  // drawn while loading.
  EXPECT_EQ(loading.pixelColor(5, 5), QColor(Qt::black));
  EXPECT_EQ(loading.pixelColor(loading.width() / 2, loading.height() / 2), QColor(Qt::black));
  // Must stop the test on failure, because front() on an empty deque is undefined.
  ASSERT_EQ(loader.answers.size(), 1U);

  loader.answers.front().completeError(std::make_exception_ptr(std::runtime_error("broken")));
  fake.flush();
  const QWidget* broken = photo->findChild<QWidget*>(QStringLiteral("brokenPhoto"));
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(broken->autoFillBackground());
  const auto* icon = broken->findChild<platform::ui::IconView*>();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->icon().name(), "broken_image");
  // White at alpha 138 of 255, which is about 54 % opaque.
  EXPECT_EQ(icon->icon().colour(), QColor(255, 255, 255, 138));
  // The black box is gone: only the icon is left on the photo.
  const QList<QWidget*> children = photo->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Compares the direct children by pointer, so a leftover box or a second icon would fail it. The
  // const_cast only makes the list's element type match.
  EXPECT_EQ(children, QList<QWidget*>{const_cast<QWidget*>(broken)});
}

// The texts are looked up once and kept in a static, so the returned reference stays valid for the
// whole run.
const l10n::AppLocalizations& english() {
  static const auto texts = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  return *texts;
}

// Holds differ only in their position, which is all the zone checks below depend on.
TemplateHold holdAt(double x, double y) { return TemplateHold{x, y, HoldGrip::medium, 1, std::nullopt}; }

TEST(GeneratorTextsTest, TitlesAndMissingLists) {
  WallTemplate t;
  EXPECT_EQ(GeneratorTexts::templateTitle(english(), t), "Template");
  // Only an empty name falls back to "Template"; a name of three spaces is shown as it is,
  // untrimmed.
  t.name = QStringLiteral("   ");
  EXPECT_EQ(GeneratorTexts::templateTitle(english(), t), "   ");
  t.name = QStringLiteral("Left side");
  EXPECT_EQ(GeneratorTexts::templateTitle(english(), t), "Left side");

  // Five holds at x 0.1 to 0.5 are under the minimum of eight. The expected list then gives the
  // count alone and says nothing about top or hand holds.
  for (int i = 0; i < 5; ++i) t.holds.append(holdAt(0.1 * (i + 1), 0.5));
  EXPECT_EQ(GeneratorTexts::genMissingList(english(), t), "a wall photo, at least 8 holds (you have 5)");

  WallTemplate nameless;
  nameless.photoUrl = QStringLiteral("https://files/w.jpg");
  nameless.top = ZoneLine{0.2, 0.2};
  nameless.feet = ZoneLine{0.9, 0.9};
  // Eight holds in two rows at x 0.2, 0.4, 0.6 and 0.8: four at y 0.1, above the top line at 0.2,
  // and four at y 0.5, between that line and the feet line at 0.9. That leaves the name as the
  // only gap.
  for (int i = 0; i < 4; ++i) nameless.holds.append(holdAt(0.2 * (i + 1), 0.1));
  for (int i = 0; i < 4; ++i) nameless.holds.append(holdAt(0.2 * (i + 1), 0.5));
  ASSERT_EQ(nameless.missing(), QList<TemplateGap>{TemplateGap::name});
  EXPECT_EQ(GeneratorTexts::genMissingList(english(), nameless), "a name");
  nameless.name = QStringLiteral("Right");
  ASSERT_TRUE(nameless.isReady());
  EXPECT_EQ(GeneratorTexts::genMissingList(english(), nameless), "");
}

TEST(GeneratorTextsTest, EveryNoteFailureAndGapHasItsOwnText) {
  const l10n::AppLocalizations& l = english();
  EXPECT_EQ(GeneratorTexts::genNoteText(l, GenNote::zoneTooShort), "The route is too short for the zone hold.");
  EXPECT_EQ(GeneratorTexts::genNoteText(l, GenNote::dynoMissing), "No dyno fits this wall, so the route has none.");
  EXPECT_EQ(GeneratorTexts::genFailureText(l, GenFailure::unexpected), "The route could not be generated.");
  // Equal texts collapse in the set, so its size shows whether they all differ: 5 notes, 3
  // failures and 5 gaps make 13.
  QSet<QString> seen;
  for (GenNote n : {GenNote::zoneTooShort, GenNote::mediumGripUsed, GenNote::noFeetHolds, GenNote::secondFootMissing,
                    GenNote::dynoMissing}) {
    seen.insert(GeneratorTexts::genNoteText(l, n));
  }
  for (GenFailure f : {GenFailure::fewHolds, GenFailure::cannotBuild, GenFailure::unexpected}) {
    seen.insert(GeneratorTexts::genFailureText(l, f));
  }
  WallTemplate t;
  for (TemplateGap g : {TemplateGap::name, TemplateGap::photo, TemplateGap::fewHolds, TemplateGap::noTopHold,
                        TemplateGap::fewHandHolds}) {
    const QString text = GeneratorTexts::genGapText(l, g, t);
    // Gap texts are joined into a list inside a sentence, so they must start in lower case.
    EXPECT_TRUE(text.at(0).isLower()) << text.toStdString();
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 13);
  EXPECT_FALSE(seen.contains(QString()));
}

}  // namespace
}  // namespace dorv::generator

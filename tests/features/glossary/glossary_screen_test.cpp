// The glossary page as the program opens it: through the route table ("/glossary" and
// "/glossary?category=grades"), with the shipped asset. The user opens categories and cards,
// searches, chooses languages with the chips, goes back, and proposes a missing term by mail.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include "app/register_program.h"
#include "core/app/dorv_app.h"
#include "core/assets/assets.h"
#include "core/auth/auth_state.h"
#include "core/data/database_provider.h"
#include "core/localization/app_strings.h"
#include "core/router/app_router.h"
#include "core/session/session_root.h"
#include "core/theme/theme_mode_provider.h"
#include "core/utils/web_links.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/interaction.h"
#include "features/auth/accounts_backend.h"
#include "features/glossary/presentation/glossary_screen.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/preferences_store.h"
#include "platform/device/url_launcher.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/ui/animation_driver.h"
#include "tests/support/instant_transitions.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"

namespace dorv::glossary {
namespace {

using platform::device::MemoryPreferencesStore;

// The second argument is nullopt throughout, which leaves the choice to the language: English
// gives itself alone, Slovak gives itself followed by English. displayLanguageFor then returns its
// first argument when the list contains it, as with "sk" in {"sk", "en"}.
TEST(GlossaryLanguagesTest, ShownAndDisplayLanguages) {
  EXPECT_EQ(shownLanguagesFor("en", std::nullopt), QStringList{"en"});
  EXPECT_EQ(shownLanguagesFor("sk", std::nullopt), (QStringList{"sk", "en"}));
  EXPECT_EQ(displayLanguageFor("sk", {"sk", "en"}), QStringLiteral("sk"));
  // German is no glossary language: the interface counts as English.
  EXPECT_EQ(displayLanguageFor(glossaryLanguageFor("de"), shownLanguagesFor(glossaryLanguageFor("de"), std::nullopt)),
            QStringLiteral("en"));
  // Czech deselected: the first shown of the fixed order.
  EXPECT_EQ(displayLanguageFor("cs", {"ru", "pl"}), QStringLiteral("pl"));
  // Alphabetical order would also put "pl" before "ru" in the case above. This pair tells the two
  // apart: "es" comes first both in the alphabet and in the argument, yet "uk" wins, so the fixed
  // order decides.
  EXPECT_EQ(displayLanguageFor("cs", {"es", "uk"}), QStringLiteral("uk"));
}

TEST(GlossaryLanguagesTest, TheMissingTermMail) {
  // The query holds an ampersand on purpose. Unescaped, it would end the body parameter after
  // "slopr " and lose the rest of the mail.
  const QString link = missingTermMailLink("info@example.com", QStringLiteral("slopr & co"), QStringLiteral("Chyty"));
  ASSERT_TRUE(link.startsWith(QStringLiteral("mailto:info@example.com?subject=")));
  // The link is split while still encoded, so %26 is not taken for a separator, and the values are
  // decoded one by one afterwards. QUrlQuery leaves a plus sign as it is, so spaces written as "+"
  // would fail the comparisons below.
  const QUrlQuery query(QUrl::fromEncoded(link.toUtf8()).query(QUrl::FullyEncoded));
  EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Slovník – chýba pojem"));
  EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
            QStringLiteral(
                "Ahoj,\nposielam námet na doplnenie pojmu do slovníka\n\nHľadal som: slopr & co\nKategória: Chyty\n"
                "Pojem:\nJazyk:\nVysvetlenie (nepovinné):\n"));
  EXPECT_FALSE(link.contains(' '));
  EXPECT_FALSE(link.mid(link.indexOf('?')).contains('&' + QStringLiteral(" co")));
  // Without a query and a category their two lines are left out entirely, not written with empty
  // values. The link is decoded before the search because "ľ" and "ó" appear in it only as percent
  // escapes, and looking for the plain words in the raw link would pass whatever it held.
  const QString plain = missingTermMailLink("a@b.c", std::nullopt, std::nullopt);
  EXPECT_FALSE(QUrl::fromPercentEncoding(plain.toUtf8()).contains(QStringLiteral("Hľadal")));
  EXPECT_FALSE(QUrl::fromPercentEncoding(plain.toUtf8()).contains(QStringLiteral("Kategória")));
}

// Runs the whole program against process-wide state: asset directory, account and database
// handles, locale source, link launcher and auth source. The constructor and open() point these at
// the fixture's objects and the destructor undoes it, so that later tests in the same process find
// no pointers into a dead fixture. A test signs in, calls open(), then pushes the glossary route.
class GlossaryScreenTest : public auth::test::AccountsTest {
 protected:
  GlossaryScreenTest() {
    app::registerProgram();
    assetsBefore_ = core::assetDirectory();
    core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
    // A reference, so setting auth below changes the shared object itself, while previousHandles_
    // keeps a copy of what was there. Only auth is replaced, and the pointer does not own it: the
    // base fixture's auth_ does.
    auth::AccountsBackend& handles = auth::AccountsBackend::process();
    previousHandles_ = handles;
    handles.auth = auth_.get();
    // std::exchange installs handles on the test database and returns the old ones in a single
    // step, for the destructor to put back.
    previousProgramHandles_ = std::exchange(core::ProgramHandles::process(), core::ProgramHandles(db_.get()));
    // A fixed platform locale keeps the result independent of the language set on the machine that
    // runs the tests.
    core::AppStrings::setPlatformLocaleSource([] { return l10n::Locale::parse("en_GB"); });
    core::setAppUrlLauncher(&launcher_);
    core::TapGuard::reset();
  }
  // The order matters. The widget tree goes first, while the store, session and launcher it works
  // with still exist; settling then finishes what its removal queued. Only after that are the
  // global pointers cleared, which must happen before the members they point to are destroyed at
  // the end of this body.
  ~GlossaryScreenTest() override {
    root_.reset();
    settleAll();
    core::setAppUrlLauncher(nullptr);
    core::setAssetDirectory(assetsBefore_);
    core::AuthStateNotifier::setSource(nullptr);
    core::AppStrings::setPlatformLocaleSource({});
    core::AppStrings::update(std::nullopt);
    auth::AccountsBackend::process() = previousHandles_;
    core::ProgramHandles::process() = previousProgramHandles_;
  }
  void settleAll() { ::dorv::test::settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true}); }
  // May be called repeatedly within one test. The old root is removed and settled first because it
  // holds plain pointers to the store and session that are replaced below. Signing in comes before
  // this call, so that the new session follows a backend that already has the account.
  void open(const QString& language, int width = 420) {
    root_.reset();
    settleAll();
    // A new store for each opening, so nothing saved here by the previous one carries over. The
    // language argument reaches the program only through app_locale.
    store_ = std::make_unique<MemoryPreferencesStore>(MemoryPreferencesStore::Values{{"onboarding_seen", true},
                                                                                     {"analytics_consent_v1", true},
                                                                                     {"app_locale", language},
                                                                                     {"dorv_theme_mode", "light"}});
    session_ = std::make_unique<core::AuthSession>(false);
    session_->follow(*auth::AccountsBackend::process().auth);
    // Set before the root is built, so that the program finds this session from its first frame
    // on.
    core::AuthStateNotifier::setSource(session_.get());
    core::SessionRoot::Options options;
    // The options receive plain pointers; the fixture keeps ownership and must outlive the root.
    options.store = store_.get();
    options.auth = session_.get();
    options.lifecycle = &lifecycle_;
    options.child = [] { return new core::DorvApp; };
    options.overrides = {::dorv::test::instantTransitions()};
    root_ = std::make_unique<core::SessionRoot>(std::move(options));
    root_->resize(width, 900);
    root_->show();
    settleAll();
    // Gives the tests a page underneath. They push the glossary on top of it, so leaving the
    // glossary has somewhere to return to and screen() becomes null.
    router()->go(QStringLiteral("/profile"));
    settleAll();
  }
  // Read from the current root at each call. A pointer kept across open() would belong to the root
  // that was removed.
  platform::router::Router* router() const { return root_->container().read(core::routerProvider).get(); }
  // Null means that no glossary page is visible, even if a hidden one still exists in the tree.
  // The tests for leaving the page rely on this.
  GlossaryScreen* screen() const {
    for (GlossaryScreen* s : root_->findChildren<GlossaryScreen*>())
      if (s->isVisible()) return s;
    return nullptr;
  }
  // Searches from the window down and skips hidden widgets with the same object name, so a null
  // result means "not on show". Call it again after a click instead of keeping the pointer, since
  // the click may have rebuilt the part it belongs to.
  template <typename T = QWidget>
  T* find(const QString& name) const {
    for (T* w : root_->window()->findChildren<T*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // A failed assertion here returns from this helper only: the test is marked as failed but
  // continues with its next line.
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settleAll();
  }
  void back() {
    QTest::keyClick(root_->window(), Qt::Key_Escape);
    settleAll();
  }
  // Follows the order of glossaryLanguages(), not the order of clicks, so expected lists are
  // written in that order. A chip that is missing or hidden counts as not selected.
  QStringList selectedChips() const {
    QStringList out;
    for (const QString& l : glossaryLanguages())
      if (auto* chip = find<QPushButton>(QStringLiteral("glossaryChip_") + l); chip && chip->isChecked())
        out << l.toUpper();
    return out;
  }

  // Records the links in launched for the tests to read. With succeed set to false it plays a
  // device that cannot open them.
  platform::device::FakeUrlLauncher launcher_;
  QString assetsBefore_;
  std::unique_ptr<MemoryPreferencesStore> store_;
  std::unique_ptr<core::AuthSession> session_;
  platform::device::FakeAppLifecycle lifecycle_;
  // Declared after the store, session and lifecycle it points to. Members are destroyed in reverse
  // order, so it would go before them even without the reset in the destructor.
  std::unique_ptr<core::SessionRoot> root_;
  auth::AccountsBackend previousHandles_;
  core::ProgramHandles previousProgramHandles_;
};

TEST_F(GlossaryScreenTest, CategoriesCardsAndTheBackRuleWithoutACategoryInTheLocation) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  open(QStringLiteral("sk"));
  router()->push(QStringLiteral("/glossary"));
  settleAll();
  ASSERT_NE(screen(), nullptr) << "the glossary page, not a placeholder";
  // No languages have been chosen in the new store, so the chips show the default for a Slovak
  // interface.
  EXPECT_EQ(selectedChips(), (QStringList{"SK", "EN"}));
  ASSERT_NE(find(QStringLiteral("glossary-categories")), nullptr);
  ASSERT_NE(find(QStringLiteral("glossaryMissingTerm")), nullptr);
  click(find(QStringLiteral("glossaryCategory_holds")));
  ASSERT_NE(find(QStringLiteral("glossary-terms-holds")), nullptr);
  EXPECT_EQ(find<QLabel>(QStringLiteral("glossaryCategoryHeader"))->text(), QStringLiteral("Chyty"));
  click(find(QStringLiteral("glossaryTerm_crimp")));
  QWidget* card = find(QStringLiteral("glossaryTerm_crimp"));
  ASSERT_NE(card, nullptr);
  auto* definition = card->findChild<QLabel*>(QStringLiteral("glossaryDefinition"));
  ASSERT_NE(definition, nullptr);
  EXPECT_TRUE(definition->text().startsWith(QStringLiteral("Úzka hrana")));
  // The card itself is in Slovak, so the other shown language, English, gets a line with its code
  // and name.
  auto* english = card->findChild<QLabel*>(QStringLiteral("glossaryOtherName_en"));
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(english->text(), QStringLiteral("EN  crimp"));
  // The mail of the category's note carries its Slovak label.
  click(find(QStringLiteral("glossaryMissingTerm")));
  ASSERT_EQ(launcher_.launched.size(), 1);
  EXPECT_TRUE(
      QUrl::fromPercentEncoding(launcher_.launched[0].toEncoded()).contains(QStringLiteral("Kategória: Chyty")));
  // Back closes the category and stays; a second back leaves the page.
  back();
  ASSERT_NE(screen(), nullptr);
  EXPECT_FALSE(screen()->openCategory().has_value());
  EXPECT_NE(find(QStringLiteral("glossary-categories")), nullptr);
  back();
  EXPECT_EQ(screen(), nullptr);
}

TEST_F(GlossaryScreenTest, SearchChipsAndTheSlovakOnlyHint) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  open(QStringLiteral("en"));
  router()->push(QStringLiteral("/glossary"));
  settleAll();
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(selectedChips(), QStringList{"EN"});
  click(find<QPushButton>(QStringLiteral("glossaryChip_en")));
  EXPECT_EQ(selectedChips(), QStringList{"EN"}) << "the last chip stays";
  click(find<QPushButton>(QStringLiteral("glossaryChip_ru")));
  EXPECT_EQ(selectedChips(), (QStringList{"EN", "RU"}));
  // Opened before the search for two reasons: crimp belongs to Holds, so finding it shows that the
  // search is not limited to the open category, and the end of the test expects to return to this
  // one.
  click(find(QStringLiteral("glossaryCategory_moves")));
  auto* field = find<QLineEdit>(QStringLiteral("glossarySearch"));
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("LISTA"));
  settleAll();
  ASSERT_NE(find(QStringLiteral("glossary-results")), nullptr);
  click(find(QStringLiteral("glossaryTerm_crimp")));
  QWidget* card = find(QStringLiteral("glossaryTerm_crimp"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("glossaryTermName"))->text(), QStringLiteral("crimp"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("glossaryTermCategory"))->text(), QStringLiteral("Holds"));
  EXPECT_EQ(
      card->findChild<QLabel*>(QStringLiteral("glossaryDefinition"))->text(),
      QStringLiteral("A narrow edge that only takes the finger tips, held with the fingers bent at the first joint."));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("glossarySlovakOnly")), nullptr);
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("glossaryOtherName_ru"))->text(), QStringLiteral("RU  лист"));
  // Slovak is not among the shown languages, so its name gets no line, although the search is not
  // held to the shown languages.
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("glossaryOtherName_sk")), nullptr);
  // Only Russian shown: the cards are in Russian and the explanation falls back to Slovak.
  click(find<QPushButton>(QStringLiteral("glossaryChip_en")));
  // The interface is still English, but the shown list is now only {"ru"}. As English is not in
  // it, the first shown language takes over.
  EXPECT_EQ(screen()->displayLanguage(), QStringLiteral("ru"));
  card = find(QStringLiteral("glossaryTerm_crimp"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("glossaryTermName"))->text(), QStringLiteral("лист"));
  EXPECT_TRUE(
      card->findChild<QLabel*>(QStringLiteral("glossaryDefinition"))->text().startsWith(QStringLiteral("Úzka")));
  EXPECT_NE(card->findChild<QLabel*>(QStringLiteral("glossarySlovakOnly")), nullptr);
  // A search without results offers the mail with the query; clearing returns to the category.
  field->clear();
  // Typed into the field found at the start, so the test needs the page to keep that same widget
  // through the chip and card clicks.
  QTest::keyClicks(field, QStringLiteral("zzqx"));
  settleAll();
  ASSERT_NE(find(QStringLiteral("glossary-empty")), nullptr);
  EXPECT_NE(find(QStringLiteral("glossaryNoResults")), nullptr);
  click(find(QStringLiteral("glossaryMissingTerm")));
  ASSERT_EQ(launcher_.launched.size(), 1);
  EXPECT_TRUE(
      QUrl::fromPercentEncoding(launcher_.launched[0].toEncoded()).contains(QStringLiteral("Hľadal som: zzqx")));
  launcher_.succeed = false;
  click(find(QStringLiteral("glossaryMissingTerm")));
  // The message is found by its text among the visible labels of the whole window, so it may
  // appear outside the glossary page.
  bool noted = false;
  for (QLabel* l : root_->window()->findChildren<QLabel*>())
    if (l->isVisible() && l->text() == QStringLiteral("The email app could not be opened.")) noted = true;
  EXPECT_TRUE(noted);
  field->clear();
  settleAll();
  EXPECT_NE(find(QStringLiteral("glossary-terms-moves")), nullptr) << "the category that was open";
  if (qEnvironmentVariableIsSet("DORV_WALK_PICTURES")) ::dorv::test::renderToPng(root_.get(), "glossary_en_search");
}

// The counterpart of the first test. There a category opened by a tap is closed by the first back;
// here the location named one, so a single back leaves the page, even from another category chosen
// since.
TEST_F(GlossaryScreenTest, OpenedOnACategoryBackLeavesThePage) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  open(QStringLiteral("en"));
  router()->push(QStringLiteral("/glossary?category=grades"));
  settleAll();
  ASSERT_NE(screen(), nullptr);
  ASSERT_NE(find(QStringLiteral("glossary-terms-grades")), nullptr);
  EXPECT_EQ(find<QLabel>(QStringLiteral("glossaryCategoryHeader"))->text(), QStringLiteral("Grades"));
  click(find(QStringLiteral("glossaryAllCategories")));
  click(find(QStringLiteral("glossaryCategory_holds")));
  back();
  EXPECT_EQ(screen(), nullptr) << "opened with a category, back closes the page";
  // An unknown category: an empty title, the way back and the note.
  router()->push(QStringLiteral("/glossary?category=nope"));
  settleAll();
  ASSERT_NE(screen(), nullptr);
  // The label must still exist and be visible; only its text is empty. A missing label would be a
  // null pointer here.
  EXPECT_EQ(find<QLabel>(QStringLiteral("glossaryCategoryHeader"))->text(), QString());
  EXPECT_NE(find(QStringLiteral("glossaryAllCategories")), nullptr);
  EXPECT_NE(find(QStringLiteral("glossaryMissingTerm")), nullptr);
}

// The page with a search and an open card, in Slovak and Russian, both themes, at a narrow and a
// wide window, for a person to look at; the chips of the shown languages are filled and the
// others are not.
TEST_F(GlossaryScreenTest, PicturesWithASearch) {
  platform::ui::ManualAnimationClock clock(false);
  signInAs(QStringLiteral("Ada Horváth"), QStringLiteral("ada@example.com"));
  // Two languages, two themes and two widths give eight openings with two pictures each, sixteen
  // in all.
  for (const char* language : {"sk", "ru"})
    for (const bool dark : {false, true})
      for (const int width : {800, 1360}) {
        open(QString::fromLatin1(language), width);
        // The account keeps the look chosen last: each opening sets the one it asks for.
        platform::async::detach(root_->container()
                                    .notifier(core::themeModeProvider)
                                    .setMode(dark ? core::ThemeMode::dark : core::ThemeMode::light));
        settleAll();
        router()->push(QStringLiteral("/glossary"));
        settleAll();
        ASSERT_NE(screen(), nullptr);
        // For Slovak, dark and 800 the base is "glossary_sk_dark_800", so no combination
        // overwrites another's picture.
        const QString base = QStringLiteral("glossary_%1_%2_%3").arg(language).arg(dark ? "dark" : "light").arg(width);
        ::dorv::test::renderToPng(root_.get(), base + "_categories");
        auto* field = find<QLineEdit>(QStringLiteral("glossarySearch"));
        QTest::keyClicks(field, QStringLiteral("hook"));
        settleAll();
        click(find(QStringLiteral("glossaryTerm_heel-hook")));
        ::dorv::test::renderToPng(root_.get(), base + "_search");
        // The interface language is selected by default and Polish is not, in both runs, which
        // gives one filled and one unfilled chip to compare.
        auto* on = find<QPushButton>(QStringLiteral("glossaryChip_") + QString::fromLatin1(language));
        auto* off = find<QPushButton>(QStringLiteral("glossaryChip_pl"));
        ASSERT_TRUE(on && off);
        const QImage a = on->grab().toImage(), b = off->grab().toImage();
        // Samples the middle column three pixels below the top edge, away from the letters at the
        // centre, so the fill is compared and not the text. A chip image 60 pixels wide is read at
        // (30, 3).
        EXPECT_NE(a.pixelColor(a.width() / 2, 3), b.pixelColor(b.width() / 2, 3)) << base.toStdString();
      }
}

}  // namespace
}  // namespace dorv::glossary

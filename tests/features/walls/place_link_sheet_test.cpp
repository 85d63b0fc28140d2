// The place link sheet over the real places client (a loopback stand-in for the proxy) and the
// embedded backend: what it shows, what it stores, the messages of failures; and the photo credit.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/providers/device_providers.h"
#include "core/widgets/buttons.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/walls/presentation/widgets/google_place_link_sheet.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/device/clipboard.h"
#include "platform/docdb/error.h"
#include "platform/docdb/write.h"
#include "platform/functions/functions_client.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/features/map/loopback_http_fake.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::walls {
namespace {

using platform::async::test::processEventsUntil;
using platform::docdb::Map;
using platform::docdb::Write;
using test::FakeAnswer;
using test::FakeRequest;
using test::LoopbackHttpFake;

// Expected texts come from the same localization lookup as the app's, so a reworded message does
// not break the tests. The static keeps the looked-up object alive for the references handed out.
const l10n::AppLocalizations& en() {
  static const auto t = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  return *t;
}

const QString kPlace = QStringLiteral("ChIJN1t_tDeuEmsRUsoyG83frY4");

TEST(PlaceLinkErrors, EachFailureHasItsText) {
  // Pins the language for the whole test, because placeLinkErrorText picks its own texts while the
  // expected ones come from en().
  const ::dorv::test::ScopedLanguage english("en");
  QWidget context;
  // An exception_ptr lets one table hold unrelated exception types. The two 500 rows differ only
  // in the reason argument: with places-not-configured the text is the one for 503, without it the
  // general failure text followed by " (500)". A 502 shows its reason, or the number when there is
  // none.
  struct Case {
    const char* name;
    std::exception_ptr error;
    QString text;
  } cases[] = {
      {"429", std::make_exception_ptr(GooglePlacesException(429, "x")), en().errorTooManyRequests()},
      {"401", std::make_exception_ptr(GooglePlacesException(401, "Sign in required")), en().errorPermission()},
      {"503", std::make_exception_ptr(GooglePlacesException(503, "x")), en().googlePlaceNotConfigured()},
      {"500 not configured", std::make_exception_ptr(GooglePlacesException(500, "x", QString("places-not-configured"))),
       en().googlePlaceNotConfigured()},
      {"502 with reason", std::make_exception_ptr(GooglePlacesException(502, "x", QString("REQUEST_DENIED"))),
       en().googlePlaceKeyRefused("REQUEST_DENIED")},
      {"502 without reason", std::make_exception_ptr(GooglePlacesException(502, "x")),
       en().googlePlaceKeyRefused("502")},
      {"500", std::make_exception_ptr(GooglePlacesException(500, "x")), en().googlePlaceSearchFailed() + " (500)"},
      {"time-out", std::make_exception_ptr(platform::functions::FunctionsException("deadline-exceeded", "late")),
       en().googlePlaceServerDown()},
      {"not JSON", std::make_exception_ptr(GooglePlacesFormatException("nope")), en().googlePlaceServerDown()},
  };
  for (const Case& c : cases) EXPECT_EQ(placeLinkErrorText(&context, c.error), c.text) << c.name;
  const auto denied =
      std::make_exception_ptr(platform::docdb::DocdbError(platform::docdb::ErrorCode::PermissionDenied, "no"));
  // A refusal by the database must not be reported as an unreachable server. Only the difference
  // is checked, so the exact wording stays open.
  EXPECT_NE(placeLinkErrorText(&context, denied), en().googlePlaceServerDown());
}

TEST(PhotoCredit, NamesTheAuthorUnlessItIsGoogle) {
  struct Case {
    QString author;
    QString text;
  } cases[] = {{"Google", "Google Maps"},
               {"  ", "Google Maps"},
               {"", "Google Maps"},
               {QStringLiteral("Eva Nová"), QStringLiteral("Google Maps · Eva Nová")}};
  // The visible text drops the author when it is blank or Google, while the accessible name keeps
  // the raw value: for Google they are "Google Maps" and "Google Maps · Google".
  for (const Case& c : cases) {
    GooglePhotoCredit credit(c.author);
    EXPECT_EQ(credit.text(), c.text) << c.author.toStdString();
    EXPECT_EQ(credit.accessibleName(), "Google Maps · " + c.author);
  }
}

// Signs a user in, points the places client at the loopback proxy and hosts the sheet in a real
// scope. Tests store a wall with wall(), show the sheet with open(), act on it, then call
// waitSaved() before reading storedPlace().
class PlaceLinkSheetTest : public auth::test::AccountsTest {
 protected:
  PlaceLinkSheetTest() {
    // The cache is reached through the class, not an instance, so its content would otherwise
    // carry over from one test to the next.
    GooglePlacesService::resetPhotoCache();
    backend_.auth = auth_.get();
    // The proxy is a member, so it already exists when this body runs and its base address can be
    // asked for.
    qputenv("DORV_PLACES_PROXY_URL", (proxy_.base() + "/placesProxy").toUtf8());
    // The container gets plain pointers to the fixture's backend and database. The clipboard's
    // shared_ptr has an empty owner, so it refers to clipboard_ without ever deleting it.
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            auth::accountsBackendProvider.overrideWithValue(&backend_),
            core::databaseProvider.overrideWithValue(db_.get()),
            core::clipboardProvider.overrideWithValue(
                std::shared_ptr<platform::device::Clipboard>(std::shared_ptr<void>(), &clipboard_))}));
    scope_->resize(480, 820);
    // Child widgets count as visible only when their window is shown, which sheetOpen() depends
    // on.
    scope_->show();
    uid_ = signInAs("Ada", "ada@example.org");
  }
  // The scope goes first, while the database, auth and clipboard it points to still exist, and
  // settle() then lets leftover work finish. Unsetting the variable keeps the proxy address from
  // reaching later tests in the same process.
  ~PlaceLinkSheetTest() override {
    scope_.reset();
    settle();
    qunsetenv("DORV_PLACES_PROXY_URL");
  }
  // Without a placeId the field is left out entirely, which is a different state from storing
  // kNoPlace. The stored document and the returned entity are built from the same map, with the
  // signed-in user as creator.
  WallEntity wall(std::optional<QString> placeId) {
    Map data{{"name", "Boulder Bar"}, {"creatorId", uid_}, {"routeCount", 0}, {"location", "Bratislava"}};
    if (placeId) data.insert("placeId", *placeId);
    serverWrite({Write::set("walls/w1", data)});
    return WallEntity::fromMap("w1", data);
  }
  GooglePlaceLinkSheet* open(const WallEntity& w) {
    // A sheet closed earlier may still be a child of the window, so the new one is found as the
    // one not in this list. Null means no new sheet appeared.
    const QList<GooglePlaceLinkSheet*> before = scope_->window()->findChildren<GooglePlaceLinkSheet*>();
    platform::async::detach(showGooglePlaceLinkSheet(scope_.get(), w));
    settle();
    clock_.advance(400);
    for (GooglePlaceLinkSheet* sheet : scope_->window()->findChildren<GooglePlaceLinkSheet*>())
      if (!before.contains(sheet)) return sheet;
    return nullptr;
  }
  bool sheetOpen() {
    // Qt does not run deleteLater() deletions in every nested event pass, so they are flushed here
    // before looking for sheets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (GooglePlaceLinkSheet* sheet : scope_->window()->findChildren<GooglePlaceLinkSheet*>())
      if (sheet->isVisible()) return true;
    return false;
  }
  // Nullopt stands for a missing document as well as a document without the field.
  std::optional<QString> storedPlace() {
    const auto doc = serverDocument("walls/w1");
    if (!doc || !doc->data.contains("placeId")) return std::nullopt;
    return doc->data.value("placeId").toString();
  }
  // A successful save can destroy the sheet during the wait, so a caller may use its pointer
  // afterwards only when the save is expected to fail. The QPointer turns null on destruction and
  // ends the wait too.
  void waitSaved(GooglePlaceLinkSheet* sheet) {
    QPointer<GooglePlaceLinkSheet> alive(sheet);
    // The database's writes go out on the fake clock: step it while waiting.
    ASSERT_TRUE(processEventsUntil([&] {
      advance(std::chrono::milliseconds(1));
      return !alive || !alive->isSaving();
    }));
    clock_.advance(400);
    settle();
  }

  const ::dorv::test::ScopedLanguage english_{"en"};
  platform::ui::ManualAnimationClock clock_{true};
  LoopbackHttpFake proxy_;
  platform::device::MemoryClipboard clipboard_;
  auth::AccountsBackend backend_;
  // Declared after the proxy, clipboard and backend, so it is also destroyed before them.
  std::unique_ptr<platform::state::ProviderScope> scope_;
  QString uid_;
};

TEST_F(PlaceLinkSheetTest, TheSheetDimsThePageBehindIt) {
  const WallEntity w = wall(std::nullopt);
  const QColor before = scope_->window()->grab().toImage().pixelColor(10, 10);
  ASSERT_NE(open(w), nullptr);
  const QColor behind = scope_->window()->grab().toImage().pixelColor(10, 10);
  // Lightness runs from 0 to 255; a pixel at 250 before must be below 230 now.
  EXPECT_LT(behind.lightness(), before.lightness() - 20) << "a scrim over the page";
}

TEST_F(PlaceLinkSheetTest, RemoveButtonOnlyWhilePhotosAreOnAndAnEmptySaveStoresNone) {
  GooglePlaceLinkSheet* off = open(wall(WallEntity::kNoPlace));
  ASSERT_NE(off, nullptr);
  // A wall with photos off shows an empty field, not the stored marker.
  EXPECT_EQ(off->findChild<QLineEdit*>("googlePlaceInput")->text(), "");
  EXPECT_EQ(off->findChild<QWidget*>("googlePlaceRemove"), nullptr);
  platform::ui::closeOverlay(off);
  clock_.advance(400);
  settle();

  GooglePlaceLinkSheet* sheet = open(wall(std::nullopt));
  ASSERT_NE(sheet, nullptr);
  EXPECT_NE(sheet->findChild<QWidget*>("googlePlaceRemove"), nullptr);
  ::dorv::test::renderToPng(scope_->window(), "place_link_sheet");
  sheet->save();
  waitSaved(sheet);
  // The word itself is stored; a field merely left out would read as nullopt and fail.
  EXPECT_EQ(storedPlace(), QString("none"));
  EXPECT_TRUE(proxy_.requests().isEmpty()) << "an empty field asks the proxy nothing";
  EXPECT_FALSE(sheetOpen()) << "the sheet closed";
}

TEST_F(PlaceLinkSheetTest, APastedLinkIsStoredWithoutAskingTheProxy) {
  GooglePlaceLinkSheet* sheet = open(wall(std::nullopt));
  // The blanks around the link test trimming, and the place id sits in the query_place_id
  // parameter, from which the save must extract it.
  clipboard_.writeText("  https://www.google.com/maps/search/?api=1&query=Gym&query_place_id=" + kPlace + "  ");
  QTest::mouseClick(sheet->findChild<QPushButton*>("googlePlacePaste"), Qt::LeftButton);
  EXPECT_TRUE(sheet->findChild<QLineEdit*>("googlePlaceInput")->text().startsWith("https://"));
  // A second press during the save does nothing.
  sheet->save();
  sheet->save();
  waitSaved(sheet);
  EXPECT_EQ(storedPlace(), kPlace);
  EXPECT_TRUE(proxy_.requests().isEmpty());
}

TEST_F(PlaceLinkSheetTest, ANameIsResolvedAndNothingFoundWritesNothing) {
  // A successful answer with a null place means no match, which is not a proxy failure.
  proxy_.setHandler([](const FakeRequest&) { return FakeAnswer{200, {}, R"({"place":null})"}; });
  GooglePlaceLinkSheet* sheet = open(wall(std::nullopt));
  sheet->findChild<QLineEdit*>("googlePlaceInput")->setText("Boulder Bar Bratislava");
  sheet->save();
  waitSaved(sheet);
  // Stops the test here when the list is empty, since first() below needs an element.
  ASSERT_EQ(proxy_.requests().size(), 1);
  EXPECT_TRUE(proxy_.requests().first().body.contains("\"action\":\"resolve\""));
  EXPECT_EQ(sheet->findChild<QLabel*>("googlePlaceError")->text(), en().googlePlaceInvalidInput());
  EXPECT_EQ(storedPlace(), std::nullopt);
}

TEST_F(PlaceLinkSheetTest, TheSearchListsCandidatesAndATapOnlyFillsTheField) {
  // Only search requests get a candidate; everything else, such as resolving a typed name, is
  // refused with a 502. One handler thus serves both halves of the test.
  proxy_.setHandler([](const FakeRequest& r) -> std::optional<FakeAnswer> {
    if (r.body.contains("\"search\""))
      return FakeAnswer{
          200,
          {},
          QStringLiteral(R"({"candidates":[{"id":"ChIJfirstplace01","name":"Boulder Bar","address":"Pražská 1"}]})")
              .toUtf8()};
    return FakeAnswer{502, {}, R"({"reason":"REQUEST_DENIED"})"};
  });
  GooglePlaceLinkSheet* sheet = open(wall(std::nullopt));
  QTest::mouseClick(sheet->findChild<QPushButton*>("googlePlaceAutoFind"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !sheet->isSearching(); }));
  settle();
  ASSERT_EQ(sheet->candidates().size(), 1);
  EXPECT_EQ(sheet->candidates().first().address, QStringLiteral("Pražská 1"));
  auto* row = sheet->findChild<QPushButton*>("googlePlaceCandidate_0");
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  settle();
  // The row shows a name and address, but the field receives the candidate's id.
  EXPECT_EQ(sheet->findChild<QLineEdit*>("googlePlaceInput")->text(), "ChIJfirstplace01");
  EXPECT_EQ(storedPlace(), std::nullopt) << "a tap does not save";
  ::dorv::test::renderToPng(scope_->window(), "place_link_sheet_candidates");

  // A name the proxy refuses: the refusal's text, the sheet stays open.
  sheet->findChild<QLineEdit*>("googlePlaceInput")->setText("Some gym");
  sheet->save();
  waitSaved(sheet);
  EXPECT_EQ(sheet->findChild<QLabel*>("googlePlaceError")->text(), en().googlePlaceKeyRefused("REQUEST_DENIED"));
}

}  // namespace
}  // namespace dorv::walls

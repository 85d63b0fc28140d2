// The picture of a send as a file: the slug of names and grades, the file name, the three PNG
// sizes, the preview's box, the photo's load and its time limit; the sheet's save into the
// downloads folder (and its failure), and the route page's card, locked until the climber's own
// record says sent.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/assets/assets.h"
#include "core/localization/app_localizations_x.h"
#include "core/theme/app_theme.h"
#include "features/routes/presentation/share/route_post_card.h"
#include "features/routes/presentation/share/route_post_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/directories.h"
#include "platform/device/http_client.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/write.h"
#include "platform/ui/controls.h"
#include "platform/ui/overlay_layer.h"
#include "tests/core/data/fake_data_backend.h"
#include "tests/features/auth/screen_fixture.h"
#include "tests/platform/async/capture.h"
#include "tests/support/legibility.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::routes {
namespace {

using namespace std::chrono_literals;
using platform::device::HttpRequest;
using platform::device::HttpResponse;
using platform::docdb::Map;
using platform::docdb::Write;

// Each language is loaded on its first use and kept in a static map. The reference handed out
// stays valid for the rest of the run, because the map holds a shared pointer to each catalogue.
const l10n::AppLocalizations& catalogue(const char* language) {
  static std::map<std::string, std::shared_ptr<const l10n::AppLocalizations>> loaded;
  auto& slot = loaded[language];
  if (!slot) slot = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags(QString::fromLatin1(language)));
  return *slot;
}

// Encodes a one-colour picture in memory, so the photo tests have real PNG bytes to answer with
// and can recognise the photo again by its size alone.
QByteArray pngOf(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  // The buffer writes straight into `bytes`, so `bytes` has to be declared first and outlive it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Answers nothing until the test says so: the photo's time limit is what ends the wait.
class SilentHttpClient final : public platform::device::HttpClient {
 public:
  platform::async::Task<HttpResponse> send(HttpRequest request) override {
    // The request is recorded before the wait starts, so a test can count it while the answer is
    // still outstanding.
    requests.append(request);
    co_return co_await pending.future();
  }
  QList<HttpRequest> requests;
  platform::async::Completer<HttpResponse> pending;
};

// The limit applies to the finished slug, not to the text: "7C+/8A" becomes "7cplus-8a", nine
// characters, and is cut to "7cplus-8". A text without a single usable letter or digit gives an
// empty slug, which the file name then leaves out.
TEST(RoutePostSlug, SpellsNamesInAsciiAndCutsThem) {
  struct Case {
    const char* name;
    QString text;
    int max;
    QString expected;
  };
  // The two long hall names sit on either side of the limit. "boulder-bar-and-the-big-old-climbin"
  // has 35 characters, so a cut at 36 would end on the dash before "hall", and that dash is
  // dropped. With "climbing" the words fill exactly 36 and nothing more is removed.
  const Case cases[] = {
      {"Slovak letters", QStringLiteral("Žltá cesta"), 36, "zlta-cesta"},
      {"plus of a grade", "6A+", 8, "6aplus"},
      {"plain words", "Boulder Bar", 36, "boulder-bar"},
      {"slash grade cut at 8", "7C+/8A", 8, "7cplus-8"},
      {"only emoji", QStringLiteral("🧗‍♀️🔥"), 36, ""},
      {"unknown grade", "?", 8, ""},
      {"Russian shch", QStringLiteral("Щука"), 36, "shchuka"},
      {"Ukrainian h, i and the soft sign", QStringLiteral("Гребінь"), 36, "hrebin"},
      {"yo and the hard sign", QStringLiteral("Ёлка объезд"), 36, "elka-obezd"},
      {"ligatures", QStringLiteral("Æble Œuvre"), 36, "aeble-oeuvre"},
      {"Polish letters", QStringLiteral("Łódź Żółć"), 36, "lodz-zolc"},
      {"runs of other characters", QStringLiteral("--Ça  va?!--"), 36, "ca-va"},
      {"cut at 36 without a trailing dash", "Boulder Bar and the Big Old Climbin Hall", 36,
       "boulder-bar-and-the-big-old-climbin"},
      {"exactly 36", "Boulder Bar and the Big Old Climbing Hall", 36, "boulder-bar-and-the-big-old-climbing"},
      {"digits stay", "Route 66", 36, "route-66"},
  };
  for (const Case& c : cases) {
    const QString slug = routePostSlug(c.text, c.max);
    EXPECT_EQ(slug, c.expected) << c.name;
    EXPECT_LE(slug.size(), c.max) << c.name;
  }
  // Called without a limit, to pin the default argument. This slug is far shorter than 36, so the
  // check covers the overload's result and not the cut itself.
  EXPECT_EQ(routePostSlug(QStringLiteral("Žltá cesta")), "zlta-cesta") << "36 by default";
}

// The name is "dorv", the catalogue's word for a send, the route, the grade, the wall and the
// format's tag, joined by dashes. A part whose slug is empty takes its dash with it: grade "?" and
// an emoji name leave "dorv-send-boulder-bar-1x1".
TEST(RoutePostFileName, JoinsTheNonEmptyPartsWithTheCataloguesWord) {
  struct Case {
    const char* name;
    const char* language;
    // The fields follow the argument order, grade before route, while the expected names put the
    // route first. Swapping the two here would still compile, as both are strings.
    QString grade, route, wall;
    RoutePostRatio ratio;
    QString expected;
  };
  // The Slovak and Russian rows show that the catalogue's word passes through the same spelling as
  // the names, since a Cyrillic catalogue still yields "prokhozhdenie". The grade is held to eight
  // characters, as "7cplus-8" shows.
  const Case cases[] = {
      {"the worked example", "en", "6A+", QStringLiteral("Žltá cesta"), "Boulder Bar", RoutePostRatio::portrait,
       "dorv-send-zlta-cesta-6aplus-boulder-bar-4x5"},
      {"empty parts leave no doubled dash", "en", "?", QStringLiteral("🔥🔥"), "Boulder Bar", RoutePostRatio::square,
       "dorv-send-boulder-bar-1x1"},
      {"no wall", "en", "7C+/8A", "Arete", "", RoutePostRatio::story, "dorv-send-arete-7cplus-8-9x16"},
      {"Slovak word", "sk", "6A", QStringLiteral("Hrana"), QStringLiteral("Lezecká stena"), RoutePostRatio::portrait,
       "dorv-prelez-hrana-6a-lezecka-stena-4x5"},
      {"Russian word and name", "ru", "5C", QStringLiteral("Щука"), "", RoutePostRatio::square,
       "dorv-prokhozhdenie-shchuka-5c-1x1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(routePostFileName(catalogue(c.language), c.grade, c.route, c.wall, c.ratio), c.expected) << c.name;
}

// Renders one filled-in route in the three formats and decodes the bytes again, so both the
// encoding and the pixel size are checked. The width is 1080 in each case and just the height
// changes.
TEST(RoutePostPng, EachFormatHasItsSizeAndReadsBack) {
  RoutePostData data;
  data.grade = "6A+";
  data.name = QStringLiteral("Žltá cesta");
  data.authors = "Peter, Jana and Eva";
  data.wall = "Boulder Bar";
  data.attempts = 3;
  data.photo = QImage(400, 300, QImage::Format_RGB32);
  data.photo.fill(QColor(120, 90, 60));
  struct Case {
    RoutePostRatio ratio;
    QSize size;
  };
  for (const Case& c : {Case{RoutePostRatio::square, {1080, 1080}}, Case{RoutePostRatio::portrait, {1080, 1350}},
                        Case{RoutePostRatio::story, {1080, 1920}}}) {
    const QByteArray png = renderRoutePostPng(data, c.ratio, catalogue("en"));
    // The first four bytes of the PNG signature are checked before decoding. A failure here stops
    // the test, as the size of an undecodable picture would tell nothing.
    ASSERT_TRUE(png.startsWith("\x89PNG")) << routePostFormat(c.ratio).label.toStdString();
    const QImage back = QImage::fromData(png, "PNG");
    EXPECT_EQ(back.size(), c.size) << routePostFormat(c.ratio).label.toStdString();
  }
  // A null image stands for a route without a photo; the picture must keep its full size then.
  data.photo = QImage();
  EXPECT_EQ(QImage::fromData(renderRoutePostPng(data, RoutePostRatio::portrait, catalogue("en"))).size(),
            QSize(1080, 1350))
      << "a route without a photo renders too";
}

// The box takes the screen's width less 48, at most 520, and its height follows from the format.
// If that height exceeds half the screen's, the height is set to the half and the width is worked
// back from it.
TEST(RoutePostPreview, TheBoxFollowsTheWidthUntilHalfTheScreensHeight) {
  struct Case {
    const char* name;
    QSizeF screen;
    RoutePostRatio ratio;
    QSizeF expected;
  };
  // On 420 x 1200 the width is 420 - 48 = 372, and portrait gives 372 * 1350 / 1080 = 465, below
  // the limit of 600. On 400 x 500 a story 352 wide would be about 626 high, so the height becomes
  // 250 and the width 140.625. On a width of 30 the subtraction would go negative, and the box is
  // empty instead.
  const Case cases[] = {
      {"a tall phone, square", {420, 1200}, RoutePostRatio::square, {372, 372}},
      {"a tall phone, portrait", {420, 1200}, RoutePostRatio::portrait, {372, 465}},
      {"wide: at most 520", {1400, 2400}, RoutePostRatio::portrait, {520, 650}},
      {"narrow and short: story by half the height", {400, 500}, RoutePostRatio::story, {1080.0 * 250 / 1920, 250}},
      {"narrower than the margins", {30, 800}, RoutePostRatio::square, {0, 0}},
  };
  for (const Case& c : cases) {
    const QSizeF box = routePostPreviewSize(c.screen, c.ratio);
    EXPECT_NEAR(box.width(), c.expected.width(), 1e-9) << c.name;
    EXPECT_NEAR(box.height(), c.expected.height(), 1e-9) << c.name;
  }
}

class RoutePostPhotoTest : public ::testing::Test {
 protected:
  // Time moves in these tests when they advance this clock. It is declared before `use_`, which
  // refers to it, so the default scheduler is put back before the clock is destroyed.
  platform::async::FakeScheduler clock_;
  platform::async::ScopedDefaultScheduler use_{clock_};
};

// A photo needs a URL, a 200 answer and a body that decodes. The other cases end with a null image
// rather than an error, so the caller has one "no photo" result to handle. The 404 case carries a
// valid PNG on purpose: the status decides, not the body.
TEST_F(RoutePostPhotoTest, OnlyAnAnsweredPictureIsAPhoto) {
  struct Case {
    const char* name;
    QString url;
    HttpResponse response;
    QSize expected;  // empty: none
  };
  const Case cases[] = {
      {"200 with a picture", "http://photos.test/a.png", {200, {}, pngOf({40, 30}, Qt::red)}, {40, 30}},
      {"not found", "http://photos.test/a.png", {404, {}, pngOf({40, 30}, Qt::red)}, {}},
      {"an empty body", "http://photos.test/a.png", {200, {}, {}}, {}},
      {"bytes that are no picture", "http://photos.test/a.png", {200, {}, "<html>"}, {}},
      {"no URL", "", {200, {}, pngOf({40, 30}, Qt::red)}, {}},
  };
  for (const Case& c : cases) {
    platform::device::FakeHttpClient http;
    // The handler refers to the current case; the client lives inside the same loop pass, so the
    // reference cannot outlast it.
    http.handler = [&c](const HttpRequest&) { return c.response; };
    auto image = platform::async::test::capture(loadRoutePostPhoto(http, c.url, clock_));
    ASSERT_TRUE(platform::async::test::processEventsUntil([&] { return image->done; })) << c.name;
    // A default QSize is -1 x -1 and therefore invalid, which is how the `{}` rows say that no
    // picture is expected.
    if (c.expected.isValid())
      EXPECT_EQ(image->value->size(), c.expected) << c.name;
    else
      EXPECT_TRUE(image->value->isNull()) << c.name;
    // An empty URL must end the load before the network is touched, so no request is recorded for
    // it.
    EXPECT_EQ(http.requests.size(), c.url.isEmpty() ? 0 : 1) << c.name;
  }
}

// Steps to 24.999 s and then by one more millisecond to exactly 25 s, which pins the limit from
// both sides.
TEST_F(RoutePostPhotoTest, APhotoThatDoesNotAnswerIsGivenUpAfter25Seconds) {
  SilentHttpClient http;
  auto image = platform::async::test::capture(loadRoutePostPhoto(http, "http://photos.test/slow.jpg", clock_));
  // The request has to be out before the clock moves; otherwise the wait measured below would not
  // be the wait for an answer.
  ASSERT_EQ(http.requests.size(), 1);
  clock_.advance(24999ms);
  EXPECT_FALSE(image->done) << "still waiting just before the limit";
  clock_.advance(1ms);
  ASSERT_TRUE(image->done);
  EXPECT_FALSE(image->error) << "the time limit gives no photo, not a failure";
  EXPECT_TRUE(image->value->isNull());
}

// Shows a host widget in a 420 x 860 scope and gives the sheet a fake network, a temporary folder
// for downloads and its own analytics. Tests open the sheet directly with `openSheet` or put a
// card into the host's layout.
class RoutePostSheetTest : public auth::test::ScreenTest {
 protected:
  // The asset directory is global state. Its old value is read in the initialiser list, before the
  // body changes it, and the destructor puts it back so later tests see what was set before.
  RoutePostSheetTest() : assetsBefore_(core::assetDirectory()) {
    // The logo is read from the bundle's assets, as the program does; here they are the sources'.
    core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
    directories_ = std::make_shared<platform::device::FolderDirectories>(folder_.path());
    http_ = std::make_shared<platform::device::FakeHttpClient>();
    // The handler reads `photo_` when a request arrives, not when it is installed, and answers any
    // URL with the same picture.
    http_->handler = [this](const HttpRequest&) { return HttpResponse{200, {}, photo_}; };
    host_ = new QWidget;
    auto* layout = new QVBoxLayout(host_);
    layout->addStretch(1);
    scope_->resize(420, 860);
    scope_->setChild(host_);
    scope_->show();
  }
  // A route with one photo and one hold, matching the counts the sheet's data is checked for. Each
  // call builds a new value, so a test may change its copy.
  static ClimbingRoute route(const QString& id = "r1") {
    ClimbingRoute r;
    r.id = id;
    r.wallId = "w1";
    r.name = QStringLiteral("Žltá cesta");
    r.grade = "6A+";
    r.creatorId = "setter";
    // The names are in mixed case and the creator has a surname, so that the authors line has work
    // to do: "peter novák", "Jana" and "eva" are expected as "Peter, Jana and Eva".
    r.creatorName = "peter novák";
    r.coAuthorIds = {"b", "c"};
    r.coAuthorNames = {"Jana", "eva"};
    r.imageUrls = {"http://photos.test/r1.png"};
    RoutePoint hold;
    r.points = {hold};
    return r;
  }
  // Without an argument the sheet gets the fixture's analytics. The result is a plain struct, so a
  // test can replace one service and keep the others.
  RoutePostServices services(core::Analytics* analytics = nullptr) {
    return RoutePostServices{http_, directories_, analytics ? analytics : &analytics_};
  }
  // Settles before returning, so with the fake network the photo load is over and the sheet is
  // ready to save. A test that wants to see the loading state with other services calls
  // `showRoutePostSheet` itself.
  RoutePostSheet* openSheet(int attempts, const QString& wall = "Boulder Bar", ClimbingRoute r = route()) {
    RoutePostSheet* sheet = showRoutePostSheet(host_, attempts, wall, r, services());
    settleUi();
    return sheet;
  }
  // Searches from the window rather than from the host, as the sheet is shown over the page. It
  // returns null when no sheet is open, which is how the locked card is checked.
  RoutePostSheet* shownSheet() const { return scope_->window()->findChild<RoutePostSheet*>(); }

  ~RoutePostSheetTest() override { core::setAssetDirectory(assetsBefore_); }

  const QString assetsBefore_;
  QTemporaryDir folder_;
  std::shared_ptr<platform::device::FolderDirectories> directories_;
  std::shared_ptr<platform::device::FakeHttpClient> http_;
  QByteArray photo_ = pngOf({64, 48}, QColor(90, 120, 60));
  // Usage statistics of a consenting, signed-in climber, as the program records them.
  core::test::FakeDataBackend analyticsBackend_;
  platform::device::MemoryPreferencesStore analyticsPrefs_;
  // Built from `analyticsBackend_` and the inherited fake clock, so it must stay declared after
  // the backend: members are initialised in order of declaration.
  core::Analytics analytics_{analyticsBackend_.backend, core::Analytics::Settings{}, fake_};
  QWidget* host_;
};

TEST_F(RoutePostSheetTest, OpensOnPortraitWithTheRoutesContentAndRecordsTheShare) {
  // The consent is stored before `init` receives the preferences, and the climber is signed in
  // before the sheet opens. The share count further down relies on this setup.
  platform::async::test::capture(analyticsPrefs_.setBool(QStringLiteral("analytics_consent_v1"), true));
  analytics_.init(&analyticsPrefs_);
  analyticsBackend_.auth->setUser(core::test::userOf("ada"));
  settle();
  // Counts the queued share events and checks each one's missing key on the way. It is called once
  // before the sheet opens, so the later 1 is known to come from opening it.
  const auto shares = [this] {
    int n = 0;
    for (const core::AnalyticsEvent& e : analytics_.queue().pending())
      if (e.name == "share_image") {
        ++n;
        EXPECT_FALSE(e.key.has_value()) << "the event has no key";
      }
    return n;
  };
  EXPECT_EQ(shares(), 0);

  RoutePostSheet* sheet = openSheet(3);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(shares(), 1) << "opening the sheet is the event";
  EXPECT_FALSE(sheet->isLoading());
  EXPECT_EQ(sheet->ratio(), RoutePostRatio::portrait);
  // The segments are in the order square, portrait, story, so index 1 is portrait. The clicks in
  // the save test use 2 for story and 0 for square.
  EXPECT_EQ(sheet->findChild<platform::ui::SegmentedButtons*>("routePostRatio")->selectedIndex(), 1);
  const RoutePostData& data = sheet->data();
  EXPECT_EQ(data.attempts, 3);
  EXPECT_EQ(data.name, QStringLiteral("Žltá cesta"));
  EXPECT_EQ(data.wall, "Boulder Bar");
  EXPECT_EQ(data.grade, "6A+");
  EXPECT_EQ(data.authors, "Peter, Jana and Eva") << "every author, by first name";
  EXPECT_EQ(data.photo.size(), QSize(64, 48)) << "the route's first photo";
  // Depends on the asset directory set in the fixture's constructor; the logo is read from there.
  EXPECT_FALSE(data.logo.isNull());
  EXPECT_EQ(data.points.size(), 1);
  ASSERT_EQ(http_->requests.size(), 1);
  EXPECT_EQ(http_->requests[0].url, QUrl("http://photos.test/r1.png"));
  EXPECT_EQ(sheet->findChild<QLabel*>("routePostSheetTitle")->text(), "Image of your send");
  EXPECT_EQ(sheet->findChild<QLabel*>("routePostSaveLabel")->text(), "Download PNG");
  // For a 420 x 860 window the width 372 would need a height of 465, more than half the screen's
  // 430. The box is therefore 344 x 430, rounded to whole pixels for the widget.
  const QSizeF box = routePostPreviewSize(QSizeF(scope_->window()->size()), RoutePostRatio::portrait);
  EXPECT_EQ(sheet->findChild<QWidget*>("routePostPreview")->size(), box.toSize());
}

// Saves twice in different formats within one sheet. This shows that the message belongs to the
// last save, while the loaded photo belongs to the sheet and survives a change of format.
TEST_F(RoutePostSheetTest, SavesThePngIntoDownloadsAndAFormatChangeClearsTheMessage) {
  RoutePostSheet* sheet = openSheet(0);
  ASSERT_NE(sheet, nullptr);
  auto* save = sheet->findChild<QAbstractButton*>("routePostSave");
  ASSERT_TRUE(save->isEnabled());
  auto* ratios = sheet->findChild<platform::ui::SegmentedButtons*>("routePostRatio");
  QTest::mouseClick(ratios, Qt::LeftButton, {}, ratios->segmentRect(2).center());
  EXPECT_EQ(sheet->ratio(), RoutePostRatio::story);
  // The click starts the save and returns while it is still running. The three checks that follow
  // need this moment, so `settleUi` must not come before them.
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_TRUE(sheet->isSaving());
  EXPECT_FALSE(save->isEnabled()) << "saves never overlap";
  EXPECT_EQ(sheet->findChild<QLabel*>("routePostSaveLabel")->text(), "Saving…");
  settleUi();
  EXPECT_FALSE(sheet->isSaving());
  // The sheet adds ".png" to the name built by `routePostFileName`, whose last part is the tag of
  // the chosen format.
  const QString path = QDir(directories_->downloads()).filePath("dorv-send-zlta-cesta-6aplus-boulder-bar-9x16.png");
  ASSERT_TRUE(QFile::exists(path)) << sheet->message().value_or("no message").toStdString();
  EXPECT_EQ(QImage(path).size(), QSize(1080, 1920)) << "the saved file opens as the story picture";
  ASSERT_TRUE(sheet->message().has_value());
  EXPECT_FALSE(sheet->messageIsError());
  EXPECT_EQ(*sheet->message(), "Image saved: " + QDir::toNativeSeparators(path));
  EXPECT_TRUE(sheet->findChild<QWidget*>("routePostMessageRow")->isVisible());

  QTest::mouseClick(ratios, Qt::LeftButton, {}, ratios->segmentRect(0).center());
  EXPECT_EQ(sheet->ratio(), RoutePostRatio::square);
  EXPECT_FALSE(sheet->message().has_value()) << "a new format clears the message";
  EXPECT_FALSE(sheet->data().photo.isNull()) << "and keeps the photo";
  // The count is still 1 after two formats, so changing the format redraws from the photo in
  // memory.
  EXPECT_EQ(http_->requests.size(), 1) << "loaded once";
  QTest::mouseClick(save, Qt::LeftButton);
  settleUi();
  // The tag in the name keeps the formats apart: the square picture is a second file beside the
  // story, not a replacement.
  EXPECT_EQ(QImage(QDir(directories_->downloads()).filePath("dorv-send-zlta-cesta-6aplus-boulder-bar-1x1.png")).size(),
            QSize(1080, 1080));
}

TEST_F(RoutePostSheetTest, AFolderThatCannotBeWrittenShowsTheFailureAndTheSheetStays) {
  // A file where the downloads folder should be: neither the folder nor the picture can be made.
  QFile blocker(QDir(folder_.path()).filePath("downloads"));
  // Opening for writing creates the file, and it may stay empty: a plain file with that name is
  // enough to prevent a folder there.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  RoutePostSheet* sheet = openSheet(2);
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(sheet->findChild<QAbstractButton*>("routePostSave"), Qt::LeftButton);
  settleUi();
  ASSERT_TRUE(sheet->message().has_value());
  EXPECT_TRUE(sheet->messageIsError());
  EXPECT_EQ(*sheet->message(), catalogue("en").routePostSaveFailed());
  // After a failure the saving state has to end just as after a success; if it stayed set, the
  // button would remain disabled and no second try would be possible.
  EXPECT_FALSE(sheet->isSaving());
  EXPECT_TRUE(sheet->findChild<QAbstractButton*>("routePostSave")->isEnabled()) << "the climber can try again";
  EXPECT_EQ(shownSheet(), sheet);
}

TEST_F(RoutePostSheetTest, APhotoThatNeverAnswersLeavesThePictureWithoutItAfter25Seconds) {
  auto silent = std::make_shared<SilentHttpClient>();
  RoutePostServices s = services();
  // Replaces the network in this copy of the services alone; the folder and the analytics stay the
  // fixture's.
  s.http = silent;
  RoutePostSheet* sheet = showRoutePostSheet(host_, 1, "Boulder Bar", route(), s);
  settleUi();
  ASSERT_TRUE(sheet->isLoading());
  EXPECT_FALSE(sheet->findChild<QAbstractButton*>("routePostSave")->isEnabled()) << "nothing to save while loading";
  // 24 s and then 1 s add up to the photo's limit of 25 s. The sheet must still be loading after
  // the first step, and afterwards it offers the picture without a photo.
  advance(24s);
  settle();
  EXPECT_TRUE(sheet->isLoading());
  advance(1s);
  settleUi();
  EXPECT_FALSE(sheet->isLoading());
  EXPECT_TRUE(sheet->data().photo.isNull());
  EXPECT_TRUE(sheet->findChild<QAbstractButton*>("routePostSave")->isEnabled());
}

// Follows one card through signed out, signed in without a send, and sent, without rebuilding it.
// What the card shows must therefore come from the records as they change, and the sheet it opens
// must receive the attempts and wall name the card has found.
TEST_F(RoutePostSheetTest, TheCardStaysLockedUntilTheClimbersOwnRecordSaysSent) {
  // The spaces around the wall's name are deliberate; the card and the sheet are both expected to
  // show it trimmed.
  serverWrite({Write::set("walls/w1", Map{{"name", "  Boulder Bar "}, {"creatorId", "setter"}, {"hidden", false}})});
  auto* card = new RoutePostCard(route());
  card->setServices(services());
  host_->layout()->addWidget(card);
  settleUi();
  EXPECT_FALSE(card->isVisible()) << "signed out: nothing";

  // The uid is needed for the record's document id, which is the uid and the route id joined by an
  // underscore.
  const QString uid = signInAs("Ada", "ada@example.org");
  // Another climber's send and the climber's own tries do not unlock it.
  serverWrite({Write::set("userRouteStats/other_r1",
                          Map{{"uid", "other"}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 1}, {"sent", true}}),
               Write::set("userRouteStats/" + uid + "_r1",
                          Map{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 2}, {"sent", false}})});
  settleUi();
  ASSERT_TRUE(card->isVisible());
  EXPECT_FALSE(card->isUnlocked());
  EXPECT_EQ(card->findChild<QLabel*>("routePostCardTitle")->text(), "Image of your send");
  EXPECT_EQ(card->findChild<QLabel*>("routePostCardHint")->text(), "Unlocks when you send the route.");
  EXPECT_FALSE(card->findChild<QWidget*>("routePostCardDownload")->isVisible());
  ::dorv::test::renderToPng(scope_.get(), "route_post_card_locked", 420, 200);
  // The tap area exists on a locked card too, so the click does reach it; the check is that no
  // sheet follows.
  QTest::mouseClick(card->findChild<QWidget*>("routePostCardTap"), Qt::LeftButton);
  settleUi();
  EXPECT_EQ(shownSheet(), nullptr) << "a locked card does not react";

  // Writes to the same document id as before, so the climber's record changes from 2 tries without
  // a send to 3 with one.
  serverWrite({Write::set("userRouteStats/" + uid + "_r1",
                          Map{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 3}, {"sent", true}})});
  settleUi();
  EXPECT_TRUE(card->isUnlocked()) << "the send unlocks it on the same page";
  EXPECT_EQ(card->findChild<QLabel*>("routePostCardHint")->text(), "Download a post for social media.");
  EXPECT_TRUE(card->findChild<QWidget*>("routePostCardDownload")->isVisible());
  EXPECT_EQ(card->attempts(), 3);
  EXPECT_EQ(card->wallName(), "Boulder Bar") << "trimmed";
  ::dorv::test::renderToPng(scope_.get(), "route_post_card_unlocked", 420, 200);
  QTest::mouseClick(card->findChild<QWidget*>("routePostCardTap"), Qt::LeftButton);
  settleUi();
  RoutePostSheet* sheet = shownSheet();
  ASSERT_NE(sheet, nullptr) << "an unlocked card opens the sheet";
  // The 3 comes from the stored record by way of the card, as this test passes no attempts itself.
  EXPECT_EQ(sheet->data().attempts, 3);
  EXPECT_EQ(sheet->data().wall, "Boulder Bar");
}

TEST_F(RoutePostSheetTest, InSlovakTheSheetInEachFormatAndBothCardsReadInBothThemes) {
  // Set before the cards and the sheet are built, and in force until the end of the test.
  const ::dorv::test::ScopedLanguage slovak("sk");
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "setter"}, {"hidden", false}}),
               Write::set("userRouteStats/" + uid + "_r1",
                          Map{{"uid", uid}, {"routeId", "r1"}, {"wallId", "w1"}, {"attempts", 0}, {"sent", true}})});
  // The climber's record exists for r1 alone, so the first card is unlocked and the second locked,
  // and one page shows both states. A send with 0 attempts is a flash.
  host_->layout()->addWidget(new RoutePostCard(route("r1")));
  host_->layout()->addWidget(new RoutePostCard(route("r2")));
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    settleUi();
    const QString theme = dark ? "dark" : "light";
    // The result must be above 0, so that a page on which no text was found cannot pass as
    // legible.
    EXPECT_GT(::dorv::test::expectLegibleTexts(scope_.get(), "the cards, " + theme.toStdString()), 0);
    ::dorv::test::renderToPng(scope_.get(), "route_post_cards_sk_" + theme, 420, 860);
    RoutePostSheet* sheet = openSheet(0);
    ASSERT_NE(sheet, nullptr);
    for (const RoutePostRatio ratio : {RoutePostRatio::square, RoutePostRatio::portrait, RoutePostRatio::story}) {
      sheet->setRatio(ratio);
      settleUi();
      const std::string where = routePostFormat(ratio).fileTag.toStdString() + ", " + theme.toStdString();
      EXPECT_EQ(sheet->findChild<QLabel*>("routePostSheetTitle")->text(), QStringLiteral("Obrázok vášho prelezu"))
          << where;
      EXPECT_GT(::dorv::test::expectLegibleTexts(scope_.get(), "the sheet, " + where), 0);
      ::dorv::test::renderToPng(scope_.get(), "route_post_sheet_sk_" + routePostFormat(ratio).fileTag + "_" + theme,
                                420, 860);
    }
    // The sheet has to be gone before the next theme, or the check of the cards would run with it
    // still open over them.
    platform::ui::closeOverlay(sheet);
    settleUi();
  }
  // The theme is global, so the light one is set again for the tests that follow.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

}  // namespace
}  // namespace dorv::routes

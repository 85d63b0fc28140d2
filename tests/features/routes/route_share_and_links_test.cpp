// Sharing a route and coming back through its link: the QR sheet's code read back by the project's
// decoder at the sheet's size in both looks, its copy pill and 2-second state, the short-link
// document written in the background, the resolver's slug rules, errors and time limit, the map
// position image and its dot, and the routes feature's registered screens.
#include <gtest/gtest.h>

#include <QTextDocument>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "core/data/database_provider.h"
#include "app/register_program.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/device_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/short_links.h"
#include "core/widgets/qr_view.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/presentation/screens/route_detail_screen.h"
#include "features/routes/presentation/widgets/route_map_cards.h"
#include "features/routes/presentation/share/route_qr_sheet.h"
#include "features/routes/presentation/screens/short_link_resolver_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/device/haptics.h"
#include "platform/device/qr_code.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"
#include "tests/support/screen_fixture.h"
#include "tests/features/routes/route_photo_fixture.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::routes::editor {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// The program as a user meets it, with the page a sheet opens over: the route table, the short-link
// resolver and the route page the program registers, the clipboard and haptics of the fixture.
class ShareTest : public ::dorv::test::ScreenTest {
 protected:
  // The theme is static and some tests here switch it. Resetting it in the destructor also covers
  // a test that an ASSERT leaves early.
  ~ShareTest() override { core::AppTheme::setCurrent(core::AppTheme::lightTheme()); }

  // The program's window at home, opened on first use (after the test's sign-in, when it has one).
  ::dorv::test::ProgramWindow& window() {
    // Built on demand, because the program should start with the user already signed in. Later
    // calls return the same window, so its navigation state carries through the test.
    if (!window_) window_ = std::make_unique<::dorv::test::ProgramWindow>(*this, "/home", 420);
    return *window_;
  }
  // The top-level widget, so a grab shows the page together with a sheet lying over it.
  QWidget* view() { return window().root->window(); }
  RouteQrSheet* openSheet(const QString& wallId, const QString& routeId, const QString& name, const QString& grade) {
    // The sheet opens over whatever page is on top. Settling afterwards finishes the pending work,
    // including the short-link write that a test below reads back at once.
    RouteQrSheet* sheet = showRouteQrSheet(window().topPage(), wallId, routeId, name, grade);
    settleUi();
    return sheet;
  }
  // Do not use the sheet's pointer after this call: closing destroys the sheet, as the copy test
  // checks with a QPointer.
  void closeSheet(QWidget* sheet) {
    platform::ui::closeOverlay(sheet);
    settleUi();
  }
  // Null when the top page is not a resolver, which the tests use as proof that a link has moved
  // on to its target.
  ShortLinkResolverScreen* resolver() { return qobject_cast<ShortLinkResolverScreen*>(window().topPage()); }
  // Reads the fixture's clipboard, and gives an empty string when it holds no text.
  QString copied() const { return devices_.clipboard->readText().value_or(QString()); }

  std::unique_ptr<::dorv::test::ProgramWindow> window_;
};

TEST_F(ShareTest, TheSheetsCodeReadsBackAsTheLinkInBothLooks) {
  const ::dorv::test::ScopedLanguage russian("ru");
  signInAs("Ada", "ada@example.org");
  for (const bool dark : {false, true}) {
    // The look has to be set before the sheet opens, so that the sheet is built with its colours.
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    RouteQrSheet* sheet = openSheet("w1", "r1", "Arete", "6A");
    ASSERT_NE(sheet, nullptr);
    // Mind the order of the ids: routeUrl() takes the route first and the wall second, while
    // openSheet() takes the wall first. Both are plain strings, so a swap would compile.
    const QString link = core::ShortLinkService::routeUrl("r1", "w1");
    EXPECT_EQ(sheet->link(), link);
    EXPECT_TRUE(link.startsWith("https://"));
    EXPECT_EQ(sheet->displayLink(), core::ShortLinkService::routeDisplayUrl("r1", "w1"));
    core::QrView* qr = sheet->qrView();
    EXPECT_EQ(qr->size(), QSize(RouteQrSheet::kQrSize, RouteQrSheet::kQrSize));
    EXPECT_EQ(qr->style().eyes, core::QrShape::round);
    EXPECT_EQ(qr->style().modules, core::QrShape::round);
    // Two ways to the same code: grab() takes the widget as painted on the sheet, and render(1)
    // draws the image directly. Each must decode to exactly one code holding the full link.
    EXPECT_EQ(platform::device::decodeQr(qr->grab().toImage()), QStringList{link}) << (dark ? "dark" : "light");
    EXPECT_EQ(platform::device::decodeQr(qr->render(1)), QStringList{link});
    if (dark) {
      // The code keeps a white background in the dark look instead of following the theme.
      EXPECT_EQ(qr->style().background, QColor(Qt::white)) << "a white code in the dark look";
    } else {
      EXPECT_EQ(qr->style().foreground, QColor(0x17, 0x69, 0xCC)) << "the accent in the light look";
    }
    ::dorv::test::renderToPng(view(), QStringLiteral("route_qr_sheet_%1").arg(dark ? "dark" : "light"), 420, 800);
    // Closed before the next pass, so the dark look is checked on a new sheet and not on the light
    // one.
    closeSheet(sheet);
  }
}

TEST_F(ShareTest, TheSheetDimsThePageBehindItAsTheOtherSheetsDo) {
  signInAs("Ada", "ada@example.org");
  window().resize(420);
  // Taken before the sheet opens. The point is near the window's corner, where the page shows and
  // not the sheet.
  const QColor before = view()->grab().toImage().pixelColor(10, 10);
  RouteQrSheet* sheet = openSheet("w1", "r1", "Arete", "6A");
  ASSERT_NE(sheet, nullptr);
  const QColor behind = view()->grab().toImage().pixelColor(10, 10);
  // Lightness runs from 0 to 255, so a drop of more than 20 is a visible dimming and not a
  // rounding difference.
  EXPECT_LT(behind.lightness(), before.lightness() - 20) << "a scrim over the page";
  closeSheet(sheet);
}

// A name in Hebrew keeps its own run: the grade after it stays after it, with markup as text.
TEST_F(ShareTest, TheTitleIsolatesTheNameFromTheGrade) {
  signInAs("Ada", "ada@example.org");
  // Mixes right-to-left letters with something that looks like a tag, to check direction and
  // escaping in one title.
  const QString name = QString::fromUtf8("Cesta שלום <b>");
  RouteQrSheet* sheet = openSheet("w1", "r1", name, "6A+");
  ASSERT_NE(sheet, nullptr);
  auto* title = sheet->findChild<QLabel*>("routeQrTitle");
  ASSERT_NE(title, nullptr);
  // The label holds HTML, so it is parsed here to get the text a reader sees. An unescaped <b>
  // would be taken as markup and be missing from the plain text.
  QTextDocument shown;
  shown.setHtml(title->text());
  // U+2068 opens a directional isolate and U+2069 closes it. Without the pair, the Hebrew letters
  // could affect where the "6A+" after them is placed.
  EXPECT_EQ(shown.toPlainText(), QChar(0x2068) + name + QChar(0x2069) + " 6A+");
  ::dorv::test::renderToPng(view(), "route_qr_sheet_hebrew_name", 420, 800);
  closeSheet(sheet);
}

TEST_F(ShareTest, CopyingShowsCopiedForTwoSecondsAfterTheLastCopy) {
  RouteQrSheet* sheet = openSheet("w1", "r1", "Arete", "6A");
  platform::device::RecordingHaptics& haptics = *devices_.haptics;
  auto* chip = sheet->findChild<QLabel*>("routeQrCopyLabel");
  ASSERT_NE(chip, nullptr);
  // The expected texts are looked up in the sheet's own language, so the test does not depend on
  // which one is active.
  const auto en = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags(core::l10nOf(sheet).localeName()));
  EXPECT_EQ(chip->text(), en->routeQrCopy());
  sheet->copyLink();
  EXPECT_EQ(copied(), sheet->link()) << "the full link, with its scheme";
  EXPECT_TRUE(sheet->isCopied());
  EXPECT_EQ(chip->text(), en->commonCopiedShort());
  // One copy gives exactly one light impact.
  EXPECT_EQ(haptics.performed, QList<platform::device::HapticCue>{platform::device::HapticCue::lightImpact});
  // The second copy comes at 1000 ms. At 2500 ms the first copy's two seconds are long over, yet
  // the state holds; at 3100 ms the second copy's have passed as well, and the label returns.
  advanceUi(1000ms);
  sheet->copyLink();  // a second copy restarts the two seconds
  advanceUi(1500ms);
  EXPECT_TRUE(sheet->isCopied());
  advanceUi(600ms);
  EXPECT_FALSE(sheet->isCopied());
  EXPECT_EQ(chip->text(), en->routeQrCopy());

  // Tapping the code copies too; closing the sheet stops its timer.
  QWidget* code = sheet->findChild<QWidget*>("routeQrCodeTap");
  ASSERT_NE(code, nullptr);
  QTest::mouseClick(code, Qt::LeftButton);
  EXPECT_TRUE(sheet->isCopied());
  // A QPointer turns null when its object is destroyed, so it can be asked after the sheet is
  // closed.
  QPointer<RouteQrSheet> alive(sheet);
  closeSheet(sheet);
  // Longer than the two-second state started by the tap just before, so a timer left running would
  // fire within this wait.
  advanceUi(3000ms);
  EXPECT_TRUE(alive.isNull()) << "the sheet and its timer are gone";
}

TEST_F(ShareTest, OpeningTheSheetWritesTheShortLinkInTheBackground) {
  signInAs("Ada", "ada@example.org");
  struct Case {
    const char* name;
    QString routeId, routeName, grade;
    // No value means the field must be missing from the document, not present and empty.
    std::optional<QString> storedName, storedGrade;
  };
  // Fifty characters over the 200 that are stored.
  const QString longName(250, QLatin1Char('n'));
  // The links name routes that exist, under their own names.
  serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "u9"}}),
               Write::set("walls/w1/routes/r1", {{"name", "  Arete "}, {"creatorId", "u9"}}),
               Write::set("walls/w1/routes/r2", {{"name", "Bulge"}, {"creatorId", "u9"}}),
               Write::set("walls/w1/routes/r3", {{"name", longName}, {"creatorId", "u9"}})});
  // What is stored differs from what is passed in: "  Arete " becomes "Arete", " 6A " becomes
  // "6A", an empty grade leaves its field out, and 250 characters become 200.
  const Case cases[] = {
      {"name and grade", "r1", "  Arete ", " 6A ", QString("Arete"), QString("6A")},
      {"no grade", "r2", "Bulge", "", QString("Bulge"), std::nullopt},
      {"a long name is cut to 200", "r3", longName, "7A", longName.left(200), QString("7A")},
  };
  for (const Case& c : cases) {
    RouteQrSheet* sheet = openSheet("w1", c.routeId, c.routeName, c.grade);
    // The last segment of the link is also the id of the short-link document.
    const QString slug = sheet->link().section('/', -1);
    const auto doc = serverDocument("shortLinks/" + slug);
    ASSERT_TRUE(doc.has_value()) << c.name;
    EXPECT_EQ(doc->data.value("wallId").toString(), "w1") << c.name;
    EXPECT_EQ(doc->data.value("routeId").toString(), c.routeId) << c.name;
    // contains() is asked first because reading a missing field as a string gives an empty one,
    // which would hide the difference between no name and an empty name.
    EXPECT_EQ(doc->data.contains("routeName") ? std::optional<QString>(doc->data.value("routeName").toString())
                                              : std::nullopt,
              c.storedName)
        << c.name;
    EXPECT_EQ(doc->data.contains("routeGrade") ? std::optional<QString>(doc->data.value("routeGrade").toString())
                                               : std::nullopt,
              c.storedGrade)
        << c.name;
    auto* title = sheet->findChild<QLabel*>("routeQrTitle");
    // Trimming and cutting apply to the stored document only. The title keeps the name as passed
    // in, escaped because the label holds HTML.
    EXPECT_TRUE(title->text().contains(c.routeName.toHtmlEscaped())) << c.name << ": the title shows the whole name";
    closeSheet(sheet);
  }
  // The same route always gives the same link.
  EXPECT_EQ(core::ShortLinkService::routeUrl("r1", "w1"), core::ShortLinkService::routeUrl("r1", "w1"));
}

TEST_F(ShareTest, TheResolverChecksTheSlugAndTheStoredIds) {
  signInAs("Ada", "ada@example.org");
  struct Case {
    const char* name;
    QString slug;
    std::optional<Map> stored;  // at shortLinks/<the slug as stored>
    QString storedAs;
    // No value for a link that resolves.
    std::optional<ShortLinkResolverScreen::ErrorKind> error;
    QString location;  // where a resolved link goes
  };
  using Kind = ShortLinkResolverScreen::ErrorKind;
  // The kinds follow the stage that stops the link. A malformed slug or an unusable stored id is
  // invalid, a well-formed slug without a document is notFound, and an id of the wrong type is
  // loadFailed. An id of spaces only counts as empty.
  const Case cases[] = {
      {"trimmed and lower case", " AbC ", Map{{"wallId", "w1"}, {"routeId", "r1"}}, "abc", std::nullopt,
       "/walls/w1/route/r1"},
      {"too short", "ab", std::nullopt, "", Kind::invalid, ""},
      {"too long", QString(81, QLatin1Char('a')), std::nullopt, "", Kind::invalid, ""},
      {"a dot", "a.b", std::nullopt, "", Kind::invalid, ""},
      {"a stored id with a slash", "slash1", Map{{"wallId", "w1"}, {"routeId", "r/1"}}, "slash1", Kind::invalid, ""},
      {"an empty stored id", "empty1", Map{{"wallId", "w1"}, {"routeId", "  "}}, "empty1", Kind::invalid, ""},
      {"no such link", "nothing", std::nullopt, "", Kind::notFound, ""},
      {"a stored id that is not a text", "number1", Map{{"wallId", "w1"}, {"routeId", 42}}, "number1", Kind::loadFailed,
       ""},
  };
  for (const Case& c : cases) {
    // Stored under the normalized slug and not the typed one: " AbC " can only resolve if the
    // resolver itself turns it into "abc".
    if (c.stored) serverWrite({Write::set("shortLinks/" + c.storedAs, *c.stored)});
    // Back home first, so that a resolver still on top from the last case is not taken for this
    // one.
    window().router()->go("/home");
    settleUi();
    // Encoding keeps the spaces of " AbC " in the path, so trimming is left to the resolver.
    window().router()->push("/r/" + QString::fromUtf8(QUrl::toPercentEncoding(c.slug)));
    settleUi();
    if (c.location.isEmpty()) {
      ShortLinkResolverScreen* screen = resolver();
      ASSERT_NE(screen, nullptr) << c.name;
      EXPECT_FALSE(screen->isLoading()) << c.name;
      EXPECT_EQ(screen->errorKind(), c.error) << c.name;
    } else {
      EXPECT_EQ(window().router()->location(), c.location) << c.name;
      // A resolver still on top would show its page instead of the route.
      EXPECT_EQ(resolver(), nullptr) << c.name << ": no resolver is left behind";
    }
  }
  struct SlugCase {
    QString slug;
    std::optional<QString> normalized;
  };
  // Checks the length limits at their edges: 80 characters pass and 81 fail, 3 pass and 2 fail.
  // Digits, underscore and hyphen are accepted, a dot is not.
  const SlugCase slugs[] = {
      {" AbC ", QString("abc")},        {"ab", std::nullopt},  {QString(80, 'z'), QString(80, 'z')},
      {QString(81, 'z'), std::nullopt}, {"a.b", std::nullopt}, {"a_b-9", QString("a_b-9")}};
  for (const SlugCase& c : slugs)
    EXPECT_EQ(ShortLinkResolverScreen::normalizedSlug(c.slug), c.normalized) << c.slug.toStdString();
  // Ids are checked apart from slugs. A slash would add a segment to the target path and an empty
  // id would leave one out. Capitals are fine here, since ids are not lower-cased.
  EXPECT_FALSE(ShortLinkResolverScreen::safeTarget("w1", "r/1"));
  EXPECT_FALSE(ShortLinkResolverScreen::safeTarget("", "r1"));
  EXPECT_TRUE(ShortLinkResolverScreen::safeTarget("w_1", "R-1"));
}

TEST_F(ShareTest, NoAnswerWithinTenSecondsOffersARetry) {
  signInAs("Ada", "ada@example.org");
  // Written before the latency is raised, so the document is in place and only the resolver's read
  // is slow.
  serverWrite({Write::set("shortLinks/slow1", Map{{"wallId", "w1"}, {"routeId", "r1"}})});
  // Twice the resolver's limit, so the time-out ends the loading and not a late answer.
  transport_->setLatency(20s);
  window().router()->push("/r/slow1");
  settleUi();
  ShortLinkResolverScreen* screen = resolver();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isLoading());
  advanceUi(9000ms);
  EXPECT_TRUE(screen->isLoading());
  // 9000 and 1100 ms make 10.1 seconds, just past the limit, while the answer is still on its way.
  advanceUi(1100ms);
  settleUi();
  ASSERT_FALSE(screen->isLoading());
  EXPECT_EQ(screen->errorKind(), ShortLinkResolverScreen::ErrorKind::loadFailed);
  auto* message = screen->findChild<QLabel*>("shortLinkMessage");
  EXPECT_EQ(message->text(), core::l10nOf(screen).errorOffline());
  EXPECT_TRUE(screen->findChild<QWidget*>("shortLinkSecondary")->isVisibleTo(screen)) << "the way home under the retry";
  ::dorv::test::renderToPng(view(), "short_link_failed", 420, 800);
  // Set back before the retry, which would otherwise run into the same limit.
  transport_->setLatency(0ms);
  screen->resolve();
  // Checked before settling, because with no latency the answer arrives during settleUi() and the
  // loader is gone afterwards.
  EXPECT_TRUE(screen->isLoading()) << "retry shows the loader again";
  settleUi();
  EXPECT_EQ(window().router()->location(), "/walls/w1/route/r1");
}

TEST(RouteMapPositionImageTest, TheDotAndTheTouchedPosition) {
  // The dot: where the fractions fall, the same size on any box; repaints only for a new place.
  struct DotCase {
    double x, y;
    QSizeF area;
    QPointF centre;
  };
  // The centre is x times the width and y times the height: 0.5 of 640 is 320 and 0.25 of 320 is
  // 80. Fractions outside 0 to 1 are not clamped, so 1.2 of 100 lies at 120, outside the box.
  const DotCase dots[] = {{0, 0, {300, 200}, {0, 0}},
                          {1, 1, {300, 200}, {300, 200}},
                          {0.5, 0.25, {640, 320}, {320, 80}},
                          {1.2, -0.1, {100, 100}, {120, -10}}};
  for (const DotCase& c : dots) {
    const RouteMapDotPainter dot{c.x, c.y};
    EXPECT_EQ(dot.centre(c.area), c.centre) << c.x << "," << c.y;
  }
  // The inner parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma would split the macro's argument.
  EXPECT_TRUE((RouteMapDotPainter{0.2, 0.4}).shouldRepaint({0.2, 0.3}));
  EXPECT_FALSE((RouteMapDotPainter{0.2, 0.4}).shouldRepaint({0.2, 0.4}));

  // Holds back image requests until the test answers or fails them, which makes the loading state
  // observable. Declared before the window and the views that load through it, so it is destroyed
  // after them.
  routes::test::FakeImageLoader images;
  const auto window = ::dorv::test::windowLoadingWith(images);
  platform::async::FakeScheduler fake;
  // Makes the fake the default scheduler until the end of the test. The fake is declared first, so
  // it outlives this scope.
  platform::async::ScopedDefaultScheduler useFake(fake);
  struct Case {
    const char* name;
    QSize image;  // empty: the image fails
    double shownRatio;
  };
  // The shown ratio is width over height, kept between 0.4 and 3: 4000 by 1000 is 4 and shows at
  // 3, 500 by 2000 is 0.25 and shows at 0.4. With no image there is no ratio to take, and the box
  // is square.
  const Case cases[] = {{"a panorama of 4 shows at 3", {4000, 1000}, 3.0},
                        {"a tall plan of 0.25 shows at 0.4", {500, 2000}, 0.4},
                        {"a plain 3:2 map", {1500, 1000}, 1.5},
                        {"a broken map is square", {}, 1.0}};
  for (const Case& c : cases) {
    // Declared before the view, whose callback holds a reference to it.
    QList<QPointF> taps;
    RouteMapPositionImage view(
        "https://files/map.jpg", 0.5, std::nullopt,
        [&](double x, double y) {
          taps.append({x, y});
        },
        window.get());
    // Nothing has been answered yet, so the ratio is unknown and a fixed height stands in.
    EXPECT_EQ(view.heightForWidth(300), RouteMapPositionImage::kLoadingHeight) << c.name << ": loading";
    if (c.image.isEmpty())
      images.fail("https://files/map.jpg");
    else
      images.answer("https://files/map.jpg", c.image);
    ::dorv::test::settleUntilIdle({.scheduler = &fake});
    EXPECT_DOUBLE_EQ(view.shownRatio(), c.shownRatio) << c.name;
    // At a width of 300 the four cases give heights of 100, 750, 200 and 300.
    EXPECT_EQ(view.heightForWidth(300), int(std::lround(300 / c.shownRatio))) << c.name;
    EXPECT_FALSE(view.dotPainter().has_value()) << c.name << ": an x without a y shows no dot";
    // No layout manages the view here, so the test gives it the height it asks for.
    view.resize(300, view.heightForWidth(300));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(299, 10));
    // Built by hand to place a press outside the 300-wide view, to the right and above. Sent
    // directly, it reaches the view although the point is not over it.
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(320, -5), QPointF(320, -5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &outside);
    // Only presses were sent and no release, so two reports mean the view does not wait for the
    // finger to lift.
    ASSERT_EQ(taps.size(), 2) << c.name << ": reported on touch-down";
    EXPECT_NEAR(taps[0].x(), 299.0 / 300, 1e-9) << c.name;
    // 320 of 300 would be more than 1 and -5 would be below 0, so both are pulled to the nearest
    // edge.
    EXPECT_EQ(taps[1], QPointF(1, 0)) << c.name << ": clamped into the box";
    // The cases share one address, so requests left over from this one must not be matched by the
    // next answer.
    images.pending.clear();
  }
}

TEST(RoutesRegistrationTest, TheRoutePageAndTheResolverAreRegistered) {
  // Uses the program's whole registration instead of the feature's own, so a screen missing from
  // the real start-up is noticed.
  app::registerProgram();
  for (const char* name : {"RouteDetailScreen", "ShortLinkResolverScreen"})
    EXPECT_TRUE(core::ScreenRegistry::has(name)) << name;
  // Built without a parent, so the pointer owns the page and frees it even when an ASSERT ends the
  // test early.
  std::unique_ptr<QWidget> page(core::ScreenRegistry::build(
      "RouteDetailScreen", {"/walls/w1/route/r1", {{"wallId", "w1"}, {"routeId", "r1"}}, {}}));
  auto* route = qobject_cast<RouteDetailScreen*>(page.get());
  ASSERT_NE(route, nullptr) << "no placeholder any more";
  // Shows that the page took its route id from the path parameters.
  EXPECT_EQ(route->currentRouteId(), "r1");
  // The resolver reads its slug from the path parameter of that name. Only the type of the page is
  // checked, not where the link leads.
  std::unique_ptr<QWidget> resolverPage(
      core::ScreenRegistry::build("ShortLinkResolverScreen", {"/r/abc", {{"slug", "abc"}}, {}}));
  EXPECT_NE(qobject_cast<ShortLinkResolverScreen*>(resolverPage.get()), nullptr);
}

}  // namespace
}  // namespace dorv::routes::editor

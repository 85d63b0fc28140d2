// The places proxy client against a loopback stand-in for the proxy, on the fake scheduler: the
// requests it sends, how it reads answers and errors, its time limits, and the photo cache.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "features/walls/data/google_places_service.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/scheduler.h"
#include "platform/functions/functions_client.h"
#include "tests/features/map/loopback_http_fake.h"
#include "tests/platform/async/capture.h"

namespace dorv::walls {
namespace {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using test::FakeAnswer;
using test::FakeRequest;
using test::LoopbackHttpFake;

// Sixteen characters beginning with ChIJ: long enough to pass as a bare id, and recognisable when
// it stands inside a Google link.
const QString kPlace = QStringLiteral("ChIJabcdefghijkl");

// A text that is itself an id is taken as it stands. In a link query_place_id comes first, then
// place_id, then a ChIJ id in the path, and an id that is too short passes the turn on:
// query_place_id=short gives way to place_id=Abcdefghijkl_-. The search inside a text needs a
// Google host, with or without a scheme, so an id in the middle of an ordinary sentence is not
// picked up.
TEST(PlaceIdRules, ExtractAndValidateWhatOwnersPaste) {
  const QString id = QStringLiteral("ChIJN1t_tDeuEmsRUsoyG83frY4");
  struct Case {
    const char* name;
    QString text;
    std::optional<QString> expected;
  } cases[] = {
      {"bare ChIJ id with blanks", "  " + id + " \n", id},
      {"share link with query_place_id",
       "https://www.google.com/maps/search/?api=1&query=Gym&query_place_id=" + id + "&place_id=OtherPlace1234", id},
      {"short query_place_id falls to place_id",
       "https://www.google.com/maps/search/?api=1&query_place_id=short&place_id=Abcdefghijkl_-",
       QString("Abcdefghijkl_-")},
      {"short ids fall to a ChIJ in the path", "https://maps.google.com/place/" + id + "?query_place_id=x&place_id=y",
       id},
      {"google host without a scheme", "maps.google.com/x/" + id + "/y", id},
      {"no scheme, no google: no embedded search", "see " + id + " here", std::nullopt},
      {"bare id of other letters", "Abcdefghijkl", QString("Abcdefghijkl")},
      {"name with blanks", "Boulder Bar Bratislava", std::nullopt},
      {"empty", "   ", std::nullopt},
      {"eleven characters", "Abcdefghijk", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GooglePlacesService::extractPlaceId(c.text), c.expected) << c.name;

  // Validation trims first and then wants 12 to 120 characters. The text with the dot is 13
  // characters long, so it is the dot and not the length that rejects it.
  struct Valid {
    const char* name;
    QString text;
    bool valid;
  } valids[] = {
      {"11 characters", QString(11, 'a'), false},
      {"12 characters", QString(12, 'a'), true},
      {"120 characters", QString(120, '_'), true},
      {"121 characters", QString(121, 'a'), false},
      {"trimmed", "  " + QString(12, '-') + "  ", true},
      {"a dot", QString(12, 'a') + ".", false},
      {"blank", "   ", false},
  };
  for (const Valid& c : valids) EXPECT_EQ(GooglePlacesService::isValidPlaceId(c.text), c.valid) << c.name;
}

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
// A body that is not a JSON object comes back as an empty object, so a malformed request shows up
// as a failed comparison in the test.
QJsonObject bodyOf(const FakeRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

// Each test gets its own service, loopback proxy and fake clock. Calls start through capture and
// are driven to their end by finish, which runs the Qt event loop because the HTTP exchange is a
// real one. Time limits and cache ages follow the fake clock, so a test moves them with
// fake_.advance instead of waiting.
class PlacesServiceTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so proxy_ and token_ already exist when the
  // service receives the callbacks that read them.
  PlacesServiceTest() {
    // The photo cache is static and outlives the service. Without the reset, entries stored by an
    // earlier test in the same process could answer here without a request.
    GooglePlacesService::resetPhotoCache();
    service_ = std::make_unique<GooglePlacesService>(
        [this]() -> platform::async::Task<std::optional<QString>> {
          // The token is read at each call and not at construction, so a test can sign out midway
          // by changing token_.
          const std::optional<QString> t = token_;
          // The value goes in as a parameter because a coroutine copies its parameters into its
          // own frame. A capture would live in the lambda object, a temporary that is gone once
          // this return statement ends, possibly before the body has run.
          return [](std::optional<QString> v) -> platform::async::Task<std::optional<QString>> { co_return v; }(t);
        },
        [this] { return std::optional<QUrl>(QUrl(proxy_.base() + "/placesProxy")); });
  }
  ~PlacesServiceTest() override { GooglePlacesService::resetPhotoCache(); }

  template <typename T>
  void finish(const std::shared_ptr<platform::async::test::Outcome<T>>& out) {
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper, not
    // the test. The test goes on after a time-out, so it has to assert on out->value itself where
    // it depends on one.
    ASSERT_TRUE(processEventsUntil([&] { return out->done; }));
  }

  // Declared before use_, which refers to it, and therefore destroyed after it.
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler use_{fake_};
  LoopbackHttpFake proxy_;
  // The blanks check that the token is trimmed: the expected header is "Bearer token-1".
  std::optional<QString> token_ = QStringLiteral(" token-1 ");
  // Declared last and so destroyed first, while the token and the proxy that its callbacks read
  // still exist.
  std::unique_ptr<GooglePlacesService> service_;
};

// Of the four entries in the answer two survive. The id "abc" is below 12 characters and "junk" is
// not an object, so both are skipped without failing the rest. The third has no name and takes the
// trimmed name of the query, Boulder, with no address.
TEST_F(PlacesServiceTest, SearchSendsTheProxyProtocolAndKeepsUsableCandidates) {
  // The proxy names no charset: the UTF-8 of the names must still come through as UTF-8.
  proxy_.setHandler([](const FakeRequest&) {
    return FakeAnswer{200,
                      {{"Content-Type", "application/json"}},
                      QStringLiteral(R"({"candidates":[{"id":"ChIJshortid0001","name":"Horný Žľab","address":"Nám. 1"},
                        {"id":"abc","name":"too short"},{"id":" ChIJnoname00001 "},"junk"]})")
                          .toUtf8()};
  });
  // Blanks surround the name, the location and the language; the request body compared below holds
  // all three trimmed.
  auto out = capture(service_->searchPlaces(
      {QStringLiteral(" Boulder "), QStringLiteral(" Košice "), 48.7, 21.2, QStringLiteral(" en ")}));
  finish(out);
  ASSERT_TRUE(out->value) << platform::async::describeError(out->error).toStdString();
  ASSERT_EQ(out->value->size(), 2);
  EXPECT_EQ(out->value->at(0),
            (GooglePlaceCandidate{"ChIJshortid0001", QStringLiteral("Horný Žľab"), QStringLiteral("Nám. 1")}));
  EXPECT_EQ(out->value->at(1), (GooglePlaceCandidate{"ChIJnoname00001", "Boulder", std::nullopt}));

  ASSERT_EQ(proxy_.requests().size(), 1);
  const FakeRequest& r = proxy_.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/placesProxy");
  EXPECT_EQ(r.header("Authorization"), "Bearer token-1");
  EXPECT_EQ(r.header("X-Dorv-Client"), "1");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  const QJsonObject body = bodyOf(r);
  // Comparing whole objects also catches a key that should not be sent, which checks of single
  // keys would miss.
  EXPECT_EQ(body, (QJsonObject{{"action", "search"},
                               {"name", "Boulder"},
                               {"location", QStringLiteral("Košice")},
                               {"lat", 48.7},
                               {"lng", 21.2},
                               {"languageCode", "en"}}));
}

// The reason is the text under "reason", or else the text under "error". A null reason falls
// through to "error", while a number, a text of 61 characters or a body that is not JSON leaves no
// reason. The status is kept in all of these cases, so a bad body does not hide the HTTP error.
TEST_F(PlacesServiceTest, SearchAndResolveFailuresCarryStatusAndReason) {
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    std::optional<QString> reason;
  } cases[] = {
      {"reason", 500, R"({"reason":"places-not-configured"})", QString("places-not-configured")},
      {"error when no reason", 502, R"({"reason":null,"error":"REQUEST_DENIED"})", QString("REQUEST_DENIED")},
      {"reason of 61 characters", 500, json({{"reason", QString(61, 'x')}}), std::nullopt},
      {"reason not a text", 429, R"({"reason":5})", std::nullopt},
      {"body not JSON", 503, "Service Unavailable", std::nullopt},
  };
  for (const Case& c : cases) {
    // The handler holds c by reference. That works because both calls below finish within this
    // pass of the loop, and the next pass installs a new handler.
    proxy_.setHandler([&](const FakeRequest&) { return FakeAnswer{c.status, {}, c.body}; });
    auto search = capture(service_->searchPlaces({QStringLiteral("Gym")}));
    finish(search);
    try {
      // Rethrowing gives access to the status, reason and message, which failedWith does not look
      // at, since it checks the type.
      std::rethrow_exception(search->error);
    } catch (const GooglePlacesException& e) {
      EXPECT_EQ(e.statusCode(), c.status) << c.name;
      EXPECT_EQ(e.reason(), c.reason) << c.name;
      EXPECT_EQ(e.message(), QStringLiteral("Places proxy search returned HTTP %1").arg(c.status)) << c.name;
    } catch (...) {
      ADD_FAILURE() << c.name << ": " << platform::async::describeError(search->error).toStdString();
    }
    // The input must not look like an id, or it would be answered without asking the proxy. The
    // blank in "Boulder Bar" rules that out.
    auto resolve = capture(service_->resolveInput(QStringLiteral("Boulder Bar"), "sk"));
    finish(resolve);
    EXPECT_TRUE(resolve->failedWith<GooglePlacesException>()) << c.name;
  }

  // An answer of 200 that is not JSON is a format error; JSON without candidates is no place.
  proxy_.setHandler([](const FakeRequest&) { return FakeAnswer{200, {}, "<html>"}; });
  auto notJson = capture(service_->searchPlaces({QStringLiteral("Gym")}));
  finish(notJson);
  EXPECT_TRUE(notJson->failedWith<GooglePlacesFormatException>());
  proxy_.setHandler([](const FakeRequest&) {
    return FakeAnswer{200, {}, R"({"candidates":[{"id":"ChIJshortid0001","name":3}]})"};
  });
  // A name that is a number fails the whole answer, although an entry that is not an object at all
  // is merely skipped.
  auto wrongType = capture(service_->searchPlaces({QStringLiteral("Gym")}));
  finish(wrongType);
  EXPECT_TRUE(wrongType->failedWith<GooglePlacesFormatException>());
  proxy_.setHandler([](const FakeRequest&) { return FakeAnswer{200, {}, R"({"candidates":[]})"}; });
  // An empty list is a successful answer: a value is set and no exception is raised.
  auto none = capture(service_->searchPlaces({QStringLiteral("Gym")}));
  finish(none);
  ASSERT_TRUE(none->value);
  EXPECT_TRUE(none->value->isEmpty());

  // Signed out: 401 before any request; an empty query asks nothing.
  const qsizetype sent = proxy_.requests().size();
  // A token made of blanks counts as no token, because it is trimmed before it is tested.
  token_ = QStringLiteral("  ");
  auto signedOut = capture(service_->searchPlaces({QStringLiteral("Gym")}));
  finish(signedOut);
  try {
    std::rethrow_exception(signedOut->error);
  } catch (const GooglePlacesException& e) {
    // This status comes from the client itself; the request count at the end of the test shows
    // that the proxy was not asked.
    EXPECT_EQ(e.statusCode(), 401);
    EXPECT_EQ(e.message(), "Sign in required for Places search");
  } catch (...) {
    ADD_FAILURE() << "signed out";
  }
  // The token is still blank here. Getting an empty list and not the 401 shows that the check for
  // an empty query comes before the check for a sign-in.
  auto empty = capture(service_->searchPlaces({QStringLiteral("  "), QStringLiteral(" ")}));
  finish(empty);
  EXPECT_TRUE(empty->value && empty->value->isEmpty());
  EXPECT_EQ(proxy_.requests().size(), sent);
}

// The handler's place has a different id from kPlace, so a pasted link that went to the proxy by
// mistake would also show in the result. The link gives an id and nothing else, hence the empty
// name and the missing address.
TEST_F(PlacesServiceTest, ResolveUsesPastedIdsAndCutsLongInput) {
  proxy_.setHandler([](const FakeRequest&) {
    return FakeAnswer{200, {}, R"({"place":{"id":" ChIJresolved0001 ","name":"North","address":7}})"};
  });
  auto pasted = capture(service_->resolveInput("https://www.google.com/maps/place/x/?query_place_id=" + kPlace, "sk"));
  finish(pasted);
  ASSERT_TRUE(pasted->value && *pasted->value);
  EXPECT_EQ(**pasted->value, (GooglePlaceCandidate{kPlace, QString(), std::nullopt}));
  EXPECT_TRUE(proxy_.requests().isEmpty()) << "a link with an id needs no request";

  // The cut counts characters, not bytes: each of these takes two bytes in UTF-8, so a cut at 2000
  // bytes would leave 1000 of them. The empty language becomes "sk" in the request.
  auto named = capture(service_->resolveInput(QString(2500, QChar(0x17E)), ""));  // "ž" x 2500
  finish(named);
  ASSERT_TRUE(named->value && *named->value);
  // The id arrives trimmed, and the address 7, not being a text, is dropped without failing the
  // answer.
  EXPECT_EQ(**named->value, (GooglePlaceCandidate{"ChIJresolved0001", "North", std::nullopt}));
  ASSERT_EQ(proxy_.requests().size(), 1);
  const QJsonObject body = bodyOf(proxy_.requests().first());
  EXPECT_EQ(body.value("action"), "resolve");
  EXPECT_EQ(body.value("input").toString(), QString(2000, QChar(0x17E)));
  EXPECT_EQ(body.value("languageCode"), "sk");

  proxy_.setHandler([](const FakeRequest&) { return FakeAnswer{200, {}, R"({"place":{"id":"abc"}})"}; });
  auto nothing = capture(service_->resolveInput(QStringLiteral("Somewhere"), "en"));
  finish(nothing);
  ASSERT_TRUE(nothing->value);
  // There are two levels here: the outer value says that the call succeeded, the inner one whether
  // a place was found. An id of three characters counts as no place.
  EXPECT_FALSE(*nothing->value);
}

TEST_F(PlacesServiceTest, TimeLimitsRunOnTheScheduler) {
  proxy_.setHandler([](const FakeRequest&) { return std::nullopt; });  // never answers
  struct Case {
    const char* name;
    std::chrono::milliseconds limit;
    // A function and not a started call, so that each request begins in its own turn. Started
    // together, the second would already have used up 8 seconds of its limit while the first was
    // tested.
    std::function<std::shared_ptr<platform::async::test::Outcome<bool>>()> start;
  };
  // Waits for a task of any result type and answers true, so that search and resolve fit the same
  // table. An exception passes through co_await and still reaches the outcome.
  const auto asBool = [](auto task) -> platform::async::Task<bool> {
    co_await task;
    co_return true;
  };
  const Case cases[] = {
      {"search", 8s, [&] { return capture(asBool(service_->searchPlaces({QStringLiteral("Gym")}))); }},
      {"resolve", 20s, [&] { return capture(asBool(service_->resolveInput(QStringLiteral("Gym"), "sk"))); }},
  };
  for (const Case& c : cases) {
    const qsizetype before = proxy_.requests().size();
    auto out = c.start();
    // The clock may move once the request has reached the proxy; before that, the call might not
    // have begun to count its time.
    ASSERT_TRUE(processEventsUntil([&] { return proxy_.requests().size() > before; })) << c.name;
    // Stops one millisecond short, for search at 7999 of 8000. The events are then run so that a
    // limit firing too early would be seen.
    fake_.advance(c.limit - 1ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(out->done) << c.name;
    fake_.advance(1ms);
    finish(out);
    EXPECT_TRUE(out->failedWith<platform::functions::FunctionsException>()) << c.name;
  }

  auto photos = capture(service_->fetchPlacePhotos(kPlace, 3));
  // Three in all: one search, one resolve and now the photos.
  ASSERT_TRUE(processEventsUntil([&] { return proxy_.requests().size() == 3; }));
  fake_.advance(9999ms);
  QCoreApplication::processEvents();
  EXPECT_FALSE(photos->done);
  fake_.advance(1ms);
  finish(photos);
  ASSERT_TRUE(photos->value);
  // Unlike search and resolve, a photo request that times out, here after 10 seconds, ends in an
  // empty list and not in an exception.
  EXPECT_TRUE(photos->value->isEmpty());
  EXPECT_TRUE(GooglePlacesService::cachedPhotoKeys().isEmpty()) << "a time-out caches nothing";
}

// Builds photos numbered from 0, with blanks around each address. The first has a blank author, so
// it shows the fallback name, and the others are by Ann.
QByteArray photosAnswer(int count) {
  QJsonArray photos;
  for (int i = 0; i < count; ++i)
    photos.append(QJsonObject{{"photoUri", QStringLiteral(" https://img.example.org/%1 ").arg(i)},
                              {"authorName", i == 0 ? QStringLiteral(" ") : QStringLiteral("Ann")},
                              {"authorUri", "https://x"}});
  return json({{"photos", photos}});
}

TEST_F(PlacesServiceTest, PhotosAreCachedSharedAndReusedFromLargerEntries) {
  proxy_.setHandler([](const FakeRequest& r) {
    // Answers with as many photos as were asked for, so the size of a result reveals the count the
    // client sent.
    return FakeAnswer{200, {}, photosAnswer(QJsonDocument::fromJson(r.body).object().value("maxPhotos").toInt())};
  });
  // Clamped counts: 0 asks for 1, 9 for 5.
  auto one = capture(service_->fetchPlacePhotos(" " + kPlace + " ", 0));
  finish(one);
  ASSERT_TRUE(one->value);
  ASSERT_EQ(one->value->size(), 1);
  // The address is trimmed and the blank author becomes Google.
  EXPECT_EQ(one->value->first(), (GooglePlacePhoto{"https://img.example.org/0", "Google"}));
  EXPECT_EQ(one->value->first().toString(), "GooglePlacePhoto(photoUri: https://img.example.org/0, author: Google)");
  // The entry for one photo cannot serve five, so this call sends a second request. The keys join
  // the trimmed id and the clamped count, which is why 0 and 9 appear as #1 and #5.
  auto five = capture(service_->fetchPlacePhotos(kPlace, 9));
  finish(five);
  EXPECT_EQ(GooglePlacesService::cachedPhotoKeys(), (QStringList{kPlace + "#1", kPlace + "#5"}));
  EXPECT_EQ(bodyOf(proxy_.requests().last()),
            (QJsonObject{{"action", "photos"}, {"placeId", kPlace}, {"maxPhotos", 5}}));

  // Three from the entry of five, without a request.
  const qsizetype sent = proxy_.requests().size();
  auto three = capture(service_->fetchPlacePhotos(kPlace, 3));
  finish(three);
  ASSERT_TRUE(three->value);
  EXPECT_EQ(*three->value, five->value->mid(0, 3));
  EXPECT_EQ(proxy_.requests().size(), sent);

  // Two calls before the answer share one request.
  const QString other = QStringLiteral("ChIJotherplace01");
  auto a = capture(service_->fetchPlacePhotos(other, 2));
  // Started before the event loop runs again, so the first call cannot have its answer yet and
  // there is no entry to read.
  auto b = capture(service_->fetchPlacePhotos(other, 2));
  finish(a);
  finish(b);
  EXPECT_EQ(proxy_.requests().size(), sent + 1);
  EXPECT_EQ(*a->value, *b->value);

  // An invalid id asks nothing and caches nothing.
  auto invalid = capture(service_->fetchPlacePhotos("abc", 2));
  finish(invalid);
  EXPECT_TRUE(invalid->value && invalid->value->isEmpty());
  EXPECT_EQ(proxy_.requests().size(), sent + 1);

  // Six hours later the entry still serves; one second more and it is asked again.
  fake_.advance(6h);
  auto fresh = capture(service_->fetchPlacePhotos(other, 2));
  finish(fresh);
  EXPECT_EQ(proxy_.requests().size(), sent + 1);
  // The previous read did not renew the entry: its age counts from when it was stored, now 6 hours
  // and 1 second.
  fake_.advance(1s);
  auto stale = capture(service_->fetchPlacePhotos(other, 2));
  finish(stale);
  EXPECT_EQ(proxy_.requests().size(), sent + 2);
}

// Every case ends in a list, not an exception; what differs is whether the next call asks again. A
// well-formed "nothing here" is worth keeping, as is a list with at least one usable photo. A list
// with entries but no usable one, a malformed answer and an error status are not kept, even when
// the body of the 500 holds a good photo.
TEST_F(PlacesServiceTest, PhotoAnswersDecideWhatIsCached) {
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    int photos;
    bool cached;
  } cases[] = {
      {"not found", 200, R"({"notFound":true})", 0, true},
      {"empty photos", 200, R"({"photos":[]})", 0, true},
      {"no usable photo", 200, R"({"photos":[{"photoUri":"ftp://x/y"},{"photoUri":"https://"},{"photoUri":"nope"}]})",
       0, false},
      {"one usable of two", 200,
       R"({"photos":[{"photoUri":"http://h/p","authorName":" Eva "},{"photoUri":"file:///etc/passwd"}]})", 1, true},
      {"photos not a list", 200, R"({"photos":{}})", 0, false},
      {"not JSON", 200, "nope", 0, false},
      {"status 500", 500, R"({"photos":[{"photoUri":"http://h/p"}]})", 0, false},
      {"wrong member type", 200, R"({"photos":[{"photoUri":5}]})", 0, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    proxy_.setHandler([&](const FakeRequest&) { return FakeAnswer{c.status, {}, c.body}; });
    // A separate id for each case, such as ChIJcase03______, so that an entry stored by one case
    // cannot answer the next.
    const QString id = QStringLiteral("ChIJcase%1______").arg(i++, 2, 10, QChar('0'));
    auto out = capture(service_->fetchPlacePhotos(id, 2));
    finish(out);
    ASSERT_TRUE(out->value) << c.name;
    EXPECT_EQ(out->value->size(), c.photos) << c.name;
    EXPECT_EQ(GooglePlacesService::cachedPhotoKeys().contains(id + "#2"), c.cached) << c.name;
  }
  // Signed out: no request, nothing cached.
  token_.reset();
  const qsizetype sent = proxy_.requests().size();
  auto out = capture(service_->fetchPlacePhotos(QStringLiteral("ChIJsignedout001"), 2));
  finish(out);
  EXPECT_TRUE(out->value && out->value->isEmpty());
  EXPECT_EQ(proxy_.requests().size(), sent);
}

TEST_F(PlacesServiceTest, ThePhotoCacheEvictsTheOldestPastEighty) {
  proxy_.setHandler([](const FakeRequest&) { return FakeAnswer{200, {}, photosAnswer(1)}; });
  // The bound is inclusive: 81 places, numbered 000 to 080, go into a cache of 80. Each call
  // finishes before the next starts, so the order of storing is the order of the loop.
  for (int i = 0; i <= GooglePlacesService::kPhotoCacheSize; ++i) {
    auto out = capture(service_->fetchPlacePhotos(QStringLiteral("ChIJplace%1___").arg(i, 3, 10, QChar('0')), 1));
    finish(out);
  }
  const QStringList keys = GooglePlacesService::cachedPhotoKeys();
  ASSERT_EQ(keys.size(), 80);
  EXPECT_EQ(keys.first(), "ChIJplace001___#1") << "the first stored key went";
  EXPECT_EQ(keys.last(), "ChIJplace080___#1");
}

TEST_F(PlacesServiceTest, UnconfiguredOrUnreachableProxyFails) {
  // This service has a token but no proxy address. Search reports that as an exception, while
  // photos again fall back to an empty list.
  GooglePlacesService unconfigured(
      [] { return []() -> platform::async::Task<std::optional<QString>> { co_return "t"; }(); },
      [] { return std::optional<QUrl>(); });
  auto search = capture(unconfigured.searchPlaces({QStringLiteral("Gym")}));
  finish(search);
  EXPECT_TRUE(search->failedWith<platform::functions::FunctionsException>());
  auto photos = capture(unconfigured.fetchPlacePhotos(kPlace, 2));
  finish(photos);
  EXPECT_TRUE(photos->value && photos->value->isEmpty());

  proxy_.stop();
  // Nothing listens on the port any more, so a failed connection is reported as the same exception
  // type as a missing address.
  auto refused = capture(service_->searchPlaces({QStringLiteral("Gym")}));
  finish(refused);
  EXPECT_TRUE(refused->failedWith<platform::functions::FunctionsException>());
  service_->dispose();
  auto disposed = capture(service_->resolveInput(QStringLiteral("Gym"), "sk"));
  finish(disposed);
  EXPECT_TRUE(disposed->failedWith<platform::functions::FunctionsException>());
}

}  // namespace
}  // namespace dorv::walls

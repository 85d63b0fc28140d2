// The pages of the newest routes: ten expect more and fewer end the feed, the cached first page is
// replaced by the server's and later pages are appended after the last document, one request at a
// time, nothing changes after the pager is gone, and a lasting failure of the trailing row is
// asked again only after a growing, capped pause.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "features/home/presentation/route_feed_pager.h"
#include "platform/async/completer.h"
#include "platform/docdb/error.h"
#include "tests/support/fake_time.h"

namespace dorv::home {
namespace {

using namespace std::chrono_literals;
using platform::docdb::DocumentSnapshot;
using Page = RouteFeedPager::Page;

Page page(const QString& prefix, int count) {
  Page out;
  for (int i = 0; i < count; ++i) {
    const QString path = QStringLiteral("walls/w/routes/%1%2").arg(prefix).arg(i);
    out.append(
        DocumentSnapshot(path, platform::docdb::LocalDocument{{path, {{"name", path}}, {}, {}}, false, {}}, false));
  }
  return out;
}

// Each request waits until the test answers it.
struct FakePages {
  struct Request {
    std::optional<QString> after;
    bool cacheOnly;
    platform::async::Completer<Page> answer;
  };
  std::vector<std::shared_ptr<Request>> requests;

  RouteFeedPager::Fetch fetch() {
    return [this](std::optional<DocumentSnapshot> after, bool cacheOnly) {
      auto r = std::make_shared<Request>();
      if (after) r->after = after->path();
      r->cacheOnly = cacheOnly;
      requests.push_back(r);
      return r->answer.future();
    };
  }
  int serverRequests() const {
    int n = 0;
    for (const auto& r : requests) n += r->cacheOnly ? 0 : 1;
    return n;
  }
};

QStringList ids(const RouteFeedPager& pager) {
  QStringList out;
  for (const DocumentSnapshot& d : pager.docs()) out << d.id();
  return out;
}

std::exception_ptr unavailable() {
  return std::make_exception_ptr(platform::docdb::DocdbError(platform::docdb::ErrorCode::Unavailable, "offline"));
}

TEST(RouteFeedPager, PagesOfTenCacheFirstAndOneRequestAtATime) {
  test::FakeTime time(false);
  struct Case {
    const char* name;
    int serverFirst;
    bool more;
  };
  for (const Case& c : {Case{"ten expect more", 10, true}, Case{"nine end the feed", 9, false}}) {
    FakePages pages;
    RouteFeedPager pager(pages.fetch());
    int changes = 0;
    pager.setOnChanged([&] { ++changes; });
    pager.loadMore();
    pager.loadMore();  // while the first page loads: no second request
    ASSERT_EQ(pages.requests.size(), 1u) << c.name;
    EXPECT_TRUE(pages.requests[0]->cacheOnly) << c.name;
    pages.requests[0]->answer.complete(page("cached", 3));
    EXPECT_EQ(ids(pager).size(), 3) << c.name << ": the cached page shows at once";
    EXPECT_TRUE(pager.loadedOnce()) << c.name;
    EXPECT_FALSE(pager.moreExpected()) << c.name << ": fewer than ten from the cache";
    ASSERT_EQ(pages.requests.size(), 2u) << c.name;
    EXPECT_FALSE(pages.requests[1]->cacheOnly);
    EXPECT_FALSE(pages.requests[1]->after.has_value());
    pages.requests[1]->answer.complete(page("s", c.serverFirst));
    EXPECT_EQ(ids(pager).size(), c.serverFirst) << c.name << ": the server's page replaces the cached one";
    EXPECT_FALSE(ids(pager).contains("cached0")) << c.name;
    EXPECT_EQ(pager.moreExpected(), c.more) << c.name;
    EXPECT_FALSE(pager.loading());
    EXPECT_GT(changes, 2);
    pager.loadMore();
    if (!c.more) {
      EXPECT_EQ(pages.requests.size(), 2u) << c.name << ": no page after the end";
      continue;
    }
    ASSERT_EQ(pages.requests.size(), 3u);
    EXPECT_FALSE(pages.requests[2]->cacheOnly) << "later pages are not read from the cache first";
    EXPECT_EQ(pages.requests[2]->after, "walls/w/routes/s9") << "after the last document loaded";
    pages.requests[2]->answer.complete(page("t", 4));
    EXPECT_EQ(ids(pager).size(), 14) << "appended";
    EXPECT_EQ(ids(pager).last(), "t3");
    EXPECT_FALSE(pager.moreExpected());
  }
}

TEST(RouteFeedPager, AnAnswerAfterThePagerIsGoneChangesNothing) {
  test::FakeTime time(false);
  FakePages pages;
  int changes = 0;
  {
    RouteFeedPager pager(pages.fetch());
    pager.setOnChanged([&] { ++changes; });
    pager.loadMore();
    changes = 0;
  }
  pages.requests[0]->answer.complete(page("late", 10));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(pages.requests.size(), 1u) << "no server request after it went";
}

TEST(RouteFeedPager, AFailedPageKeepsWhatWasLoadedAndTheTrailingRowBacksOff) {
  test::FakeTime time(false);
  FakePages pages;
  RouteFeedPager pager(pages.fetch());
  std::vector<std::exception_ptr> failures;
  pager.setOnFailed([&](std::exception_ptr e) { failures.push_back(e); });
  pager.loadMore();
  pages.requests[0]->answer.completeError(unavailable());  // nothing cached
  pages.requests[1]->answer.complete(page("s", 10));
  ASSERT_EQ(pages.serverRequests(), 1);

  // Every later page fails. The trailing row asks each time it is built; the asks that follow a
  // failure wait 1 s, 2 s, 4 s ... at most 30 s.
  const auto failLast = [&] { pages.requests.back()->answer.completeError(unavailable()); };
  pager.loadMoreFromTrailingRow();
  time.advance(0ms);
  ASSERT_EQ(pages.serverRequests(), 2) << "the first ask goes on the next turn";
  failLast();
  EXPECT_EQ(ids(pager).size(), 10) << "the loaded documents stay";
  EXPECT_TRUE(pager.moreExpected()) << "a failure leaves more expected as it was";
  EXPECT_EQ(failures.size(), 1u);
  const std::chrono::milliseconds expected[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
  for (const std::chrono::milliseconds pause : expected) {
    const int before = pages.serverRequests();
    EXPECT_EQ(pager.currentPause(), pause);
    for (int rebuilds = 0; rebuilds < 5; ++rebuilds) pager.loadMoreFromTrailingRow();
    time.advance(pause - 1ms);
    EXPECT_EQ(pages.serverRequests(), before) << "not before the pause of " << pause.count() << " ms";
    time.advance(1ms);
    ASSERT_EQ(pages.serverRequests(), before + 1) << "one request after " << pause.count() << " ms";
    failLast();
  }
  // A page that arrives resets the pause.
  pager.loadMoreFromTrailingRow();
  time.advance(30s);
  pages.requests.back()->answer.complete(page("t", 10));
  EXPECT_EQ(pager.currentPause(), 0ms);
  EXPECT_EQ(ids(pager).size(), 20);
}

}  // namespace
}  // namespace dorv::home

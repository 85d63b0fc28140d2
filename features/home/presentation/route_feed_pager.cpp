/*
 * Pages through a document query with one coroutine per request and spaces out the retries after
 * failures. Both ways of asking end in loadMore, which sets loading_ before it detaches run; the
 * flag turns further asks away until run clears it. When nothing is held yet, run reads the cache
 * before it asks the server. It also keeps the failure count from which the trailing row's pause
 * follows.
 */
#include "features/home/presentation/route_feed_pager.h"

#include <algorithm>

#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

namespace dorv::home {

using platform::async::Task;
using platform::docdb::DocumentSnapshot;

RouteFeedPager::RouteFeedPager(Fetch fetch) : fetch_(std::move(fetch)) {}

RouteFeedPager::~RouteFeedPager() { lifetime_.end(); }

RouteFeedPager::Fetch RouteFeedPager::routesOf(platform::docdb::Database& db) {
  const platform::docdb::QueryReference page =
      db.collectionGroup(QStringLiteral("routes"))
          .orderBy(QStringLiteral("createdAt"), platform::docdb::Direction::Descending)
          .limit(kPageSize);
  return [page](std::optional<DocumentSnapshot> after, bool cacheOnly) -> Task<Page> {
    const platform::docdb::QueryReference query = after ? page.startAfter(*after) : page;
    const platform::docdb::QuerySnapshot snapshot =
        co_await query.get(cacheOnly ? platform::docdb::Source::Cache : platform::docdb::Source::Default);
    Page docs;
    for (const DocumentSnapshot& doc : snapshot.docs()) docs.append(doc);
    co_return docs;
  };
}

// Failures 1 to 5 give 1, 2, 4, 8 and 16 s; the sixth doubles to 32 s and is cut to 30 s. The loop
// stops at the limit, so a long series cannot overflow.
std::chrono::milliseconds RouteFeedPager::currentPause() const {
  if (failures_ == 0) return std::chrono::milliseconds(0);
  std::chrono::milliseconds pause = kFirstPause;
  for (int i = 1; i < failures_ && pause < kLongestPause; ++i) pause *= 2;
  return std::min(pause, kLongestPause);
}

void RouteFeedPager::changed() {
  if (onChanged_) onChanged_();
}

void RouteFeedPager::loadMore() {
  if (loading_ || !moreExpected_) return;
  // A direct ask replaces a waiting retry, which would otherwise fire later and request one more
  // page.
  retry_.cancel();
  loading_ = true;
  changed();
  platform::async::detach(run(lifetime_.token()));
}

void RouteFeedPager::loadMoreFromTrailingRow() {
  // A pending timer makes repeated asks from a rebuilt row do nothing, so they neither stack up
  // nor restart the pause.
  if (loading_ || !moreExpected_ || retry_.isSet()) return;
  const std::chrono::milliseconds pause = currentPause();
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  const platform::async::AliveToken alive = lifetime_.token();
  // Never inline: the row asks while it is being built.
  retry_ = platform::async::ScopedTimer(scheduler, scheduler.after(pause, [this, alive] {
    if (!alive) return;
    retry_ = platform::async::ScopedTimer();
    loadMore();
  }));
}

Task<void> RouteFeedPager::run(platform::async::AliveToken alive) {
  const bool first = docs_.isEmpty();
  const std::optional<DocumentSnapshot> after = first ? std::nullopt : std::optional(docs_.last());
  // A copy in the coroutine frame, because the callable and the query it captured must last
  // through the awaits even if the pager is destroyed meanwhile.
  Fetch fetch = fetch_;
  if (first) {
    try {
      Task<Page> cached = fetch(std::nullopt, true);
      const Page page = co_await cached;
      if (!alive) co_return;
      // After a failed first load loadedOnce_ is already true, so a retry reads the cache again
      // but does not show it.
      if (!page.isEmpty() && !loadedOnce_) {
        docs_ = page;
        moreExpected_ = page.size() == kPageSize;
        loadedOnce_ = true;
        changed();
      }
    } catch (...) {
      // Nothing cached yet: the server's answer follows.
    }
    if (!alive) co_return;
  }
  ++requests_;
  std::exception_ptr failure;
  try {
    Task<Page> fetching = fetch(after, false);
    const Page page = co_await fetching;
    if (!alive) co_return;
    // first was taken before the cached page filled docs_, so cached documents give way here
    // instead of appearing twice.
    if (first) docs_.clear();
    docs_.append(page);
    // Ten documents leave more expected, seven end the list; if exactly ten were left, one further
    // request returns an empty page and ends it.
    moreExpected_ = page.size() == kPageSize;
    loadedOnce_ = true;
    failures_ = 0;
  } catch (...) {
    // Kept until loading_ and failures_ are settled, so that onFailed_ sees the final state.
    failure = std::current_exception();
  }
  if (!alive) co_return;
  loading_ = false;
  if (failure) {
    loadedOnce_ = true;
    ++failures_;
  }
  changed();
  if (failure && onFailed_) onFailed_(failure);
}

}  // namespace dorv::home

// The pages of the newest routes of all walls, ten at a time: the first page from the local cache
// at once and the server's answer in its place, later pages after the last document loaded. One
// request at a time; an answer that comes after the pager is gone changes nothing. After a failed
// page the trailing row of a long list asks again only after a pause that grows with each failure
// in a row (1 s, 2 s, 4 s ... at most 30 s), so a lasting error never turns into a request loop.
#pragma once

#include <QList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/docdb/client/snapshots.h"

namespace dorv::platform::docdb {
class Database;
}

namespace dorv::home {

class RouteFeedPager {
 public:
  static constexpr int kPageSize = 10;
  static constexpr std::chrono::milliseconds kFirstPause{1000};
  static constexpr std::chrono::milliseconds kLongestPause{30000};

  using Page = QList<platform::docdb::DocumentSnapshot>;
  // One page after `after` (none: the first), from the local cache alone or by default.
  using Fetch = std::function<platform::async::Task<Page>(std::optional<platform::docdb::DocumentSnapshot> after,
                                                          bool cacheOnly)>;

  explicit RouteFeedPager(Fetch fetch);
  ~RouteFeedPager();
  RouteFeedPager(const RouteFeedPager&) = delete;
  RouteFeedPager& operator=(const RouteFeedPager&) = delete;

  // The "routes" collection group by creation time, newest first, ten at a time.
  static Fetch routesOf(platform::docdb::Database& db);

  // After every change of what the pager holds or whether it loads.
  void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
  // A failed request (after the pager marked itself loaded).
  void setOnFailed(std::function<void(std::exception_ptr)> onFailed) { onFailed_ = std::move(onFailed); }

  // Loads the next page, unless one is loading or no more are expected.
  void loadMore();
  // The trailing row's ask: at once, or after the pause that follows failures in a row.
  void loadMoreFromTrailingRow();

  const Page& docs() const { return docs_; }
  bool loading() const { return loading_; }
  bool moreExpected() const { return moreExpected_; }
  bool loadedOnce() const { return loadedOnce_; }
  // Requests sent (cache reads not counted).
  int requests() const { return requests_; }
  int failuresInARow() const { return failures_; }
  // The pause before the trailing row asks again now.
  std::chrono::milliseconds currentPause() const;

 private:
  platform::async::Task<void> run(platform::async::AliveToken alive);
  void changed();

  Fetch fetch_;
  std::function<void()> onChanged_;
  std::function<void(std::exception_ptr)> onFailed_;
  Page docs_;
  bool loading_ = false;
  bool moreExpected_ = true;
  bool loadedOnce_ = false;
  int requests_ = 0;
  int failures_ = 0;
  platform::async::ScopedTimer retry_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::home

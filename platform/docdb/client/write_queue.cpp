/*
 * Keeps the pending batches of all users in one list, oldest first, and sends those of the current
 * user one at a time. add() appends and stores a batch without sending it; pump() picks the user's
 * first batch and send() commits it. A confirmed or refused batch leaves through finish() and the
 * next one is pumped, while a transient failure keeps it at its place and starts a timer. The
 * sending flag and that timer both hold pump() back, so a later batch never overtakes an earlier
 * one of the same user.
 */
#include "platform/docdb/client/write_queue.h"

#include <QUuid>

#include "platform/docdb/error.h"

namespace dorv::platform::docdb {

using async::Task;

namespace {

// These codes keep the batch for another try; any other code counts as the server's refusal and
// drops it. Unauthenticated can pass on a retry because each send asks for a token again.
bool isTransient(ErrorCode code) {
  switch (code) {
    case ErrorCode::Unavailable:
    case ErrorCode::DeadlineExceeded:
    case ErrorCode::ResourceExhausted:
    case ErrorCode::Unauthenticated:
    case ErrorCode::Cancelled:
    case ErrorCode::Aborted:
      return true;
    default:
      return false;
  }
}

bool isTransientError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const DocdbError& e) {
    return isTransient(e.code());
  } catch (...) {
    // Failures of the token source or the transport itself: try again later.
    return true;
  }
}

}  // namespace

WriteQueue::WriteQueue(const SyncStatus& status, Transport& transport, TokenSource* tokens, async::Scheduler& scheduler,
                       CacheAccess& cache, std::weak_ptr<void> owner, Hooks hooks)
    : status_(status),
      transport_(transport),
      tokens_(tokens),
      scheduler_(scheduler),
      cache_(cache),
      owner_(std::move(owner)),
      hooks_(std::move(hooks)) {}

int WriteQueue::pendingCount() const {
  return int(std::count_if(batches_.begin(), batches_.end(), [&](const PendingBatch& b) { return b.uid == uid_; }));
}

// A user's batches go out oldest first, so the end of the last one means the earlier ones have
// ended too.
std::optional<async::Completer<void>> WriteQueue::lastOfUser() const {
  std::optional<async::Completer<void>> last;
  for (const PendingBatch& b : batches_)
    if (b.uid == uid_) last = b.done;
  return last;
}

void WriteQueue::countPending() {
  pendingByPath_.clear();
  for (const PendingBatch& b : batches_)
    if (b.uid == uid_)
      for (const Write& w : b.writes) ++pendingByPath_[w.path];
}

// Stored batches go in front of those added before loading finished, which keeps the order in
// which they are sent. The counts are then rebuilt, as they covered only the added ones.
void WriteQueue::loaded(std::vector<PendingBatchRecord> stored) {
  std::deque<PendingBatch> all;
  for (PendingBatchRecord& r : stored) all.push_back(PendingBatch{r.key, r.uid, r.localTime, std::move(r.writes), {}});
  for (PendingBatch& b : batches_) all.push_back(std::move(b));
  batches_ = std::move(all);
  countPending();
}

// Only switches the user and the counts; the new user's batches go out at the next pump().
void WriteQueue::setUid(const QString& uid) {
  uid_ = uid;
  countPending();
}

// The time is compared with the last batch of any user: if that one has 5000 micros and the clock
// says 5000 or 4800, this batch gets 5001.
async::Completer<void> WriteQueue::add(QList<Write> writes, Timestamp localTime) {
  // Pending server timestamps order by the time of their write, so every batch gets its own time.
  if (!batches_.empty() && localTime <= batches_.back().localTime)
    localTime = Timestamp{batches_.back().localTime.micros + 1};
  PendingBatch batch{QStringLiteral("%1-%2").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)).arg(nextBatch_++),
                     uid_,
                     localTime,
                     std::move(writes),
                     {}};
  for (const Write& w : batch.writes) ++pendingByPath_[w.path];
  const PendingBatchRecord record{batch.key, batch.uid, batch.localTime, batch.writes};
  cache_.post([record](LocalCache& c) { c.addBatch(record); }, "pending write could not be stored:");
  async::Completer<void> done = batch.done;
  batches_.push_back(std::move(batch));
  return done;
}

void WriteQueue::pump() {
  if (!status_.opened || !status_.online || sending_ || status_.shutDown || retryTimer_ != async::kNoTimer) return;
  auto it = std::find_if(batches_.begin(), batches_.end(), [&](const PendingBatch& b) { return b.uid == uid_; });
  if (it == batches_.end()) return;
  // Set before the coroutine starts, so a pump() called while it runs returns at once.
  sending_ = true;
  async::detach(send(it->key));
}

void WriteQueue::cancelRetry() {
  if (retryTimer_ != async::kNoTimer) scheduler_.cancel(retryTimer_);
  retryTimer_ = async::kNoTimer;
}

Task<void> WriteQueue::send(QString key) {
  // Held across the awaits below, so the owner cannot go away while the coroutine is suspended.
  const std::shared_ptr<void> alive = owner_.lock();
  auto find = [&]() -> PendingBatch* {
    for (PendingBatch& b : batches_)
      if (b.key == key) return &b;
    return nullptr;
  };
  PendingBatch* batch = alive ? find() : nullptr;
  if (!batch) {
    sending_ = false;
    co_return;
  }
  // Copied because batches can be added to the list during the awaits, which may leave a pointer
  // into it invalid.
  const QString uid = batch->uid;
  const QList<Write> writes = batch->writes;
  std::optional<CommitResponse> response;
  std::exception_ptr error;
  try {
    IdToken token;
    if (tokens_) token = co_await tokens_->idToken();
    if (token.uid != uid) {
      // Signed in as someone else by now: the write waits until its own user is back.
      sending_ = false;
      co_return;
    }
    // The key lets the server recognise a batch it committed before whose answer never came back.
    response = co_await transport_.commit(token.token, writes, key);
  } catch (...) {
    error = std::current_exception();
  }
  sending_ = false;
  if (status_.shutDown) co_return;
  if (response) {
    backoff_ = std::chrono::milliseconds(0);
    // The confirmed documents are handed over before the batch is dropped; in the other order a
    // listener could briefly show the state from before the write.
    hooks_.confirmed(*response);
    finish(key, nullptr);
    pump();
    co_return;
  }
  if (isTransientError(error)) {
    scheduleRetry();
    co_return;
  }
  finish(key, error);
  pump();
}

void WriteQueue::finish(const QString& key, std::exception_ptr error) {
  auto it = std::find_if(batches_.begin(), batches_.end(), [&](const PendingBatch& b) { return b.key == key; });
  if (it == batches_.end()) return;
  PendingBatch batch = std::move(*it);
  batches_.erase(it);
  QSet<QString> paths;
  // The counts cover the current user only. If the user changed during the commit they were
  // already rebuilt without this batch, so they stay untouched and the hook gets no paths.
  if (batch.uid == uid_) {
    for (const Write& w : batch.writes) {
      paths.insert(w.path);
      // A path written twice in one batch was counted twice, so it goes from 2 to 1 to 0 and is
      // removed at the end.
      if (--pendingByPath_[w.path] <= 0) pendingByPath_.remove(w.path);
    }
  }
  // The completer comes last, so whoever awaited the write finds the batch out of the queue and
  // the hook already run.
  cache_.post([key](LocalCache& c) { c.removeBatch(key); }, "pending write could not be removed:");
  hooks_.finished(paths, error != nullptr);
  if (error)
    batch.done.completeError(error);
  else
    batch.done.complete();
}

// The delay goes 1000, 2000, 4000 ms and so on up to the limit, and a confirmed batch resets it.
// Offline no timer is set, so sending resumes only with a later pump().
void WriteQueue::scheduleRetry() {
  if (retryTimer_ != async::kNoTimer || !status_.online) return;
  using namespace std::chrono_literals;
  // At most a few seconds: a server whose store was down takes the batch again soon after the
  // store is back, and a retry every few seconds is little work for a server.
  backoff_ = backoff_ == 0ms ? 1000ms : std::min<std::chrono::milliseconds>(backoff_ * 2, kMaxRetryDelay);
  std::weak_ptr<void> owner = owner_;
  retryTimer_ = scheduler_.after(backoff_, [this, owner] {
    const std::shared_ptr<void> alive = owner.lock();
    if (!alive) return;
    // Cleared first, because pump() does nothing while a timer is recorded.
    retryTimer_ = async::kNoTimer;
    pump();
  });
}

}  // namespace dorv::platform::docdb

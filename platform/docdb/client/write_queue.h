// The queue of pending writes of every user, in the order they were made and stored in the local
// cache so that it survives a restart. The signed-in user's batches are sent one at a time, in
// order and only under that user; a transient failure is retried after a growing pause (1 s
// doubling up to kMaxRetryDelay), a refusal ends the batch with its error.
//
// Runs on the engine's thread (the UI thread).
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/docdb/client/cache_access.h"
#include "platform/docdb/client/sync_status.h"
#include "platform/docdb/client/token_source.h"
#include "platform/docdb/client/transport.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

struct PendingBatch {
  QString key;
  QString uid;
  Timestamp localTime;
  QList<Write> writes;
  async::Completer<void> done;
};

class WriteQueue {
 public:
  static constexpr std::chrono::milliseconds kMaxRetryDelay{8000};
  struct Hooks {
    // The server confirmed a batch: its documents as the commit left them.
    std::function<void(const CommitResponse&)> confirmed;
    // A batch left the queue (confirmed, or refused when `refused`); `paths` are the documents it
    // wrote, when it was the signed-in user's. Runs before the batch's task completes.
    std::function<void(const QSet<QString>& paths, bool refused)> finished;
  };

  WriteQueue(const SyncStatus& status, Transport& transport, TokenSource* tokens, async::Scheduler& scheduler,
             CacheAccess& cache, std::weak_ptr<void> owner, Hooks hooks);

  const std::deque<PendingBatch>& batches() const { return batches_; }
  const QString& uid() const { return uid_; }
  // The signed-in user has a pending write of the document.
  bool hasPending(const QString& path) const { return pendingByPath_.contains(path); }
  // The documents the signed-in user has pending writes of, with their number of writes.
  const QHash<QString, int>& pendingByPath() const { return pendingByPath_; }
  // How many pending batches the signed-in user has.
  int pendingCount() const;
  // The task of the signed-in user's last batch, if any.
  std::optional<async::Completer<void>> lastOfUser() const;

  // The batches stored by an earlier run go before those queued meanwhile.
  void loaded(std::vector<PendingBatchRecord> stored);
  void setUid(const QString& uid);
  // Queues and stores a batch; its completer ends when the server confirmed or refused it.
  async::Completer<void> add(QList<Write> writes, Timestamp now);
  // Sends the next batch when nothing is on its way and no retry is waiting.
  void pump();
  // The connection is back: the next failure waits the shortest pause again.
  void resetBackoff() { backoff_ = std::chrono::milliseconds(0); }
  void cancelRetry();

 private:
  void countPending();
  async::Task<void> send(QString key);
  void finish(const QString& key, std::exception_ptr error);
  void scheduleRetry();

  const SyncStatus& status_;
  Transport& transport_;
  TokenSource* tokens_;
  async::Scheduler& scheduler_;
  CacheAccess& cache_;
  std::weak_ptr<void> owner_;
  Hooks hooks_;

  QString uid_;
  std::deque<PendingBatch> batches_;   // every user's, in order
  QHash<QString, int> pendingByPath_;  // the signed-in user's pending writes per path
  quint64 nextBatch_ = 1;
  bool sending_ = false;
  async::TimerId retryTimer_ = async::kNoTimer;
  std::chrono::milliseconds backoff_{0};
};

}  // namespace dorv::platform::docdb

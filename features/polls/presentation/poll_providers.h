// The polls as state of the session: the ones to offer now, the signed-in user's vote in each,
// the dismissed ones (on the device and in the account), and sending a vote.
//
//   const auto polls = ref.watch(polls::activePollsProvider);              // AsyncValue<QList<PollEntity>>
//   const auto mine = ref.watch(polls::myPollVoteProvider(poll.id));       // AsyncValue<VoteLookup>
//   container.notifier(polls::dismissedPollIdsProvider).dismiss(poll.id);
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

#include "features/polls/domain/poll.h"
#include "features/polls/domain/polls_repository.h"
#include "platform/async/task.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::platform::device {
class PreferencesStore;
}
namespace dorv::platform::async {
class Scheduler;
}

namespace dorv::polls {

inline constexpr std::chrono::milliseconds kVoteTimeLimit{12000};
inline constexpr std::chrono::milliseconds kDismissedReadLimit{5000};
inline const QString kDismissedPollsKey = QStringLiteral("dorv_dismissed_poll_ids_v1");

extern const platform::state::Provider<std::shared_ptr<PollsRepository>> pollsRepositoryProvider;
// The signed-in user's uid, or none; equal uids notify nobody.
extern const platform::state::Provider<std::optional<QString>> pollsUidProvider;

// The polls to offer now, newest first; signed out: one empty list.
extern const platform::state::StreamProvider<QList<PollEntity>> activePollsProvider;
// Key: a poll id. The signed-in user's vote in it; signed out: one empty lookup.
extern const platform::state::StreamProvider<VoteLookup>::family<QString> myPollVoteProvider;

// The ids of the polls dismissed on this device and in the account, in the order they were
// dismissed. Both lists only grow.
class DismissedPollsNotifier : public platform::state::Notifier<QStringList> {
 public:
  QStringList build(platform::state::Ref& ref);
  // Adds the id (once) and saves the device's list (awaited); the account's copy follows.
  platform::async::Task<void> dismiss(QString id);

 private:
  platform::async::Task<void> syncWithAccount(int generation);
  platform::async::Task<void> saveToAccount(QStringList ids);
  platform::device::PreferencesStore* prefs_ = nullptr;
  std::optional<QString> uid_;
  std::shared_ptr<PollsRepository> repository_;
  int generation_ = 0;  // a new build ends the synchronisation of the one before
};
extern const platform::state::NotifierProvider<DismissedPollsNotifier> dismissedPollIdsProvider;

// The vote document's fields, or the error a vote fails with before anything is written.
platform::docdb::Map voteFields(const PollEntity& poll, const QList<int>& indices, const QString& text,
                                const QString& uid);

// Cleans the answer, checks it and writes the vote once; raises the poll exceptions, a
// TimeoutError after 12 s (the transaction goes on and may still commit) or the database's error.
platform::async::Task<void> submitPollVote(std::shared_ptr<PollsRepository> repository, PollEntity poll,
                                           QList<int> indices, QString text, QString uid);

}  // namespace dorv::polls

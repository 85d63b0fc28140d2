/*
 * Turns the polls repository, the signed-in uid and the device's preferences into session state,
 * and builds and sends votes. The uid provider drives the rest: the poll list, each vote lookup
 * and the dismissed list watch it, so a change of user rebuilds them. Dismissed ids come from the
 * device first and are then merged with the account's in a detached task, where a generation
 * number keeps a superseded run from touching newer state. A vote is checked and turned into
 * fields before the repository is asked to write it.
 */
#include "features/polls/presentation/poll_providers.h"

#include "core/data/database_provider.h"
#include "core/moderation/profanity_filter.h"
#include "core/providers/shared_preferences_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/polls/data/polls_repository_impl.h"
#include "platform/async/scheduler.h"
#include "platform/async/timeout.h"
#include "platform/device/preferences_store.h"

namespace dorv::polls {

using platform::async::Stream;
using platform::async::Task;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::state::NotifierProvider;
using platform::state::Provider;
using platform::state::Ref;
using platform::state::StreamProvider;

namespace {

// Swallows the write's failure, so neither a dismissal nor a synchronisation fails because the
// account could not be reached.
Task<void> quietly(Task<void> task) {
  try {
    co_await task;
  } catch (...) {
    // The account misses the ids until the next synchronisation pushes them again.
  }
}

}  // namespace

const Provider<std::shared_ptr<PollsRepository>> pollsRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<PollsRepository>(std::make_shared<PollsRepositoryImpl>(core::requireDatabase(ref)));
});

const Provider<std::optional<QString>> pollsUidProvider =
    Provider<std::optional<QString>>::autoDispose([](Ref& ref) -> std::optional<QString> {
      const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
      // An empty uid counts as signed out, so the code below only has to test for nullopt.
      if (!user || user->uid.isEmpty()) return std::nullopt;
      return user->uid;
    });

const StreamProvider<QList<PollEntity>> activePollsProvider([](Ref& ref) -> Stream<QList<PollEntity>> {
  if (!ref.watch(pollsUidProvider)) return Stream<QList<PollEntity>>::value({});
  return ref.read(pollsRepositoryProvider)->watchActive().map([](const QList<PollEntity>& polls) {
    // The clock is read for each list the repository emits, not once when the stream is set up.
    return pollsToOffer(polls, platform::async::defaultScheduler().now().toLocalTime());
  });
});

const StreamProvider<VoteLookup>::family<QString> myPollVoteProvider =
    StreamProvider<VoteLookup>::family<QString>([](Ref& ref, const QString& pollId) -> Stream<VoteLookup> {
      const std::optional<QString> uid = ref.watch(pollsUidProvider);
      if (!uid) return Stream<VoteLookup>::value({});
      return ref.read(pollsRepositoryProvider)->watchVote(pollId, *uid);
    });

QStringList DismissedPollsNotifier::build(Ref& ref) {
  // Raised on every build, so a synchronisation started for an earlier user or preferences store
  // sees a different number and stops.
  ++generation_;
  uid_ = ref.watch(pollsUidProvider);
  repository_ = ref.read(pollsRepositoryProvider);
  prefs_ = ref.watch(core::sharedPreferencesProvider);
  QStringList stored;
  if (prefs_)
    for (const QString& id : prefs_->getStringList(kDismissedPollsKey).value_or(QStringList()))
      if (!stored.contains(id)) stored.append(id);
  if (uid_) platform::async::detach(syncWithAccount(generation_));
  return stored;
}

Task<void> DismissedPollsNotifier::syncWithAccount(int generation) {
  const platform::state::Mounted mounted = this->mounted();
  // Copied before the first suspension, because a later build may replace the members during the
  // read.
  const QString uid = *uid_;
  std::shared_ptr<PollsRepository> repository = repository_;
  try {
    Task<QStringList> reading = platform::async::withTimeout(repository->readDismissed(uid), kDismissedReadLimit);
    const QStringList account = co_await reading;
    // Mounted is tested first, so generation_ is not read once the notifier is gone. Without the
    // generation test, one user's ids could be merged into another's list.
    if (!mounted || generation != generation_) co_return;
    // Merged into the state as it is now: a dismissal made during the read stays.
    QStringList merged = state();
    for (const QString& id : account)
      if (!merged.contains(id)) merged.append(id);
    // Ids are only ever appended to the copy, so a larger size is enough to show that the account
    // added something.
    if (merged.size() > state().size()) {
      setState(merged);
      if (prefs_) {
        Task<void> saving = prefs_->setStringList(kDismissedPollsKey, merged);
        co_await saving;
        if (!mounted || generation != generation_) co_return;
      }
    }
    // With [a, b] in the state and [b, c] in the account, merged is [a, b, c] and only a is
    // pushed.
    QStringList missing;
    for (const QString& id : merged)
      if (!account.contains(id)) missing.append(id);
    if (!missing.isEmpty()) {
      Task<void> pushing = saveToAccount(missing);
      co_await pushing;
    }
  } catch (...) {
    // The device's list stands as it was.
  }
}

Task<void> DismissedPollsNotifier::saveToAccount(QStringList ids) {
  if (!uid_ || ids.isEmpty() || !repository_) co_return;
  Task<void> writing = quietly(repository_->addDismissed(*uid_, ids));
  co_await writing;
}

Task<void> DismissedPollsNotifier::dismiss(QString id) {
  if (state().contains(id)) co_return;
  const platform::state::Mounted mounted = this->mounted();
  QStringList next = state();
  next.append(id);
  // The state changes before the save is awaited, so watchers see the dismissal at once and a
  // second call for the same id returns early.
  setState(next);
  if (prefs_) {
    Task<void> saving = prefs_->setStringList(kDismissedPollsKey, next);
    co_await saving;
  }
  // Detached, so the caller waits for the device's save only. Signed out, nothing is sent; the id
  // stays in the device's list and a later synchronisation pushes it.
  if (mounted) platform::async::detach(saveToAccount({id}));
}

const NotifierProvider<DismissedPollsNotifier> dismissedPollIdsProvider;

Map voteFields(const PollEntity& poll, const QList<int>& indices, const QString& text, const QString& uid) {
  const QStringList options = poll.effectiveOptions();
  QList<int> kept = voteIndices(poll, indices);
  const QString answer = sanitizePollText(text, poll.textMaxLength);
  // Runs before the type is looked at, so text sent along with a choice is checked too.
  if (!answer.isEmpty() && core::ProfanityFilter::hasProfanity(answer)) throw PollProfanityException();
  if (poll.type == PollType::text) {
    if (answer.isEmpty()) throw PollValidationException(true);
  } else if (kept.isEmpty()) {
    throw PollValidationException(false);
  }
  platform::docdb::Array chosen;
  platform::docdb::Array labels;
  // Both arrays are filled in step: with options [Red, Green, Blue], kept [2, 0] gives indices [2,
  // 0] and labels [Blue, Red].
  for (int i : kept) {
    chosen.append(qint64(i));
    labels.append(options[i]);
  }
  Map fields = {{QStringLiteral("userId"), uid},
                {QStringLiteral("optionIndices"), Value(chosen)},
                {QStringLiteral("selectedLabels"), Value(labels)},
                {QStringLiteral("platform"), QStringLiteral("windows")},
                {QStringLiteral("createdAt"), Value::serverTimestamp()}};
  if (!answer.isEmpty()) fields.insert(QStringLiteral("textResponse"), answer);
  return fields;
}

Task<void> submitPollVote(std::shared_ptr<PollsRepository> repository, PollEntity poll, QList<int> indices,
                          QString text, QString uid) {
  // An invalid vote throws here, before createVote is called, so nothing is written.
  const Map fields = voteFields(poll, indices, text, uid);
  // The limit ends the waiting only: the transaction goes on, and a late commit still reaches
  // the vote's stream.
  Task<void> voting = platform::async::withTimeout(repository->createVote(poll.id, uid, fields), kVoteTimeLimit);
  co_await voting;
}

}  // namespace dorv::polls

// Fakes of the data services' backend: a sign-in state the test sets and a document writer whose
// writes the test answers (at once, never, or with a database error).
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/data/data_backend.h"
#include "tests/core/data/qt_printers.h"
#include "platform/async/completer.h"
#include "platform/device/app_lifecycle.h"
#include "platform/docdb/error.h"

namespace dorv::core::test {

// Gives the data services a backend without a server: a sign-in state that the test changes, a
// writer that records each write and answers as told, and a movable lifecycle. FakeDataBackend
// puts them into one DataBackend for the services and keeps typed pointers to the same objects for
// the test. Answers are scripted before the write they are meant for, since a write takes its
// answer as it is recorded.
inline platform::auth::User userOf(const QString& uid, const QString& email = {}) {
  platform::auth::User u;
  u.uid = uid;
  if (!email.isEmpty()) u.email = email;
  return u;
}

class FakeAuthSource final : public AuthSource {
 public:
  std::optional<platform::auth::User> currentUser() const override { return state_->user; }
  // A new listener gets the current user at once and later changes from setUser().
  platform::async::Stream<std::optional<platform::auth::User>> authStateChanges() const override {
    using Sink = platform::async::Sink<std::optional<platform::auth::User>>;
    // The stream holds the shared state and not this object, so it may outlive the source.
    auto state = state_;
    return platform::async::Stream<std::optional<platform::auth::User>>::createBroadcast([state](Sink sink) {
      sink.add(state->user);
      state->sinks.push_back(sink);
      // Cancelling removes nothing from sinks, so setUser() has to skip those no longer active.
      return std::function<void()>();
    });
  }
  platform::async::Task<std::optional<QString>> idToken() override {
    // Counted before the failure check, so failed requests count too.
    ++tokenRequests;
    if (failToken) throw std::runtime_error("token service down");
    co_return token;
  }

  // Signs in (or out, with none) and tells every listener.
  void setUser(std::optional<platform::auth::User> user) {
    state_->user = std::move(user);
    // Iterates over a copy: a listener may subscribe anew while being told, which would grow the
    // list under the loop. The user is already replaced, so currentUser() agrees with what the
    // listener hears.
    for (const auto& sink : std::vector(state_->sinks))
      if (sink.isActive()) sink.add(state_->user);
  }

  std::optional<QString> token;
  bool failToken = false;
  int tokenRequests = 0;

 private:
  struct State {
    std::optional<platform::auth::User> user;
    std::vector<platform::async::Sink<std::optional<platform::auth::User>>> sinks;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class FakeDocumentWriter final : public DocumentWriter {
 public:
  // A write answered with hang stays pending until the test completes its Call's done.
  enum class Answer { succeed, hang, fail };
  struct Call {
    QString kind;  // "set" or "update"
    QString path;
    platform::docdb::Map data;
    platform::async::Completer<void> done;
  };

  platform::async::Task<void> set(const QString& path, const platform::docdb::Map& data) override {
    return write(QStringLiteral("set"), path, data);
  }
  platform::async::Task<void> update(const QString& path, const platform::docdb::Map& fields) override {
    return write(QStringLiteral("update"), path, fields);
  }
  platform::async::Task<void> enableNetwork() override {
    // Kept apart from calls, which holds only sets and updates.
    ++enableNetworkCalls;
    if (failEnableNetwork) throw platform::docdb::DocdbError(platform::docdb::ErrorCode::Unavailable, "offline");
    co_return;
  }

  // The next writes' answers, in order; after them every write gets `defaultAnswer`.
  void script(Answer answer, platform::docdb::ErrorCode code = platform::docdb::ErrorCode::Unavailable) {
    scripted.push_back({answer, code});
  }
  std::vector<QString> paths() const {
    std::vector<QString> out;
    for (const auto& c : calls) out.push_back(c->path);
    return out;
  }

  // Shared pointers keep a Call valid for the test while later writes grow the list.
  std::vector<std::shared_ptr<Call>> calls;
  Answer defaultAnswer = Answer::succeed;
  platform::docdb::ErrorCode defaultCode = platform::docdb::ErrorCode::Unavailable;
  int enableNetworkCalls = 0;
  bool failEnableNetwork = false;

 private:
  // Records the call and answers it as scripted; plain code, so that the coroutine below only
  // awaits.
  platform::async::Completer<void> record(const QString& kind, const QString& path, const platform::docdb::Map& data) {
    auto call = std::make_shared<Call>();
    call->kind = kind;
    call->path = path;
    call->data = data;
    calls.push_back(call);
    // The default holds unless a scripted answer is waiting. With fail and hang scripted and
    // succeed as default, three writes fail, hang and succeed in that order.
    std::pair<Answer, platform::docdb::ErrorCode> next(defaultAnswer, defaultCode);
    if (!scripted.empty()) {
      next = scripted.front();
      scripted.pop_front();
    }
    if (next.first == Answer::succeed) call->done.complete();
    if (next.first == Answer::fail) call->done.completeError(platform::docdb::DocdbError(next.second, "refused"));
    // The copy shares its state with the one in calls, so completing either answers the writer.
    return call->done;
  }
  platform::async::Task<void> write(const QString& kind, const QString& path, const platform::docdb::Map& data) {
    // Not a coroutine: the write is recorded and answered before the caller receives the task,
    // even if it never awaits it.
    return record(kind, path, data).future();
  }

  std::deque<std::pair<Answer, platform::docdb::ErrorCode>> scripted;
};

// The test's backend: fake sign-in, fake writes and a lifecycle the test moves.
struct FakeDataBackend {
  // The members' initialisers have run by now, including that of backend, declared last, so the
  // three fakes exist and can be handed over.
  FakeDataBackend() {
    backend.auth = auth;
    backend.documents = documents;
    backend.lifecycle = lifecycle;
  }
  std::shared_ptr<FakeAuthSource> auth = std::make_shared<FakeAuthSource>();
  std::shared_ptr<FakeDocumentWriter> documents = std::make_shared<FakeDocumentWriter>();
  std::shared_ptr<platform::device::FakeAppLifecycle> lifecycle =
      std::make_shared<platform::device::FakeAppLifecycle>();
  // A test may put another writer in here before building its services; documents above then
  // records nothing.
  DataBackend backend;
};

}  // namespace dorv::core::test

// A signed-in caller for benchmarks over the in-process backend: the given uid with a token of
// its own name, never changing.
#pragma once

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/docdb/client/token_source.h"

#include <QString>

namespace dorv::bench {

class BenchTokens final : public platform::docdb::TokenSource {
 public:
  explicit BenchTokens(QString uid) : uid_(std::move(uid)) {}
  QString currentUid() const override { return uid_; }
  platform::async::Task<platform::docdb::IdToken> idToken() override {
    const QString uid = uid_;
    co_return platform::docdb::IdToken{uid, "token-" + uid};
  }
  platform::async::Stream<QString> uidChanges() override { return changes_.stream(); }

 private:
  QString uid_;
  platform::async::StreamController<QString> changes_ = platform::async::StreamController<QString>::broadcast();
};

}  // namespace dorv::bench

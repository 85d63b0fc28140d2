// The behaviour both update-document sources share, run against the memory source and the
// document database's source (over the program's backend).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/updater/app_update.h"
#include "core/updater/docdb_app_version_source.h"
#include "platform/docdb/write.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::core {
namespace {

namespace backend = platform::backend;
namespace docdb = platform::docdb;
using platform::async::test::capture;

// One source and what the suite needs around it.
class SourceHarness {
 public:
  // Harnesses are destroyed through a pointer to this base, so the destructor has to be virtual.
  virtual ~SourceHarness() = default;
  virtual AppVersionSource& source() = 0;
  // Lets pending deliveries arrive. The default does nothing, which suits a source that delivers
  // during the call itself; tests call it after each step so that both kinds can run the same
  // code.
  virtual void settle() {}
  // Publishes the update document, as whoever releases a version does.
  virtual void publish(const QVariantMap& document) = 0;
};

class MemoryHarness final : public SourceHarness {
 public:
  AppVersionSource& source() override { return source_; }
  void publish(const QVariantMap& document) override { source_.setDocument(document); }

 private:
  MemoryAppVersionSource source_;
};

// Converts maps recursively and turns every other value into a string, so nested release notes
// stay a map while a number such as 5 would arrive as "5". A test that needs another type in the
// database has to extend this.
docdb::Value toValue(const QVariant& v) {
  if (v.typeId() == QMetaType::QVariantMap) {
    docdb::Map m;
    const QVariantMap map = v.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) m.insert(it.key(), toValue(it.value()));
    return docdb::Value(m);
  }
  return docdb::Value(v.toString());
}

class DatabaseHarness final : public SourceHarness {
 public:
  // The members below are built before this body runs, so client and source already exist when the
  // rule is added; it is in place before the test first reads.
  DatabaseHarness() {
    // No feature owns the configuration documents yet, so the program has no rules for them:
    // signed-in users read them here.
    backend_.store().rules().allowReadCollection(
        QStringLiteral("config"), [](const backend::Caller& c, const backend::PathParams&) { return c.signedIn(); });
  }
  AppVersionSource& source() override { return source_; }
  void settle() override { backend_.settle(); }
  // Written on the server side, since the rule above grants the client reading and nothing more.
  void publish(const QVariantMap& document) override {
    backend_.serverWrite({docdb::Write::set(QStringLiteral("config/app_version"), toValue(document).toMap())});
  }

 private:
  // The order of these three members matters: the client is made from the backend, and the source
  // refers to the client's database. Destruction runs the other way round, so the source goes
  // first.
  dorv::test::TestBackend backend_;
  std::unique_ptr<dorv::test::BackendClient> client_ =
      backend_.makeClient(QStringLiteral("u1"), QStringLiteral("client.cache"));
  DocdbAppVersionSource source_{*client_->db};
};

struct SourceKind {
  const char* name;
  std::function<std::unique_ptr<SourceHarness>()> make;
};

// GoogleTest finds this by its name and signature and prints the kind's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const SourceKind& kind, std::ostream* out) { *out << kind.name; }

class AppVersionSourceSuite : public ::testing::TestWithParam<SourceKind> {
 protected:
  // Built together with the fixture, so each test starts with a fresh source that has no document.
  std::unique_ptr<SourceHarness> harness_ = GetParam().make();
};

TEST_P(AppVersionSourceSuite, ReadsAndFollowsTheDocument) {
  // Declared before the subscription, whose callback writes to it, so it is destroyed after it.
  std::vector<std::optional<QVariantMap>> seen;
  auto sub = harness_->source().watch().listen([&](const std::optional<QVariantMap>& v) { seen.push_back(v); });
  harness_->settle();
  // Even without a document the watch has to report once, with an empty value. The assertion also
  // guards the back() calls below.
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(seen.back());

  harness_->publish({{QStringLiteral("latestVersion"), QStringLiteral("1.13.0")},
                     {QStringLiteral("minimumVersion"), QStringLiteral("1.12.30")},
                     {QStringLiteral("whatsNew"), QVariantMap{{QStringLiteral("en"), QStringLiteral("- one")}}}});
  harness_->settle();
  ASSERT_TRUE(seen.back());
  EXPECT_EQ(appUpdateInfoFrom(seen.back(), QStringLiteral("en"))->whatsNew, QStringList{QStringLiteral("one")});

  // The read is started first and settled afterwards, because the database source may not answer
  // during the call. Whether it finished and whether it failed are checked before the value is
  // used.
  auto once = capture(harness_->source().read());
  harness_->settle();
  ASSERT_TRUE(once->done);
  ASSERT_FALSE(once->error);
  // The value is itself an optional document. Its minimum of 1.12.30 is above the running version,
  // so the latest version comes back as mandatory.
  EXPECT_EQ(mandatoryUpdateFrom(*once->value), QStringLiteral("1.13.0"));
}

// Runs the suite once per source. The last argument puts the kind's name into the test name, so
// these names may hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Sources, AppVersionSourceSuite,
                         ::testing::Values(SourceKind{"memory", [] { return std::make_unique<MemoryHarness>(); }},
                                           SourceKind{"database", [] { return std::make_unique<DatabaseHarness>(); }}),
                         [](const ::testing::TestParamInfo<SourceKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dorv::core

// The account's dismissals in userPrefs/{uid}: only true values count, the device takes the trust
// and welcome ones, and the device's own flags are uploaded when the account lacks them.
#include "tests/features/auth/accounts_fixture.h"

#include "core/services/account_dismissals.h"
#include "platform/device/preferences_store.h"

namespace dorv::auth::test {
namespace {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;

TEST_F(AccountsTest, DismissalsCountOnlyTrueValuesAndReachTheDevice) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  // One value of each kind: true, false and the string "true". Only the boolean true may count, so
  // the fetched set is just "trust".
  serverWrite(
      {Write::set("userPrefs/" + uid, {{"dismissed", Map{{"trust", true}, {"welcome", false}, {"consent", "true"}}}})});
  core::AccountDismissals dismissals(*db_);
  auto fetched = capture(dismissals.fetch(uid));
  settle();
  ASSERT_TRUE(fetched->value);
  EXPECT_EQ(*fetched->value, QSet<QString>{"trust"});

  platform::device::MemoryPreferencesStore prefs({{"trust_disclaimer_pending", true}});
  auto applied = capture(core::AccountDismissals::applyToDevice(prefs, *fetched->value));
  settle();
  ASSERT_TRUE(applied->value);
  // True means that the device's flags changed. Taking over the trust dismissal also clears its
  // pending flag, and nothing is written for welcome.
  EXPECT_TRUE(*applied->value);
  EXPECT_EQ(prefs.getBool("trust_disclaimer_dismissed"), true);
  EXPECT_EQ(prefs.getBool("trust_disclaimer_pending"), false);
  EXPECT_FALSE(prefs.containsKey("welcome_dismissed"));
  auto again = capture(core::AccountDismissals::applyToDevice(prefs, *fetched->value));
  settle();
  // Applying the same set again finds nothing left to change and says so with false.
  EXPECT_FALSE(*again->value);
}

TEST_F(AccountsTest, DeviceFlagsAreUploadedWhenTheAccountLacksThem) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  // The account has welcome but lacks consent, and the unrelated field `other` shows whether the
  // upload merges or replaces the document.
  serverWrite({Write::set("userPrefs/" + uid, {{"dismissed", Map{{"welcome", true}}}, {"other", 1}})});
  // The device key analytics_consent_v1 becomes "consent" in the account, and welcome_dismissed
  // corresponds to "welcome".
  platform::device::MemoryPreferencesStore prefs({{"analytics_consent_v1", true}, {"welcome_dismissed", true}});
  core::AccountDismissals dismissals(*db_);
  auto out = capture(dismissals.uploadDeviceFlags(uid, prefs));
  settle();
  ASSERT_TRUE(out->done);
  const auto doc = serverDocument("userPrefs/" + uid);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->data.value("dismissed").toMap(), (Map{{"welcome", true}, {"consent", true}}));
  EXPECT_EQ(doc->data.value("other"), Value(1));
  EXPECT_EQ(doc->data.value("updatedAt").type(), platform::docdb::ValueType::Timestamp);
}

TEST_F(AccountsTest, AnUnreachableAccountGivesNoDismissalsAfterFiveSeconds) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  // The latency is far beyond the five-second limit, so the limit ends the fetch. It is still open
  // at 4999 ms and done at 5000 ms, with an empty set instead of an error.
  transport_->setLatency(std::chrono::seconds(30));
  core::AccountDismissals dismissals(*db_);
  auto out = capture(dismissals.fetch(uid));
  advance(std::chrono::milliseconds(4999));
  EXPECT_FALSE(out->done);
  advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(out->value->isEmpty());
  transport_->setLatency(std::chrono::milliseconds(0));
  // Moves the clock to 35 seconds, past the 30-second delay, so the late request comes due before
  // the fixture is torn down.
  advance(std::chrono::seconds(30));
}

}  // namespace
}  // namespace dorv::auth::test

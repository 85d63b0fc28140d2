// The sign-in repository: the error mapping, the display name of an account, the user document
// bootstrap against the embedded backend, and the online state of a user.
#include "tests/features/auth/accounts_fixture.h"

#include "features/auth/data/auth_error_mapping.h"

namespace dorv::auth::test {
namespace {

using platform::auth::AuthException;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;

// Checks the sign-in data layer at two levels: plain tests feed hand-built errors, users and maps
// to the mapping and decoding functions, while the AccountsTest cases go through the repository
// and read back what the embedded backend stored. The helper turns an exception into
// "TypeName|message", so one string comparison covers both the kind and the text of a failure.
// Repository calls are asynchronous: a call is captured, settle() lets it finish, and only then
// are done, value or error read. Tests of a later sign-in take the uid from a first signInAs,
// change the stored documents with serverWrite and sign in again.
QString failureType(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const AuthFailure& f) {
    return f.typeName() + QLatin1Char('|') + f.message();
  } catch (...) {
    return QStringLiteral("not an AuthFailure");
  }
}

TEST(AuthErrorMappingTest, BackendCodesMapToTheirKinds) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"provider-already-linked", "AuthCredentialInUseFailure"},
      {"credential-already-in-use", "AuthCredentialInUseFailure"},
      {"email-already-in-use", "AuthCredentialInUseFailure"},
      {"network-request-failed", "AuthNetworkFailure"},
      {"user-disabled", "AuthUserDisabledFailure"},
      {"too-many-requests", "AuthTooManyRequestsFailure"},
      {"invalid-credential", "AuthConfigurationFailure"},
      {"internal-error", "AuthConfigurationFailure"},
      {"something-new", "AuthUnknownFailure"},
  };
  for (const Case& c : cases) {
    const AuthException error(QString::fromLatin1(c.code), QStringLiteral("the backend said so"));
    // The mapped message keeps the backend's code in front of its text, so "user-disabled" must
    // give "AuthUserDisabledFailure|user-disabled: the backend said so". The code therefore
    // survives even for "something-new", which has no kind of its own and ends as the unknown
    // failure.
    EXPECT_EQ(failureType(mapBackendError(error, AuthProviderKind::google)),
              QString::fromLatin1(c.expected) + "|" + c.code + ": the backend said so")
        << c.code;
  }
}

TEST(AuthErrorMappingTest, AccountExistsNamesTheOtherMethodAndKeepsTheCredential) {
  const auto credential = platform::auth::GoogleAuthProvider::credential("id-token");
  const AuthException error("account-exists-with-different-credential", "exists", QStringLiteral("a@b.sk"), credential);
  // An exception of another type is not caught here: it leaves the test body, and the test fails.
  try {
    std::rethrow_exception(mapBackendError(error, AuthProviderKind::google));
  } catch (const AuthAccountExistsFailure& f) {
    // The error names no provider. The mapping gets only the one that was tried and answers with
    // the other: google tried gives "apple.com", and below, apple tried gives "google.com".
    EXPECT_EQ(f.existingProviderId, "apple.com");
    EXPECT_EQ(f.email, QStringLiteral("a@b.sk"));
    EXPECT_EQ(f.pendingCredential, credential);
  }
  try {
    std::rethrow_exception(mapBackendError(error, AuthProviderKind::apple));
  } catch (const AuthAccountExistsFailure& f) {
    EXPECT_EQ(f.existingProviderId, "google.com");
  }
}

TEST(AuthErrorMappingTest, PlatformErrorsByTheirText) {
  struct Case {
    const char* code;
    const char* message;
    const char* expected;
  } cases[] = {
      {"sign_in_failed", "10: network", "AuthConfigurationFailure"},  // configuration tests come first
      {"sign_in_failed", "12500", "AuthConfigurationFailure"},
      {"DEVELOPER_ERROR", nullptr, "AuthConfigurationFailure"},
      {"sign_in_failed", "7: timeout", "AuthNetworkFailure"},
      {"network_error", nullptr, "AuthNetworkFailure"},
      {"sign_in_failed", "other", "AuthUnknownFailure"},
  };
  for (const Case& c : cases) {
    // A null message in the table becomes an absent one, which is not the same as an empty text.
    const PlatformChannelError error(c.code, c.message ? std::optional<QString>(c.message) : std::nullopt);
    // The expected text is the code, a space and the message. The space stays when there is no
    // message, so "network_error" is expected as "network_error " with the blank at its end.
    const QString text = QString::fromLatin1(c.code) + " " + (c.message ? c.message : "");
    EXPECT_EQ(failureType(mapOtherError(std::make_exception_ptr(error))), QString::fromLatin1(c.expected) + "|" + text)
        << c.code << " " << (c.message ? c.message : "");
  }
  const auto same = std::make_exception_ptr(AuthNetworkFailure("kept"));
  // Two exception_ptr are equal only when they refer to the same exception object, so an error
  // that already is an AuthFailure has to pass through as it is; wrapping or copying it would fail
  // here.
  EXPECT_EQ(mapOtherError(same), same);
  // Only the kind is fixed for a foreign exception; the text after the bar is left open.
  EXPECT_TRUE(failureType(mapOtherError(std::make_exception_ptr(std::runtime_error("boom"))))
                  .startsWith("AuthUnknownFailure|"));
}

TEST(BestDisplayNameTest, FirstNonBlankNameElseTheEmailElseVezad) {
  using platform::auth::User;
  using platform::auth::UserInfo;
  struct Case {
    const char* name;
    User user;
    const char* expected;
  } cases[] = {
      {"own name trimmed", User{.email = "x@y.sk", .displayName = QStringLiteral("  Ján Nový "), .providerData = {}},
       "Ján Nový"},
      {"blank own name, provider's",
       User{.email = "x@y.sk",
            .displayName = QStringLiteral("   "),
            .providerData = {UserInfo{.displayName = " "}, UserInfo{.displayName = "Eva"}}},
       "Eva"},
      {"the e-mail's local part", User{.email = QStringLiteral("climber.one@example.org")}, "climber.one"},
      {"Apple's relay address", User{.email = QStringLiteral("abc123@privaterelay.appleid.com")}, "Vezad"},
      {"no e-mail", User{}, "Vezad"},
      {"no at sign", User{.email = QStringLiteral("nobody")}, "Vezad"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bestDisplayName(c.user, "privaterelay.appleid.com"), QString::fromUtf8(c.expected)) << c.name;
}

TEST(AppUserTest, CurrentlyOnlineWithinTwoMinutesOfTheLastHeartbeat) {
  // The current time is passed in as a fixed UTC instant, so the limits below do not depend on the
  // clock of the machine.
  const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
  struct Case {
    const char* name;
    // Held as a Value and not a bool, so that a row can store the text "true", which must not
    // count as online.
    Value isOnline;
    // Without a number no lastSeenAt is written at all, and the flag alone does not make a user
    // online.
    std::optional<int> secondsAgo;
    bool expected;
  } cases[] = {
      {"119 s ago", true, 119, true},
      {"120 s ago", true, 120, false},
      {"119.9 s rounds down", true, 119, true},
      {"in the future", true, -30, true},
      {"offline", false, 10, false},
      {"\"true\" as text", "true", 10, false},
      {"no heartbeat", true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Map data{{"uid", "u1"}, {"isOnline", c.isOnline}};
    // The age is subtracted from now, so -30 puts the heartbeat 30 seconds ahead of now, as a
    // device with a fast clock would; that still counts as online.
    if (c.secondsAgo) data.insert("lastSeenAt", Timestamp::fromDateTime(now.addSecs(-*c.secondsAgo)));
    EXPECT_EQ(AppUser::fromMap(data, now, "Climber").currentlyOnline(now), c.expected) << c.name;
  }
  // The table holds whole seconds, so the fraction is tested here: 119900 ms is an age of 119.9 s,
  // which counts as 119 and stays under the limit of 120. Rounding to the nearest second would
  // give 120 and turn the user offline.
  Map almost{{"uid", "u1"}, {"isOnline", true}, {"lastSeenAt", Timestamp::fromDateTime(now.addMSecs(-119900))}};
  EXPECT_TRUE(AppUser::fromMap(almost, now, "Climber").currentlyOnline(now));
}

TEST(AppUserTest, DecodesTolerantly) {
  const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
  const AppUser u = AppUser::fromMap({{"uid", "u1"},
                                      {"displayName", "  ján nováková "},
                                      {"photoUrl", "  "},
                                      {"climbProfile2", "   "},
                                      {"climbProfile3", " https://x "},
                                      {"isOnline", 1},
                                      {"supportBadgeIds", platform::docdb::Array{"a", 2, "b"}},
                                      {"createdAt", 17}},
                                     now, "Climber");
  // The name is trimmed and each of its words gets a capital, accented letters included.
  EXPECT_EQ(u.displayName, QString::fromUtf8("Ján Nováková"));
  EXPECT_EQ(u.photoUrl, std::nullopt);
  // The blank second profile is dropped and the third is trimmed, so the list closes up and keeps
  // no gap for a missing entry.
  EXPECT_EQ(u.climbProfiles, QStringList{"https://x"});
  // The number 1 is not taken for true. A value of the wrong type reads as absent, not as false.
  EXPECT_EQ(u.isOnline, std::nullopt);
  EXPECT_EQ(u.supportBadgeIds, (QStringList{"a", "2", "b"}));  // FsParse.stringList: entries in their text form
  // 17 is no timestamp, so the time given to fromMap takes its place.
  EXPECT_EQ(u.createdAt, now);
  EXPECT_EQ(u.firstName(), QString::fromUtf8("Ján"));
  // With no displayName in the map, the third argument of fromMap is the name.
  EXPECT_EQ(AppUser::fromMap({{"uid", "u2"}}, now, "Climber").displayName, "Climber");
}

// --- the bootstrap against the embedded backend --------------------------------------------------

TEST_F(AccountsTest, FirstSignInCreatesTheUserDocumentAndTheCounters) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  ASSERT_FALSE(uid.isEmpty());
  const auto user = serverDocument("users/" + uid);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->data.value("uid"), Value(uid));
  EXPECT_EQ(user->data.value("email"), Value("climber.one@example.org"));
  EXPECT_EQ(user->data.value("displayName"), Value("Climber One"));
  EXPECT_EQ(user->data.value("appVersion"), Value("1.12.25"));
  EXPECT_EQ(user->data.value("appPlatform"), Value("windows"));
  // Only the type is compared for the two times, as their exact values are not fixed by the test.
  EXPECT_EQ(user->data.value("lastLoginAt").type(), platform::docdb::ValueType::Timestamp);
  EXPECT_EQ(user->data.value("createdAt").type(), platform::docdb::ValueType::Timestamp);
  const auto counters = serverDocument("userCounters/" + uid);
  ASSERT_TRUE(counters);
  EXPECT_EQ(counters->data.value("wallsCount"), Value(0));
  EXPECT_EQ(counters->data.value("routesCount"), Value(0));
  // The backend keeps the search keys of the name.
  EXPECT_TRUE(user->data.value("searchKeys").toArray().contains(Value("climbe")));
}

TEST_F(AccountsTest, LaterSignInsRepairButNeverOverwriteWhatTheUserSet) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  struct Case {
    const char* name;
    Map stored;
    const char* displayName;
    const char* email;
  } cases[] = {
      {"\"Vezad\" is replaced",
       {{"displayName", "Vezad"}, {"email", "climber.one@example.org"}},
       "Climber One",
       "climber.one@example.org"},
      {"an edited name is kept",
       {{"displayName", "Kamzík"}, {"email", "climber.one@example.org"}},
       "Kamzík",
       "climber.one@example.org"},
      {"a blank name is repaired", {{"displayName", "  "}}, "Climber One", "climber.one@example.org"},
      {"another e-mail is replaced",
       {{"displayName", "Kamzík"}, {"email", "old@example.org"}},
       "Kamzík",
       "climber.one@example.org"},
  };
  for (const Case& c : cases) {
    // The set leaves just the fields of this row in the document. None of the rows has a uid, so
    // the check of uid below shows that the sign-in writes it back.
    serverWrite({Write::set("users/" + uid, c.stored)});
    signInAs("Climber One", "climber.one@example.org");
    const auto user = serverDocument("users/" + uid);
    ASSERT_TRUE(user) << c.name;
    EXPECT_EQ(user->data.value("displayName"), Value(QString::fromUtf8(c.displayName))) << c.name;
    EXPECT_EQ(user->data.value("email"), Value(c.email)) << c.name;
    EXPECT_EQ(user->data.value("uid"), Value(uid)) << c.name;
  }
}

TEST_F(AccountsTest, TrainingTotalsWrittenBeforeTheFirstBootstrapSurvive) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  // Rebuilds the state before a first bootstrap: a user document holding nothing but training
  // totals. The wall counter moves from 0 to 12 in the same call, because a counters document
  // created anew by the next sign-in would otherwise look the same as an untouched one.
  serverWrite({Write::set("users/" + uid, {{"completedTrainings", 4}, {"trainingDurationSeconds", 900}}),
               Write::update("userCounters/" + uid, {{"wallsCount", 12}})});
  signInAs("Climber One", "climber.one@example.org");
  const auto user = serverDocument("users/" + uid);
  EXPECT_EQ(user->data.value("completedTrainings"), Value(4));
  EXPECT_EQ(user->data.value("displayName"), Value("Climber One"));
  EXPECT_EQ(user->data.value("email"), Value("climber.one@example.org"));
  EXPECT_EQ(user->data.value("createdAt").type(), platform::docdb::ValueType::Timestamp);
  // An existing counters document is never touched.
  EXPECT_EQ(serverDocument("userCounters/" + uid)->data.value("wallsCount"), Value(12));
}

TEST_F(AccountsTest, AnAccountWithoutEmailNeverClearsTheStoredOne) {
  const QString uid = signInAs("Climber One", "climber.one@example.org");
  // Works on a copy of the signed-in user and hands it straight to ensureUserDocument, since
  // signInAs is given an address. The account itself keeps its e-mail.
  platform::auth::User withoutEmail = *auth_->currentUser();
  withoutEmail.email.reset();
  auto out = capture(repository_->ensureUserDocument(withoutEmail));
  settle();
  ASSERT_TRUE(out->done);
  EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
  EXPECT_EQ(serverDocument("users/" + uid)->data.value("email"), Value("climber.one@example.org"));
}

TEST_F(AccountsTest, CancelledGoogleStepReturnsNullAndSignsNobodyIn) {
  // An empty credential stands for a person who closed the Google step.
  nextCredential_.reset();
  auto out = capture(repository_->signIn(AuthProviderKind::google));
  settle();
  ASSERT_TRUE(out->done);
  // There are two levels of optional: the outer one is filled because the task ended without an
  // error, the inner one is empty because nobody signed in.
  ASSERT_TRUE(out->value);
  EXPECT_FALSE(out->value->has_value());
  EXPECT_FALSE(auth_->currentUser());
}

TEST_F(AccountsTest, UserStreamDropsTokenRefreshesAndShowsProfileChanges) {
  std::vector<std::optional<AppUser>> seen;
  auto sub = repository_->authStateChanges().listen([&](const std::optional<AppUser>& u) { seen.push_back(u); });
  signInAs("Climber One", "climber.one@example.org");
  // How many events a sign-in causes is left open; the later checks only compare against this
  // count.
  const std::size_t afterSignIn = seen.size();
  auto refresh = capture(auth_->getIdToken(true));
  settle();
  EXPECT_EQ(seen.size(), afterSignIn);
  auto rename = capture(auth_->updateDisplayName(QStringLiteral("Kamzík")));
  settle();
  // Has to stop the test on failure, since the next line would otherwise look at an older event.
  ASSERT_GT(seen.size(), afterSignIn);
  EXPECT_EQ(seen.back()->displayName, QString::fromUtf8("Kamzík"));
  EXPECT_EQ(repository_->linkedProviders(), QSet<AuthProviderKind>{AuthProviderKind::google});
}

TEST_F(AccountsTest, ReauthenticationCancelledThrows) {
  signInAs("Climber One", "climber.one@example.org");
  nextCredential_.reset();
  auto out = capture(repository_->reauthenticate());
  settle();
  ASSERT_TRUE(out->done);
  // Here a cancelled step is an error, whereas signIn reports the same thing as an empty value.
  EXPECT_EQ(failureType(out->error), "AuthUnknownFailure|Re-authentication cancelled");
}

}  // namespace
}  // namespace dorv::auth::test

namespace dorv::auth::test {
namespace {

TEST_F(AccountsTest, AGoogleSignInForAnAppleAccountsEmailOffersAppleWithTheCredential) {
  // The address is known to the backend under Apple only, so a Google credential with the same
  // e-mail runs into an existing account.
  accounts_->importAccount(
      "eva@example.org", "Eva",
      platform::backend::accounts::ProviderLink{"apple.com", "apple-sub-1", "eva@example.org", "Eva", {}});
  const platform::auth::AuthCredential google = googleCredentialFor("Eva", "eva@example.org");
  // Kept in a variable too, so that the credential carried by the failure can be compared with the
  // one handed out.
  nextCredential_ = google;
  auto out = capture(repository_->signIn(AuthProviderKind::google));
  settle();
  ASSERT_TRUE(out->done);
  try {
    std::rethrow_exception(out->error);
  } catch (const AuthAccountExistsFailure& f) {
    EXPECT_EQ(f.existingProviderId, "apple.com");
    EXPECT_EQ(f.email, QStringLiteral("eva@example.org"));
    EXPECT_EQ(f.pendingCredential, google);
    EXPECT_TRUE(f.message().startsWith("account-exists-with-different-credential: "));
  } catch (...) {
    ADD_FAILURE() << "expected AuthAccountExistsFailure, got "
                  << platform::async::describeError(out->error).toStdString();
  }
  // The refused attempt must not leave a half-finished session behind.
  EXPECT_FALSE(auth_->currentUser());
}

}  // namespace
}  // namespace dorv::auth::test

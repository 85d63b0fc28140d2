/*
 * Checks how errors become text for the user and how the error widgets show it. An exception
 * pointer goes through two mappings, a friendly message and a user text, which agree on known
 * causes and differ in their fallback and in how they treat a message already written for the
 * user. Codes are read from errors that carry the backend interface or, for other families, by a
 * reader registered at run time. The widget tests then cover the shortened detail line, the look
 * without a catalogue and the retry button.
 */
#include "core/utils/user_facing_exception.h"
#include "core/widgets/error_views.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/errors.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace dorv::core;
using namespace std::chrono_literals;

namespace {

// Joins a standard exception with the code interface, so the mapping can get at the code without
// knowing this class. The what() text is the same for each code and so cannot decide the outcome.
class CodedError : public std::runtime_error, public BackendCodedError {
 public:
  explicit CodedError(QString code) : std::runtime_error("backend"), code_(std::move(code)) {}
  QString code() const override { return code_; }

 private:
  QString code_;
};

// A service error family that does not derive from BackendCodedError.
struct ForeignError {
  std::string code;
};

TEST(ErrorMappingTest, KindsAndCodes) {
  // An exception_ptr does not reveal its type, so the reader throws it again and catches what it
  // knows. nullopt means "not one of mine", and the catch-all keeps foreign exceptions from
  // escaping the reader. rethrow_exception needs a non-null pointer.
  registerBackendCodeReader([](std::exception_ptr e) -> std::optional<QString> {
    try {
      std::rethrow_exception(e);
    } catch (const ForeignError& f) {
      return QString::fromStdString(f.code);
    } catch (...) {
      return std::nullopt;
    }
  });
  const auto l = dorv::l10n::lookupAppLocalizations(dorv::l10n::Locale::parse(QStringLiteral("en")));
  const auto& t = *l;
  struct Case {
    const char* name;
    std::exception_ptr error;
    QString friendly;
    QString user;
  };
  auto coded = [](const char* c) { return std::make_exception_ptr(CodedError(QString::fromLatin1(c))); };
  // The two columns part in two places. A UserFacingException keeps its own text only in the user
  // column, and an error that fits no group, such as the code "aborted", gives errorLoadFailed as
  // friendly text but errorGeneric as user text. A null error is treated like an unknown one.
  const Case cases[] = {
      {"user facing", std::make_exception_ptr(UserFacingException(QStringLiteral("Photo limit"))), t.errorLoadFailed(),
       QStringLiteral("Photo limit")},
      {"permission-denied", coded("permission-denied"), t.errorPermission(), t.errorPermission()},
      {"unauthenticated", coded("unauthenticated"), t.errorPermission(), t.errorPermission()},
      {"unavailable", coded("unavailable"), t.errorOffline(), t.errorOffline()},
      {"network-request-failed", coded("network-request-failed"), t.errorOffline(), t.errorOffline()},
      {"deadline-exceeded", coded("deadline-exceeded"), t.errorOffline(), t.errorOffline()},
      {"resource-exhausted", coded("resource-exhausted"), t.errorTooManyRequests(), t.errorTooManyRequests()},
      {"too-many-requests", coded("too-many-requests"), t.errorTooManyRequests(), t.errorTooManyRequests()},
      {"not-found", coded("not-found"), t.navNotAvailable(), t.navNotAvailable()},
      {"object-not-found", coded("object-not-found"), t.navNotAvailable(), t.navNotAvailable()},
      {"other code", coded("aborted"), t.errorLoadFailed(), t.errorGeneric()},
      {"code of a registered family", std::make_exception_ptr(ForeignError{"unavailable"}), t.errorOffline(),
       t.errorOffline()},
      {"socket error", std::make_exception_ptr(SocketError("refused")), t.errorOffline(), t.errorOffline()},
      {"time-out", std::make_exception_ptr(dorv::platform::async::TimeoutError(4000ms)), t.errorOffline(),
       t.errorOffline()},
      {"anything else", std::make_exception_ptr(std::logic_error("x")), t.errorLoadFailed(), t.errorGeneric()},
      {"no error", nullptr, t.errorLoadFailed(), t.errorGeneric()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(friendlyErrorMessage(t, c.error), c.friendly) << c.name;
    EXPECT_EQ(userErrorText(t, c.error), c.user) << c.name;
  }
}

TEST(FriendlyErrorTest, DetailLine) {
  struct Case {
    const char* name;
    QString text;
    QString detail;
  };
  // The limit is 160 characters before the ellipsis: 200 become 160 plus "…", while exactly 160
  // stay untouched. The first line counts even when it is empty, so "\nrest" gives no detail
  // instead of "rest".
  const Case cases[] = {
      {"200 characters", QString(200, QLatin1Char('x')), QString(160, QLatin1Char('x')) + QStringLiteral("…")},
      {"exactly 160", QString(160, QLatin1Char('y')), QString(160, QLatin1Char('y'))},
      {"first line only, trimmed", QStringLiteral("  Bad state  \nstack"), QStringLiteral("Bad state")},
      {"starts with a line feed", QStringLiteral("\nrest"), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(failureDetailLine(c.text), c.detail) << c.name;
}

TEST(FriendlyErrorTest, WithoutACatalogueOnlyTheWarningSign) {
  FriendlyErrorWidget w(FailureDetails{nullptr, QStringLiteral("boom")});
  // U+FE0E after the sign asks for its plain text form and not the coloured emoji. Without a
  // catalogue there is no text to label a retry with and no language to take a direction from, so
  // the layout is left to right.
  EXPECT_EQ(w.message(), QStringLiteral("\u26A0\uFE0E"));
  EXPECT_TRUE(w.retryLabel().isEmpty());
  EXPECT_EQ(w.detail(), QStringLiteral("boom"));
  EXPECT_EQ(w.layoutDirection(), Qt::LeftToRight);
}

TEST(AsyncErrorViewTest, RetryButtonOnlyWithAnAction) {
  AsyncErrorView plain(std::make_exception_ptr(UserFacingException(QStringLiteral("mine"))));
  EXPECT_EQ(plain.findChild<QPushButton*>(QStringLiteral("errorRetry")), nullptr);
  // The view does not show the exception's own text, even though it was written for the user.
  EXPECT_NE(plain.message(), QStringLiteral("mine"));
  int retries = 0;
  // A null error is accepted here; whether the button exists depends on the action alone.
  AsyncErrorView withRetry(nullptr, [&] { ++retries; });
  auto* button = withRetry.findChild<QPushButton*>(QStringLiteral("errorRetry"));
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(retries, 1);
}

}  // namespace

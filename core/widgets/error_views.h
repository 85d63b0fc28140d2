// Failures shown to the user: a catalogue text for the kind of error, the centred error view of
// content that could not be loaded, and the small stand-in of a part of a screen that failed.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

#include <exception>
#include <functional>

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::core {

// The catalogue text for content that could not be loaded.
QString friendlyErrorMessage(const l10n::AppLocalizations& l10n, std::exception_ptr error);
QString friendlyErrorMessage(const QWidget* context, std::exception_ptr error);
// The text for a failed action of the user: a user-facing message passes through.
QString userErrorText(const l10n::AppLocalizations& l10n, std::exception_ptr error);
QString userErrorText(const QWidget* context, std::exception_ptr error);
// The text for a form whose create or update failed: the store refuses a value outside its bounds
// as "permission-denied", which the form's user meets as "check the fields" rather than as an access
// error; anything else as userErrorText.
bool isFieldRefusal(std::exception_ptr error);
QString saveErrorText(const l10n::AppLocalizations& l10n, std::exception_ptr error);
QString saveErrorText(const QWidget* context, std::exception_ptr error);

// A cloud-off icon, the friendly message and, with a retry action, an outlined retry button.
class AsyncErrorView final : public QWidget {
  Q_OBJECT
 public:
  explicit AsyncErrorView(std::exception_ptr error, std::function<void()> retry = {}, QWidget* parent = nullptr);
  QString message() const;

 private:
  QLabel* message_;
};

// The details of a part of a screen that failed to build.
struct FailureDetails {
  std::exception_ptr error;
  QString text;  // the error's text form
};

// The first line of an error text, trimmed, cut to 160 characters followed by "…".
QString failureDetailLine(const QString& errorText);

// The replacement of a failed part: a short message, a retry label that restarts the session's
// state (when the catalogue is there) and the first line of the error. `onRetry` is the restart.
class FriendlyErrorWidget final : public QWidget {
  Q_OBJECT
 public:
  explicit FriendlyErrorWidget(const FailureDetails& details, std::function<void()> onRetry = {},
                               QWidget* parent = nullptr);
  // The error's text form only; the retry restarts the session's state (AppRecovery::restart).
  explicit FriendlyErrorWidget(const QString& details, QWidget* parent = nullptr);
  const QString& details() const { return details_; }
  QString message() const;
  QString retryLabel() const;
  QString detail() const;

 protected:
  bool event(QEvent* event) override;

 private:
  void build(std::function<void()> onRetry);
  void updateTexts();
  QString message_, retry_, detail_, details_;
  QLabel* messageLabel_ = nullptr;
  QPushButton* retryButton_ = nullptr;
};

}  // namespace dorv::core

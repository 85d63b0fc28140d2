/*
 * Turns exceptions into catalogue texts and shows them in two views. Each text function sorts the
 * error through classifyError, most of them by way of mapError, and picks a text from the result;
 * the overloads with a widget only look up the catalogue for it. AsyncErrorView puts the load text
 * under an icon and follows the theme. FriendlyErrorWidget depends on much less: its colours are
 * constants, and its texts fall back to a warning sign when the catalogue cannot be used, because
 * it stands in for a part that has already failed.
 */
#include "core/widgets/error_views.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"

#include "core/theme/app_theme.h"
#include "core/navigation/app_recovery.h"
#include "core/localization/app_localizations_x.h"
#include "core/utils/user_facing_exception.h"
#include "core/widgets/interaction.h"
#include "l10n/app_localizations.h"
#include "platform/ui/icon.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;

namespace {

// otherBackend and other lead to the same fallback text in both switches below; what that text is
// depends on the calling function.
enum class Mapped { permission, offline, tooMany, notAvailable, otherBackend, other };

// Reduces an error to the kinds that have a text of their own. For a user-facing error the message
// goes out through userMessage, which may be null, and the result is other, so a caller that
// passes null treats it like an unknown error. Example: a backend error with code
// "deadline-exceeded" becomes offline, just as a timeout does.
Mapped mapError(std::exception_ptr error, QString* userMessage) {
  const ErrorKind kind = classifyError(error);
  switch (kind.type) {
    case ErrorKind::Type::userFacing:
      if (userMessage) *userMessage = kind.userMessage;
      return Mapped::other;
    case ErrorKind::Type::socket:
    case ErrorKind::Type::timeout:
      return Mapped::offline;
    case ErrorKind::Type::backend: {
      const QString& c = kind.code;
      if (c == QLatin1String("permission-denied") || c == QLatin1String("unauthenticated")) return Mapped::permission;
      if (c == QLatin1String("unavailable") || c == QLatin1String("network-request-failed") ||
          c == QLatin1String("deadline-exceeded"))
        return Mapped::offline;
      if (c == QLatin1String("resource-exhausted") || c == QLatin1String("too-many-requests")) return Mapped::tooMany;
      if (c == QLatin1String("not-found") || c == QLatin1String("object-not-found")) return Mapped::notAvailable;
      return Mapped::otherBackend;
    }
    case ErrorKind::Type::other:
      break;
  }
  return Mapped::other;
}

}  // namespace

// Passes null for the message, so even a user-facing error reads as errorLoadFailed here;
// userErrorText is the variant that lets it through.
QString friendlyErrorMessage(const l10n::AppLocalizations& l10n, std::exception_ptr error) {
  switch (mapError(error, nullptr)) {
    case Mapped::permission:
      return l10n.errorPermission();
    case Mapped::offline:
      return l10n.errorOffline();
    case Mapped::tooMany:
      return l10n.errorTooManyRequests();
    case Mapped::notAvailable:
      return l10n.navNotAvailable();
    case Mapped::otherBackend:
    case Mapped::other:
      break;
  }
  return l10n.errorLoadFailed();
}

QString userErrorText(const l10n::AppLocalizations& l10n, std::exception_ptr error) {
  QString userMessage;
  const Mapped mapped = mapError(error, &userMessage);
  // Null, unlike empty, means that mapError wrote nothing; an empty but non-null message is
  // returned as it is.
  if (!userMessage.isNull()) return userMessage;
  switch (mapped) {
    case Mapped::permission:
      return l10n.errorPermission();
    case Mapped::offline:
      return l10n.errorOffline();
    case Mapped::tooMany:
      return l10n.errorTooManyRequests();
    case Mapped::notAvailable:
      return l10n.navNotAvailable();
    case Mapped::otherBackend:
    case Mapped::other:
      break;
  }
  return l10n.errorGeneric();
}

// Narrower than Mapped::permission: "unauthenticated" is not a field refusal, so in saveErrorText
// it still gives the permission text.
bool isFieldRefusal(std::exception_ptr error) {
  const ErrorKind kind = classifyError(error);
  return kind.type == ErrorKind::Type::backend && kind.code == QLatin1String("permission-denied");
}

QString saveErrorText(const l10n::AppLocalizations& l10n, std::exception_ptr error) {
  return isFieldRefusal(error) ? l10n.errorSaveCheckFields() : userErrorText(l10n, error);
}

QString friendlyErrorMessage(const QWidget* context, std::exception_ptr error) {
  return friendlyErrorMessage(l10nOf(context), error);
}

QString userErrorText(const QWidget* context, std::exception_ptr error) {
  return userErrorText(l10nOf(context), error);
}

QString saveErrorText(const QWidget* context, std::exception_ptr error) {
  return saveErrorText(l10nOf(context), error);
}

AsyncErrorView::AsyncErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 24, 32, 24);
  layout->setSpacing(0);
  // This stretch and the equal one at the end keep the content vertically centred.
  layout->addStretch(1);
  auto* icon = new ui::IconView(ui::Icon(QStringLiteral("cloud_off"), 40, QColor()));
  // The icon is made with an invalid colour; this callback gives it the muted colour of the theme.
  onThemeChange(icon, [icon] { icon->setIcon(icon->icon().withColour(AppColorsX::col(icon).textMuted)); });
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  layout->addSpacing(12);
  message_ = new QLabel(friendlyErrorMessage(parent ? parent : this, error));
  message_->setTextFormat(Qt::PlainText);
  message_->setObjectName(QStringLiteral("errorMessage"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  setThemedStyleSheet(message_, [](const AppTheme& t) {
    return QStringLiteral("color: %1; font-size: 14px; font-weight: 600;")
        .arg(t.colors.textSecondary.name(QColor::HexArgb));
  });
  layout->addWidget(message_);
  // An empty function means that there is nothing to retry, and then no button is made.
  if (retry) {
    layout->addSpacing(16);
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("errorRetry"));
    bindText(button, [](const l10n::AppLocalizations& t) { return t.commonRetry(); });
    button->setCursor(Qt::PointingHandCursor);
    onThemeChange(button, [button] {
      const AppColors c = AppColorsX::col(button);
      button->setIcon(ui::Icon(QStringLiteral("refresh"), 18, c.accent).toQIcon());
      button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                           " border-radius: 12px; padding: 8px 16px; font-weight: 600; }")
                                .arg(c.accent.name(QColor::HexArgb),
                                     withOpacity(QColor::fromRgba(kBrandBlue), 0.4).name(QColor::HexArgb)));
    });
    connect(button, &QPushButton::clicked, this, [retry] { retry(); });
    layout->addWidget(button, 0, Qt::AlignHCenter);
  }
  layout->addStretch(1);
}

QString AsyncErrorView::message() const { return message_->text(); }

// Only the text before the first newline counts, so an error text that begins with a newline gives
// an empty line. A line of 160 characters stays whole; one of 200 becomes 160 plus the ellipsis,
// 161 in all.
QString failureDetailLine(const QString& errorText) {
  const QString line = errorText.section(QLatin1Char('\n'), 0, 0).trimmed();
  if (line.size() > 160) return line.left(160) + QStringLiteral("…");
  return line;
}

// Only the text is known here, so the exception pointer is null; the widget keeps the text alone
// in either case.
FriendlyErrorWidget::FriendlyErrorWidget(const QString& details, QWidget* parent)
    : FriendlyErrorWidget(
          FailureDetails{nullptr, details}, [] { AppRecovery::restart(); }, parent) {}

FriendlyErrorWidget::FriendlyErrorWidget(const FailureDetails& details, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), details_(details.text) {
  build(std::move(onRetry));
}

namespace {
// The retry label: a flat text in the brand blue that Enter, numpad Enter and Space also press.
class RetryLabelButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // The click happens on the press, and the base class does not see the key. Otherwise Space would
  // click only on release, and Enter only on a default or auto-default button.
  void keyPressEvent(QKeyEvent* event) override {
    if (ui::isActivationKey(event)) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};
}  // namespace

// Runs once from the constructor, after details_ is set, because the detail line is cut from it.
// The labels must exist before updateTexts at the end, which writes to them without a check.
void FriendlyErrorWidget::build(std::function<void()> onRetry) {
  // The direction is fixed and inherited by the children, so it does not depend on the language.
  setLayoutDirection(Qt::LeftToRight);
  detail_ = failureDetailLine(details_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(0);
  layout->addStretch(1);
  messageLabel_ = new QLabel;
  messageLabel_->setTextFormat(Qt::PlainText);
  messageLabel_->setObjectName(QStringLiteral("failureMessage"));
  messageLabel_->setAlignment(Qt::AlignCenter);
  messageLabel_->setWordWrap(true);
  messageLabel_->setStyleSheet(QStringLiteral("color: #9CA3AF; font-size: 12px;"));
  layout->addWidget(messageLabel_);
  retryButton_ = new RetryLabelButton;
  retryButton_->setObjectName(QStringLiteral("friendlyErrorRetry"));
  retryButton_->setCursor(Qt::PointingHandCursor);
  retryButton_->setStyleSheet(
      QStringLiteral("QPushButton { color: #1769CC; background: transparent; border: none;"
                     " font-size: 13px; font-weight: 600; padding: 8px 12px; }"));
  connect(retryButton_, &QPushButton::clicked, this, [onRetry] {
    // onRetry is empty by default, and calling an empty std::function throws.
    if (onRetry) onRetry();
  });
  layout->addWidget(retryButton_, 0, Qt::AlignHCenter);
  // An error without a usable first line gets no detail label, rather than an empty one taking up
  // room.
  if (!detail_.isEmpty()) {
    auto* detail = new QLabel(detail_);
    detail->setTextFormat(Qt::PlainText);
    detail->setObjectName(QStringLiteral("failureDetail"));
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setStyleSheet(QStringLiteral("color: #B8BEC8; font-size: 9px;"));
    layout->addWidget(detail);
  }
  layout->addStretch(1);
  updateTexts();
}

void FriendlyErrorWidget::updateTexts() {
  // The catalogue is used only where a language is known at this spot of the view tree; every
  // lookup is guarded, so a broken catalogue falls back to the warning sign.
  static const QString kWarning = QStringLiteral("\u26A0\uFE0E");
  // Starting from the fallback leaves a valid state on each path: without a catalogue the sign
  // stays and the retry text is empty.
  message_ = kWarning;
  retry_.clear();
  if (hasLocalizations(this)) {
    try {
      const l10n::AppLocalizations& l10n = l10nOf(this);
      message_ = l10n.errorUiBroken();
      // The inner try keeps the message when only the retry text fails; the widget then shows the
      // message without a button.
      try {
        retry_ = l10n.errorRetry();
      } catch (...) {
        retry_.clear();
      }
    } catch (...) {
      message_ = kWarning;
    }
  }
  messageLabel_->setText(message_);
  retryButton_->setText(retry_);
  // A button without a label would be an invisible click target, so it is hidden with its text.
  retryButton_->setVisible(!retry_.isEmpty());
}

// Whether a catalogue is found depends on the place in the view tree. A widget built without a
// parent may show the sign at first and gets its texts once it is inserted or shown.
bool FriendlyErrorWidget::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) updateTexts();
  return QWidget::event(event);
}

QString FriendlyErrorWidget::message() const { return message_; }
QString FriendlyErrorWidget::retryLabel() const { return retry_; }
QString FriendlyErrorWidget::detail() const { return detail_; }

}  // namespace dorv::core

/*
 * Runs the user's side of moderation: the content menu, the report sheet and the block toggle.
 * showContentMenu() waits for a choice and continues in showReportSheet() or toggleBlockUser(). A
 * sheet answers by closing its overlay layer with a QVariant, which the waiting coroutine then
 * interprets. The view or the session may end during a wait, so the coroutines keep QPointers, a
 * lifetime token and container handles, and test them after resuming, before they use what those
 * stand for.
 */
#include "features/moderation/presentation/moderation_actions.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/network/write_soon.h"
#include "core/services/rate_limits.h"
#include "core/theme/app_colors.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/signed_in_uid.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/moderation/presentation/moderation_style.h"
#include "platform/async/completer.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/note_host.h"

namespace dorv::moderation {

namespace async = platform::async;
namespace ui = platform::ui;
using async::Task;

namespace {

void plainNote(QWidget* window, const QString& text) {
  // Callers pass a QPointer, which is null once the window is gone; the note is then dropped.
  if (!window) return;
  ui::Note note;
  note.text = text;
  ui::NoteHost::of(window)->show(note);
}

// The five reasons in the order of the sheet.
QStringList reasonTexts(const l10n::AppLocalizations& l) {
  // The position in this list is also the id of the radio button, so the count and order have to
  // agree with the loop in ReportSheet.
  return {l.reportReasonSpam(), l.reportReasonOffensive(), l.reportReasonInappropriate(), l.reportReasonWrong(),
          l.reportReasonOther()};
}

class ReportSheet final : public QWidget {
 public:
  // Together with the three characters of the separator this leaves 500 - 300 - 3 = 197 for the
  // reason text before the repository would cut the stored reason.
  static constexpr int kDetailsLimit = 300;

  ReportSheet(QWidget* context, ReportTarget target, QString path)
      : target_(target),
        path_(std::move(path)),
        window_(context ? context->window() : nullptr),
        // Sheets live above the view tree's provider scope, so the caller's container is taken now;
        // a session change while the sheet is open disposes it, and the handle then reads null.
        container_(context ? platform::state::ProviderScope::containerOf(context) : nullptr) {
    setObjectName(QStringLiteral("reportSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 20);
    layout->setSpacing(8);
    auto* title = new QLabel;
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("reportTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    core::bindText(title, [](const l10n::AppLocalizations& l) { return l.reportTitle(); });
    core::followTextColour(title, &core::AppColors::text);
    layout->addWidget(title);
    reasons_ = new QButtonGroup(this);
    for (int index = 0; index < 5; ++index) {
      auto* row = new QRadioButton;
      row->setObjectName(QStringLiteral("reportReason%1").arg(index));
      // The text is looked up by position each time the binding runs, so the row can follow a
      // change of language.
      core::bindText(row, [index](const l10n::AppLocalizations& l) { return reasonTexts(l).value(index); });
      core::setThemedStyleSheet(row, [](const core::AppTheme& t) {
        return QStringLiteral("color: %1; padding: 6px 0;").arg(t.colors.text.name());
      });
      // The index becomes the button's id; checkedId() gives -1 while no reason is chosen, which
      // is what updateSend() and send() test for.
      reasons_->addButton(row, index);
      layout->addWidget(row);
    }
    connect(reasons_, &QButtonGroup::idClicked, this, [this](int) { updateSend(); });
    details_ = new QPlainTextEdit;
    details_->setObjectName(QStringLiteral("reportDetails"));
    core::onLanguageChange(details_,
                           [this] { details_->setPlaceholderText(core::l10nOf(details_).reportDetailsHint()); });
    details_->setFixedHeight(84);  // one to three lines
    core::setThemedStyleSheet(details_, [](const core::AppTheme& t) {
      return QStringLiteral(
                 "QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                 "border-radius: 16px; padding: 8px; }")
          .arg(t.colors.card.name(), t.colors.text.name(), t.colors.border.name());
    });
    layout->addWidget(details_);
    counter_ = new QLabel;
    counter_->setTextFormat(Qt::PlainText);
    counter_->setAlignment(Qt::AlignRight);
    core::setThemedStyleSheet(counter_, [](const core::AppTheme& t) {
      return QStringLiteral("color: %1; font-size: 12px;").arg(t.colors.textMuted.name());
    });
    layout->addWidget(counter_);
    // Fires for typing and pasting, and also for the replacement of the text that limitDetails()
    // itself makes.
    connect(details_, &QPlainTextEdit::textChanged, this, [this] { limitDetails(); });
    send_ = new QPushButton;
    send_->setObjectName(QStringLiteral("reportSend"));
    send_->setMinimumHeight(48);
    send_->setCursor(Qt::PointingHandCursor);
    const QColor red = QColor::fromRgba(kReportRed);
    // The disabled colour is the same red at 0.45 opacity, and rgba() needs its parts as separate
    // numbers.
    send_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px; "
                       "font-weight: 700; } QPushButton:disabled { background: rgba(%2,%3,%4,0.45); }")
            .arg(red.name(), QString::number(red.red()), QString::number(red.green()), QString::number(red.blue())));
    core::onLanguageChange(send_, [this] {
      // The progress ring is created further down and updateSend() uses it, so a call before that
      // has to be skipped. The constructor's last line sets the label in any case.
      if (sendProgress_) updateSend();
    });
    connect(send_, &QPushButton::clicked, this, [this] { async::detach(send()); });
    // While the report is sent, a white progress ring stands in the button instead of its label.
    auto* sendRow = new QHBoxLayout(send_);
    sendRow->setContentsMargins(0, 0, 0, 0);
    sendProgress_ = new core::CircularProgressIndicator(22, 2.4, Qt::white, send_);
    sendProgress_->setObjectName(QStringLiteral("reportSendProgress"));
    sendRow->addWidget(sendProgress_, 0, Qt::AlignCenter);
    sendProgress_->hide();
    layout->addWidget(send_);
    // Gives the fresh sheet its first state: the counter at 0/300 and a disabled button, as no
    // reason is chosen yet.
    limitDetails();
    updateSend();
  }

  bool isSending() const { return sending_; }

 private:
  void limitDetails() {
    const QString text = details_->toPlainText();
    if (text.size() > kDetailsLimit) {
      // setPlainText() emits textChanged, so this method runs again inside the call, now within
      // the limit, and writes the counter; the outer run can then return. After a paste that makes
      // 305 characters, the text is cut to 300 and the inner run shows 300/300. The cursor is
      // moved because setPlainText() puts it back at the start.
      details_->setPlainText(text.left(kDetailsLimit));
      details_->moveCursor(QTextCursor::End);
      return;
    }
    counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kDetailsLimit));
  }

  void updateSend() {
    // The button's state is derived from the checked reason and sending_ alone, so this has to run
    // after a change to either.
    send_->setEnabled(reasons_->checkedId() >= 0 && !sending_);
    send_->setText(sending_ ? QString() : core::l10nOf(this).reportAction());
    sendProgress_->setVisible(sending_);
  }

  Task<void> send() {
    platform::state::ProviderContainer* container = container_.get();
    // The container is null once the session has ended, and sending_ turns away a second report
    // while one is on its way.
    if (!container || sending_ || reasons_->checkedId() < 0) co_return;
    const std::optional<QString> uid = auth::signedInUid(*container);
    if (!uid) co_return;
    const l10n::AppLocalizations& l = core::l10nOf(this);
    // Tested before sending_ is set, so this return leaves the sheet as it was, ready for another
    // try.
    if (core::RateLimits::remaining(core::RateLimitedAction::report) > std::chrono::milliseconds(0)) {
      plainNote(window_, l.errorTooManyRequests());
      co_return;
    }
    // What is needed after the wait is copied into locals first. The sheet may be destroyed while
    // the report is sent, and its members may be read again only once the token says it is alive.
    const async::AliveToken alive = lifetime_.token();
    const platform::state::ContainerHandle session = container_;
    QPointer<QWidget> window = window_;
    sending_ = true;
    updateSend();
    // The reason is stored as the text shown, in the user's current language, and not as a number.
    const QString reason = composeReportReason(reasonTexts(l).value(reasons_->checkedId()), details_->toPlainText());
    const std::shared_ptr<ModerationRepository> repository = container->read(moderationRepositoryProvider);
    const ReportTarget target = target_;
    const QString path = path_;
    // Reporting a user hides nothing, so that case has its own note. The text is fetched before
    // the wait, which lets it be shown without the sheet.
    const QString sent = target == ReportTarget::user ? l.reportSent() : l.reportSentHidden();
    // The exception is kept, so the failure is handled after the catch block has ended.
    std::exception_ptr failure;
    try {
      Task<void> reporting = repository->report(reason, *uid, target, path);
      co_await reporting;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // A failed report leaves the sheet open with its input and enables the button again for a
      // retry. If the sheet is already gone, no note is shown.
      if (alive) {
        plainNote(window, core::friendlyErrorMessage(this, failure));
        sending_ = false;
        updateSend();
      }
      co_return;
    }
    // The session may have ended while the report was on its way: hide nothing in a dead container.
    if (target != ReportTarget::user)
      if (platform::state::ProviderContainer* live = session.get()) live->notifier(hiddenContentProvider).hide(path);
    // The hiding above needs only the session, so it happens even if the sheet was dismissed
    // during the write. The steps below touch the sheet itself.
    if (!alive) co_return;
    sending_ = false;
    // The value true is the answer that showReportSheet() takes as "reported". The note afterwards
    // uses only locals, since closing may end the sheet.
    if (ui::OverlayLayer* layer = ui::OverlayLayer::enclosing(this)) layer->close(QVariant(true));
    if (window) core::showDorvNote(window, sent);
  }

  ReportTarget target_;
  QString path_;
  // Becomes null by itself when the window is destroyed.
  QPointer<QWidget> window_;
  platform::state::ContainerHandle container_;
  QButtonGroup* reasons_;
  QPlainTextEdit* details_;
  QLabel* counter_;
  QPushButton* send_;
  core::CircularProgressIndicator* sendProgress_ = nullptr;
  bool sending_ = false;
  async::LifetimeGuard lifetime_;  // last: ends before the other members
};

// Offers the actions but performs none: a click only closes the layer with the action's name, and
// showContentMenu() does the work.
class ContentMenu final : public QWidget {
 public:
  ContentMenu(QWidget* context, bool offerBlock) {
    setObjectName(QStringLiteral("contentMenu"));
    const l10n::AppLocalizations& l = core::l10nOf(context);
    const core::AppColors colors = core::AppColorsX::col(context);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 16);
    layout->setSpacing(0);
    // Captures the constructor's locals by reference, which holds because it is called only within
    // the constructor. The click handler runs later and therefore copies its value.
    const auto row = [&](const QString& name, const QString& icon, const QString& text, const QString& colour,
                         const QString& value) {
      auto* button = new QPushButton(text);
      button->setObjectName(name);
      button->setIcon(ui::Icon(icon, 20, QColor(colour)).toQIcon());
      button->setIconSize(QSize(20, 20));
      button->setMinimumHeight(52);
      button->setCursor(Qt::PointingHandCursor);
      button->setStyleSheet(
          QStringLiteral("QPushButton { text-align: left; padding-left: 16px; border: none; color: %1; "
                         "font-size: 15px; } QPushButton:hover { background: %2; border-radius: 12px; }")
              .arg(colour, colors.border.name()));
      connect(button, &QPushButton::clicked, this, [this, value] {
        if (ui::OverlayLayer* layer = ui::OverlayLayer::enclosing(this)) layer->close(QVariant(value));
      });
      layout->addWidget(button);
    };
    // The last argument is the answer of the menu. It must equal the string that showContentMenu()
    // compares with, as must "block" below; otherwise the choice is taken as none.
    row(QStringLiteral("contentMenuReport"), QStringLiteral("flag"), l.reportInappropriate(),
        QColor::fromRgba(kReportRed).name(), QStringLiteral("report"));
    if (offerBlock)
      row(QStringLiteral("contentMenuBlock"), QStringLiteral("block"), l.blockUser(), colors.text.name(),
          QStringLiteral("block"));
  }
};

ui::SheetOptions sheetOptions(QWidget* context) {
  ui::SheetOptions options;
  options.maxWidth = 420;
  const core::AppColors colors = core::AppColorsX::col(context);
  options.background = colors.background;
  // Asks the sheet itself for its colours on each call, whereas the line above fixes the colour of
  // this moment.
  options.backgroundOf = [](const QWidget* sheet) { return core::AppColorsX::col(sheet).background; };
  options.handleColour = colors.border;
  options.maxHeightFraction = 1.0;
  return options;
}

}  // namespace

QString composeReportReason(const QString& reason, const QString& details) {
  const QString extra = details.trimmed();
  // "Spam" with details "  twice " becomes "Spam — twice"; details of only spaces leave "Spam"
  // without a separator.
  return extra.isEmpty() ? reason : reason + QStringLiteral(" \u2014 ") + extra;
}

Task<bool> toggleBlockUser(QWidget* context, platform::state::ProviderContainer& container, bool currentlyBlocked,
                           QString otherUid) {
  const std::optional<QString> me = auth::signedInUid(container);
  // Without a signed-in user, or for the user's own id, nothing is asked or written. The result is
  // true only when the write ended without an exception, so false also covers a declined question.
  if (!me || otherUid == *me) co_return false;
  const std::shared_ptr<ModerationRepository> repository = container.read(moderationRepositoryProvider);
  // The notes go to the window, which outlives a calling view that closes during the write.
  QPointer<QWidget> window = context ? context->window() : nullptr;
  QPointer<QWidget> caller = context;
  const l10n::AppLocalizations& l = core::l10nOf(context);
  // Only blocking asks for confirmation; unblocking goes straight to the write.
  if (!currentlyBlocked) {
    core::ConfirmOptions question;
    question.title = l.blockUser();
    question.confirmLabel = l.blockUser();
    question.body = l.blockConfirm();
    question.destructive = true;
    question.icon = QStringLiteral("block");
    Task<bool> asking = core::showDorvConfirm(context, std::move(question));
    const bool confirmed = co_await asking;
    if (!confirmed) co_return false;
  }
  // Prepared before the write, so the success note needs no live calling view.
  const QString done = currentlyBlocked ? l.userUnblocked() : l.userBlocked();
  std::exception_ptr failure;
  try {
    Task<void> write = currentlyBlocked ? repository->unblock(*me, otherUid) : repository->block(*me, otherUid);
    Task<bool> bounded = core::writeSoon(std::move(write));
    // The bool that comes back is not used; only an exception counts as a failure.
    co_await bounded;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The error text is built from the calling view, so both the view and the window must still
    // exist. The success note below needs only the window.
    if (caller && window) core::showDorvNote(window, core::friendlyErrorMessage(caller, failure), {.error = true});
    co_return false;
  }
  if (window) core::showDorvNote(window, done);
  co_return true;
}

ui::CompletionPtr openReportSheet(QWidget* context, ReportTarget target, QString path) {
  return ui::showModalSheet(context, new ReportSheet(context, target, std::move(path)), sheetOptions(context));
}

Task<bool> showReportSheet(QWidget* context, ReportTarget target, QString path) {
  Task<std::optional<QVariant>> waiting = core::awaitCompletion(openReportSheet(context, target, std::move(path)));
  const std::optional<QVariant> answer = co_await waiting;
  // A sheet closed without an answer, or with a value of another type, counts as not reported.
  co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

ui::CompletionPtr openContentMenu(QWidget* context, bool offerBlock) {
  return ui::showModalSheet(context, new ContentMenu(context, offerBlock), sheetOptions(context));
}

Task<ContentMenuResult> showContentMenu(QWidget* context, platform::state::ProviderContainer& container,
                                        QString authorUid, ReportTarget target, QString path) {
  const std::optional<QString> me = auth::signedInUid(container);
  if (!me) co_return ContentMenuResult::none;
  // Reads the list once; the menu does not follow later changes while it is open.
  const auto blocked = container.read(blockedUidsProvider);
  const QStringList* blockedList = blocked.valueOrNull();
  // A list that has not loaded counts as "not blocked", so blocking is still offered. It is left
  // out for content without an author, the user's own content and authors already blocked.
  const bool offerBlock =
      !authorUid.isEmpty() && authorUid != *me && !(blockedList && blockedList->contains(authorUid));
  QPointer<QWidget> caller = context;
  // The container may be disposed while the menu is open. The handle can be asked about that
  // later, which the plain reference cannot.
  const platform::state::ContainerHandle session(&container);
  Task<std::optional<QVariant>> choosing = core::awaitCompletion(openContentMenu(context, offerBlock));
  const std::optional<QVariant> choice = co_await choosing;
  // No choice means the menu was closed without a button, and a null caller means the view is
  // gone; neither leads to an action.
  if (!choice || !caller) co_return ContentMenuResult::none;
  if (choice->toString() == QLatin1String("report")) {
    // The session is not tested in this branch, because the report sheet takes its container from
    // the calling view and checks it when sending.
    Task<bool> reporting = showReportSheet(caller, target, path);
    const bool reported = co_await reporting;
    co_return reported ? ContentMenuResult::reported : ContentMenuResult::none;
  }
  if (choice->toString() == QLatin1String("block")) {
    // The menu stayed open above the session; a session change meanwhile leaves nobody to block for.
    platform::state::ProviderContainer* live = session.get();
    if (!live) co_return ContentMenuResult::none;
    // The menu offers blocking only for an author not known to be blocked, hence false for the
    // current state. The confirmation is still asked there, and declining it ends as none.
    Task<bool> blocking = toggleBlockUser(caller, *live, false, authorUid);
    const bool madeBlock = co_await blocking;
    co_return madeBlock ? ContentMenuResult::blocked : ContentMenuResult::none;
  }
  co_return ContentMenuResult::none;
}

}  // namespace dorv::moderation

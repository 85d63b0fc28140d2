/*
 * Copies a competition under a new name and takes the user to the copy. runDuplicateCompetition()
 * leads through it: the name dialog returns a text, a progress dialog follows the repository's
 * count, and the end is either the copy's console with a note or an error note. The progress pair
 * is shared by the repository's callback and the progress label, so a language change can redraw
 * the current count. Because the calling view can vanish during either wait, the services and
 * widget handles for the ending are collected beforehand.
 */
#include "features/competitions/presentation/organizer/comp_duplicate.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/router/app_router.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/lifetime_guard.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::competitions {

namespace async = platform::async;

// "  Spring Cup " becomes "Spring Cup v2". An existing suffix is not counted up, so copying that
// copy suggests "Spring Cup v2 v2".
QString compDuplicateDefaultName(const l10n::AppLocalizations& l10n, const QString& sourceName) {
  const QString trimmed = sourceName.trimmed();
  return (trimmed.isEmpty() ? l10n.compDefaultCopyName() : trimmed) + QStringLiteral(" v2");
}

QString compDuplicateProgressText(const l10n::AppLocalizations& l10n, int done, int total) {
  // The count starts at 0 of 0, so until the first progress call the text stands alone; after a
  // call with 4 and 20 it ends in "4/20".
  if (total <= 0) return l10n.compDuplicating();
  return QStringLiteral("%1 %2/%3").arg(l10n.compDuplicating()).arg(done).arg(total);
}

// ----- the name dialog

CompDuplicateNameDialog::CompDuplicateNameDialog(const QString& initialName, QWidget* context, QWidget* parent)
    : QWidget(parent) {
  // Two widgets come in: parent owns the dialog, while context is the one the title is built for.
  setObjectName(QStringLiteral("compDuplicateNameDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(12);
  column->addWidget(core::dialogTitle(context, [](const l10n::AppLocalizations& l) { return l.compDuplicateTitle(); }));
  QLabel* body = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  body->setObjectName(QStringLiteral("compDuplicateBody"));
  body->setWordWrap(true);
  core::bindText(body, [](const l10n::AppLocalizations& l) { return l.compDuplicateBody(); });
  column->addWidget(body);
  // The start text is cut to the limit that setMaxLength() sets for typing, so the counter does
  // not begin above 100.
  field_ = new core::DorvTextField(initialName.left(kMaxNameLength));
  field_->setObjectName(QStringLiteral("compDuplicateName"));
  field_->setMaxLength(kMaxNameLength);
  auto* form = new core::DorvFormField(field_);
  column->addWidget(form);
  counter_ = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  counter_->setObjectName(QStringLiteral("compDuplicateCounter"));
  counter_->setAlignment(Qt::AlignRight);
  column->addWidget(counter_);
  const auto count = [this] {
    counter_->setText(QStringLiteral("%1/%2").arg(field_->text().size()).arg(kMaxNameLength));
  };
  // Called once by hand, because textChanged reports later edits and not the text the field was
  // created with.
  count();
  connect(field_, &QLineEdit::textChanged, this, count);
  connect(field_, &QLineEdit::returnPressed, this, [this] { confirm(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* cancel = core::dialogTextButton([](const l10n::AppLocalizations& l) { return l.commonCancel(); },
                                               QVariant(), QStringLiteral("compDuplicateCancel"));
  buttons->addWidget(cancel);
  auto* copy = new QPushButton;
  copy->setObjectName(QStringLiteral("compDuplicateCopy"));
  copy->setCursor(Qt::PointingHandCursor);
  core::bindText(copy, [](const l10n::AppLocalizations& l) { return l.compDuplicateCopy(); });
  core::setThemedStyleSheet(copy, [](const core::AppTheme&) {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
               " padding: 10px 18px; font-size: 14px; font-weight: 600; }")
        .arg(compColourName(kCompBlue));
  });
  connect(copy, &QPushButton::clicked, this, [this] { confirm(); });
  buttons->addWidget(copy);
  column->addLayout(buttons);
  // The field's label gets its text here alone; the button and the body use bindText for the same
  // purpose.
  core::onLanguageChange(form, [form] { form->setLabel(core::l10nOf(form).compDuplicateNameLabel()); });
  // Focused once the dialog is on screen.
  QTimer::singleShot(0, field_, [f = field_] { f->setFocus(); });
}

// Shared by the Return key and the copy button. The text becomes the overlay's result, which is
// what the waiting flow receives as its answer.
void CompDuplicateNameDialog::confirm() { platform::ui::closeOverlay(this, QVariant(field_->text().trimmed())); }

// ----- the flow

namespace {

// The dialog shown while the copy is made: a spinner over the progress text.
QWidget* progressDialog(QWidget* context, std::shared_ptr<std::pair<int, int>> progress, QLabel** textOut) {
  // Returns the content and hands the label out through textOut, so the flow can update the text
  // while the dialog owns the widgets.
  QBoxLayout* layout = nullptr;
  QWidget* content = core::dialogColumn(context, &layout);
  content->setObjectName(QStringLiteral("compDuplicateProgress"));
  layout->setSpacing(14);
  layout->addWidget(new core::CircularProgressIndicator(28, 3), 0, Qt::AlignHCenter);
  QLabel* text = core::themedLabel(15, QFont::Medium, &core::AppColors::text);
  text->setObjectName(QStringLiteral("compDuplicateProgressText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  // Holds the shared pair and not its numbers, so switching the language halfway shows the count
  // reached by then.
  core::onLanguageChange(text, [text, progress] {
    text->setText(compDuplicateProgressText(core::l10nOf(text), progress->first, progress->second));
  });
  layout->addWidget(text);
  *textOut = text;
  return content;
}

}  // namespace

// The container is a reference and is read before the first co_await only; everything needed later
// is held in locals.
async::Task<void> runDuplicateCompetition(QWidget* context, platform::state::ProviderContainer& container,
                                          CompetitionEntity competition) {
  const std::optional<auth::AppUser> user = container.read(auth::currentUserProvider);
  // Without a signed-in user, whose id and display name the copy needs, the flow ends before any
  // dialog opens.
  if (!user || !context) co_return;
  // Taken before the first wait: the end of the flow works also when the calling view is gone.
  const std::shared_ptr<CompetitionRepository> repo = container.read(competitionRepositoryProvider);
  const std::shared_ptr<platform::router::Router> router = container.read(core::routerProvider);
  // The borrowed handles turn empty when their widget is destroyed. The window is held as well,
  // since it can outlive the view and then carries the final note.
  const async::Borrowed<QWidget> view(context);
  const async::Borrowed<QWidget> window(context->window());
  const l10n::AppLocalizations& l10n = core::l10nOf(context);

  auto* dialog = new CompDuplicateNameDialog(compDuplicateDefaultName(l10n, competition.name), context);
  const platform::ui::CompletionPtr named = core::showAppDialog(context, dialog);
  async::Task<std::optional<QVariant>> naming = core::awaitCompletion(named);
  const std::optional<QVariant> answer = co_await naming;
  // Covers three ways to stop: no answer, an answer without text, such as an invalid QVariant, and
  // a calling view that went away while the dialog was open. Passing this test is what permits the
  // further use of context below.
  if (!answer || !answer->canConvert<QString>() || !view) co_return;
  const QString chosen = answer->toString();

  // Shared ownership is needed because the label's language handler and the repository's callback
  // both hold the pair, and either may outlast the other.
  auto progress = std::make_shared<std::pair<int, int>>(0, 0);
  QLabel* progressText = nullptr;
  QWidget* shownProgress = progressDialog(context, progress, &progressText);
  const async::Borrowed<QWidget> progressView(shownProgress);
  const async::Borrowed<QLabel> progressLabel(progressText);
  // A tap beside the dialog does not close it, so the progress stays in view until the copy has
  // ended.
  core::showAppDialog(context, shownProgress, /*barrierDismissible=*/false);

  QString newId;
  std::exception_ptr failure;
  try {
    // Stores the numbers first and touches the label only if it still exists, as the dialog may be
    // destroyed while the repository goes on reporting.
    std::function<void(int, int)> onProgress = [progress, progressLabel](int done, int total) {
      *progress = {done, total};
      if (progressLabel)
        progressLabel->setText(compDuplicateProgressText(core::l10nOf(progressLabel.data()), done, total));
    };
    async::Task<QString> copying =
        repo->duplicateCompetition(competition.id, user->uid, user->displayName, chosen, std::move(onProgress));
    newId = co_await copying;
  } catch (...) {
    failure = std::current_exception();
  }
  // Closed before the outcome is looked at, so success and failure both get rid of the dialog.
  if (progressView) platform::ui::closeOverlay(progressView);
  QWidget* noteHost = view ? view.data() : window.data();
  // An empty id counts as failure even without an exception; the generic error text is used then.
  if (failure || newId.isEmpty()) {
    if (!noteHost) co_return;
    core::DorvNoteOptions error;
    error.error = true;
    // The specific message is looked up through the view, so once that is gone the generic text
    // from the strings taken at the start is used.
    const QString text = view && failure ? core::userErrorText(view.data(), failure) : l10n.errorGeneric();
    core::showDorvNote(noteHost, text, error);
    co_return;
  }
  // Does not depend on the view: the router was taken before the first wait, so the copy's console
  // opens even if the calling page has closed.
  if (router) router->push(core::compConsoleLocation(newId));
  if (noteHost) core::showDorvNote(noteHost, l10n.compDuplicated());
}

}  // namespace dorv::competitions

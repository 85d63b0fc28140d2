// The questions asked before consequential actions, in one look (a round badge with an icon in
// the accent, a bold centred title, the body, full-width buttons): the standard confirmation, one
// whose button unlocks after a countdown, a chain of confirmations, and the guard that stops an
// editor from being left with unsaved changes.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/ui/completion.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorv::platform::router {
class PopScope;
}

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::core {

struct ConfirmOptions {
  QString title;
  QString confirmLabel;
  std::optional<QString> body;
  QWidget* bodyWidget = nullptr;       // taken by the dialog
  std::optional<QString> cancelLabel;  // default: the catalogue's cancel
  bool destructive = false;            // red with a bin icon; else blue with a question mark
  QString icon;                        // replaces the default icon
  // When set, it fills the texts above from the catalogue: before the question is built and again
  // whenever the language changes while it is open.
  std::function<void(ConfirmOptions&, const l10n::AppLocalizations&)> texts;
};

// The dialog; its completion answers true for the confirm button, none otherwise.
platform::ui::CompletionPtr openDorvConfirm(QWidget* context, ConfirmOptions options);
// True only when the confirm button was pressed.
platform::async::Task<bool> showDorvConfirm(QWidget* context, ConfirmOptions options);

struct TimedConfirmOptions {
  QString title;
  QString body;
  QString confirmLabel;
  // Extra content under the body; it receives a function that rebuilds it.
  std::function<QWidget*(std::function<void()> rebuild)> extra;
  QString icon = QStringLiteral("warning_amber");
  int seconds = 5;
  // Red for what cannot be undone; the brand blue for a weighty step that destroys nothing.
  bool destructive = true;
  // When set, it fills the title, body and confirm label from the catalogue: before the question
  // is built and again whenever the language changes while it is open.
  std::function<void(TimedConfirmOptions&, const l10n::AppLocalizations&)> texts;
};

// A confirmation (red unless it is not destructive) whose button is enabled only after the
// countdown; not dismissible by the scrim and without a close button.
platform::ui::CompletionPtr openTimedConfirm(QWidget* context, TimedConfirmOptions options);
platform::async::Task<bool> showTimedConfirm(QWidget* context, TimedConfirmOptions options);

struct ConfirmStep {
  QString title;
  QString text;
  QString yes;
  // When set, it fills the three texts from the catalogue: before the step is shown and again
  // whenever the language changes while it is open.
  std::function<void(ConfirmStep&, const l10n::AppLocalizations&)> texts;
};

// Asks each step in turn (destructive); true only when every one was confirmed.
platform::async::Task<bool> confirmSteps(QWidget* context, QList<ConfirmStep> steps);

enum class LeaveChoice { save, discard, stay };

platform::ui::CompletionPtr openUnsavedChangesDialog(QWidget* context, std::optional<QString> body = std::nullopt);
// Dismissing answers stay.
platform::async::Task<LeaveChoice> showUnsavedChangesDialog(QWidget* context,
                                                            std::optional<QString> body = std::nullopt);
// The same with a body from the catalogue, which follows a change of language while it is open.
platform::ui::CompletionPtr openUnsavedChangesDialog(QWidget* context,
                                                     std::function<QString(const l10n::AppLocalizations&)> body);
platform::async::Task<LeaveChoice> showUnsavedChangesDialog(QWidget* context,
                                                            std::function<QString(const l10n::AppLocalizations&)> body);
LeaveChoice leaveChoiceOf(const platform::ui::Completion& completion);

// Wraps an editor's page: back requests are refused while there are unsaved changes and ask
// whether to save, discard or stay.
class LeaveGuard : public QWidget {
  Q_OBJECT
 public:
  LeaveGuard(QWidget* page, std::function<bool()> hasChanges, std::function<platform::async::Task<void>()> save,
             QWidget* parent = nullptr);
  bool isDialogOpen() const { return dialogOpen_; }
  bool mayLeave() const { return mayLeave_; }
  // The blocked back action (also called by the page's own back button).
  void onBackRequested();

 private:
  platform::async::Task<void> ask();
  void leave();

  std::function<bool()> hasChanges_;
  std::function<platform::async::Task<void>()> save_;
  platform::router::PopScope* scope_;
  bool mayLeave_ = false;
  bool dialogOpen_ = false;
  platform::async::LifetimeGuard lifetime_;

 public:
  ~LeaveGuard() override { lifetime_.end(); }
};

}  // namespace dorv::core

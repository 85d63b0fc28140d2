/*
 * Asks for a date or a time by placing a wheel picker in a dialog and waiting for its answer. Both
 * public functions follow one path: they create the picker, mirror its changes into a shared
 * value, and let confirmWheels() build the dialog and await its closing. The mirrored value is
 * returned after OK, and none after any other ending.
 */
#include "core/widgets/date_time_dialogs.h"

#include "core/widgets/await_completion.h"
#include "core/widgets/dialog_kit.h"
#include "l10n/app_localizations.h"
#include "platform/ui/date_time_pickers.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace dorv::core {
namespace {

// Shows `picker` under the optional hint with Cancel and OK; true when OK closed it.
platform::async::Task<bool> confirmWheels(QWidget* context, const QString& name, QWidget* picker,
                                          const LocalText& hint) {
  QBoxLayout* layout = nullptr;
  QWidget* content = dialogColumn(context, &layout);
  content->setObjectName(name + QStringLiteral("Dialog"));
  // An empty hint adds no paragraph, which is how the time dialog goes without one.
  if (hint) layout->addWidget(dialogBody(context, hint));
  picker->setObjectName(name + QStringLiteral("Wheels"));
  layout->addWidget(picker);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(dialogTextButton(LocalText([](const l10n::AppLocalizations& l) { return l.commonCancel(); }),
                                      QVariant(), name + QStringLiteral("Cancel")));
  // The wheels answer with the toolkit's own OK, as its date and time dialogs do.
  buttons->addWidget(dialogTextButton(LocalText([](const l10n::AppLocalizations&) { return toolkitOkLabel(); }),
                                      QVariant(true), name + QStringLiteral("Ok")));
  layout->addLayout(buttons);
  platform::async::Task<std::optional<QVariant>> closing = awaitCompletion(showAppDialog(context, content));
  const std::optional<QVariant> answer = co_await closing;
  // A dismissal without an answer and Cancel's invalid QVariant, whose toBool() is false, both end
  // as false; OK's QVariant(true) gives true.
  co_return answer && answer->toBool();
}

}  // namespace

platform::async::Task<std::optional<QDate>> pickDateDialog(QWidget* context, DateDialog dialog) {
  auto* picker = new platform::ui::DatePicker(dialog.first, dialog.last, dialog.initial);
  // The picker goes with its dialog; what it showed last is kept here.
  auto chosen = std::make_shared<QDate>(picker->date());
  // The lambda shares ownership of the date and has the picker as its context, so the connection
  // ends with the picker while the coroutine still holds the value.
  QObject::connect(picker, &platform::ui::DatePicker::dateChanged, picker, [chosen](QDate d) { *chosen = d; });
  platform::async::Task<bool> confirming = confirmWheels(context, dialog.name, picker, dialog.hint);
  if (!co_await confirming) co_return std::nullopt;
  // If no wheel was turned, this is the date read back from the picker at the start, not
  // dialog.initial, which may lie outside the range.
  co_return *chosen;
}

platform::async::Task<std::optional<QTime>> pickTimeDialog(QWidget* context, TimeDialog dialog) {
  // Seconds are cut off before the wheels see them: 14:05:37 starts at 14:05.
  auto* picker = new platform::ui::TimePicker(QTime(dialog.initial.hour(), dialog.initial.minute()));
  auto chosen = std::make_shared<QTime>(picker->time());
  QObject::connect(picker, &platform::ui::TimePicker::timeChanged, picker, [chosen](QTime t) { *chosen = t; });
  platform::async::Task<bool> confirming = confirmWheels(context, dialog.name, picker, {});
  if (!co_await confirming) co_return std::nullopt;
  // Rebuilt from hours and minutes, so the result carries no seconds whatever the picker reported.
  co_return QTime(chosen->hour(), chosen->minute());
}

}  // namespace dorv::core

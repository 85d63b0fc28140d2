// The dialogs that ask for a day or a time of day on wheels, with Cancel and the toolkit's OK.
// Each is named after the caller: `<name>Dialog` for the content, `<name>Wheels` for the picker,
// `<name>Cancel` and `<name>Ok` for the buttons.
#pragma once

#include "core/localization/language_change.h"
#include "platform/async/task.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

class QWidget;

namespace dorv::core {

struct DateDialog {
  QString name;
  QDate first;
  QDate last;
  QDate initial;  // kept within first..last
  // A paragraph above the wheels, none when empty.
  LocalText hint;
};

struct TimeDialog {
  QString name;
  QTime initial;
};

// The day picked, or none when the dialog was cancelled or dismissed.
platform::async::Task<std::optional<QDate>> pickDateDialog(QWidget* context, DateDialog dialog);
// The time picked (hours and minutes), or none when the dialog was cancelled or dismissed.
platform::async::Task<std::optional<QTime>> pickTimeDialog(QWidget* context, TimeDialog dialog);

}  // namespace dorv::core

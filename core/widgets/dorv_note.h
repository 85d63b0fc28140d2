// The short notes at the bottom of the screen, the text styles of section titles and field labels,
// and the look of search fields.
#pragma once

#include "core/theme/app_theme.h"
#include "platform/ui/note_host.h"

#include <functional>

class QLineEdit;
class QWidget;

namespace dorv::core {

struct DorvNoteOptions {
  QString actionLabel;
  std::function<void()> action;  // a note with an action stays until it is used or dismissed
  int durationMs = 4000;
  bool error = false;
  QString icon;  // an icon name; default: "error_outline" for errors, else "check_circle_outline"
};

// A note whose content is an icon (19 px, red for errors, else the brand blue), 10 px, the message.
platform::ui::Note dorvNote(const QWidget* context, const QString& message, DorvNoteOptions options = {});
// Shows the note in the window of `context`.
void showDorvNote(QWidget* context, const QString& message, DorvNoteOptions options = {});

TextStyle sectionTitleStyle(const QWidget* context);
TextStyle fieldLabelStyle(const QWidget* context);

// Dresses a line edit as a search field: hint 15 px muted, a 20 px search icon before the text,
// a clear button after it when `onClear` is given, card fill, 12 px corners, border, blue focus.
void dorvSearchDecoration(QLineEdit* field, const QString& hint, std::function<void()> onClear = {});

}  // namespace dorv::core

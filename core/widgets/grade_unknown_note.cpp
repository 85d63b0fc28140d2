/*
 * Lays out a one-row hint: an icon, a text of at most two lines and a close button. Pressing the
 * button only runs the callback; the note neither hides nor deletes itself, so its owner has to
 * remove it.
 */
#include "core/widgets/grade_unknown_note.h"

#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "l10n/app_localizations.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace dorv::core {

namespace ui = platform::ui;

GradeUnknownNote::GradeUnknownNote(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("gradeUnknownNote"));
  const AppTheme theme = AppTheme::at(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 4, 0, 4);
  row->setSpacing(8);
  row->addWidget(new ui::IconView(ui::Icon(QStringLiteral("info_outline"), 18, theme.colors.textMuted), this), 0,
                 Qt::AlignTop);
  auto* text = new ui::TextView(l10nOf(this).gradeUnknownNote(), this);
  text->setMaxLines(2);
  theme.bodySmall.withColour(theme.colors.textMuted).applyTo(text);
  // The stretch of 1 gives the text all the width the icon and the button leave, which keeps the
  // button at the far edge.
  row->addWidget(text, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("gradeUnknownNoteClose"));
  close->setIcon(ui::Icon(QStringLiteral("close"), 16, theme.colors.textMuted).toQIcon());
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setToolTip(l10nOf(this).commonClose());
  connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
    // Calling an empty std::function throws, so a note built without a callback ignores the press.
    if (onClose) onClose();
  });
  row->addWidget(close, 0, Qt::AlignTop);
}

}  // namespace dorv::core

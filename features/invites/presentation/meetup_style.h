// How every meetup view labels and colours a meetup: the long and short day labels, the time label,
// the category's name, and the category's colour, gradient and icon, so that a category looks the
// same on the detail header, the cards, the date tiles, the category filter and the editor. The
// labels take the view's catalogue and language; the `...For` forms take them explicitly.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include "core/theme/app_colors.h"
#include "features/invites/domain/invite.h"

class QWidget;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::invites {

// The fixed colours of the meetup views, the same in both themes: the brand blue of the accents,
// the green of "going" and the red of errors.
inline constexpr QRgb kMeetupBlue = core::kBrandBlue;
inline constexpr QRgb kMeetupGreen = 0xFF10B981;
inline constexpr QRgb kMeetupErrorRed = core::kErrorRed;

struct MeetupStyle {
  QColor color;
  QColor gradientFrom;  // top left
  QColor gradientTo;    // bottom right
  QString icon;         // a ligature of the icon font
  bool outlinedIcon = false;
  bool operator==(const MeetupStyle&) const = default;
};

MeetupStyle meetupStyle(InviteCategory category);

// "EEEE d. MMMM y" in the view's language.
QString meetupLongDay(const QWidget* view, const QDateTime& day);
// "Today", "Tomorrow", else "EEE d. M." in the current year and "EEE d. M. y" in another.
QString meetupDayLabel(const QWidget* view, const QDateTime& day);
// "All day" without a time, else hh:mm.
QString meetupTimeLabel(const QWidget* view, const Invite& invite);
QString meetupCategoryLabel(const QWidget* view, InviteCategory category);

QString meetupLongDayFor(const QString& languageCode, const QDateTime& day);
QString meetupDayLabelFor(const l10n::AppLocalizations& l10n, const QDateTime& day, const QDateTime& now);
QString meetupTimeLabelFor(const l10n::AppLocalizations& l10n, const Invite& invite);
QString meetupCategoryLabelFor(const l10n::AppLocalizations& l10n, InviteCategory category);

}  // namespace dorv::invites

/*
 * Maps categories to their fixed looks and turns days and times into text. The functions that hold
 * the logic work only on their arguments, the current time included. Those that take a widget
 * fetch its catalogue and pass it on, and the short day label also reads the scheduler's clock.
 */
#include "features/invites/presentation/meetup_style.h"

#include "core/localization/app_localizations_x.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"

namespace dorv::invites {

// Climbing and outdoor bouldering share an icon name; the outlined flag and the colours tell them
// apart. The switch has no default, so a compiler that checks enum switches can point out a
// category added without a look.
MeetupStyle meetupStyle(InviteCategory category) {
  switch (category) {
    case InviteCategory::climbing:
      return {QColor(0x7C3AED), QColor(0x8B5CF6), QColor(0x5B21B6), QStringLiteral("landscape")};
    case InviteCategory::bouldering:
      return {QColor(0xF2542D), QColor(0xFF8A3D), QColor(0xE8452C), QStringLiteral("back_hand")};
    case InviteCategory::gym:
      return {QColor::fromRgba(kMeetupBlue), QColor::fromRgba(core::kSnackDarkAction), QColor(0x0C3E94),
              QStringLiteral("fitness_center")};
    case InviteCategory::rock:
      return {QColor(0xB7701F), QColor(0xD99A3E), QColor(0x8A4B14), QStringLiteral("terrain")};
    case InviteCategory::hiking:
      return {QColor(0x059669), QColor(0x34D399), QColor(0x047857), QStringLiteral("hiking")};
    case InviteCategory::boulderingRock:
      return {QColor(0xD97706), QColor(0xF59E0B), QColor(0xB45309), QStringLiteral("landscape"), true};
    case InviteCategory::ferrata:
      return {QColor(0xDC2626), QColor(0xEF4444), QColor(0x991B1B), QStringLiteral("link")};
  }
  // Reached only by a value outside the enumeration, which then looks like climbing.
  return meetupStyle(InviteCategory::climbing);
}

QString meetupLongDayFor(const QString& languageCode, const QDateTime& day) {
  return core::formatDate(languageCode, core::DatePattern::exact(QStringLiteral("EEEE d. MMMM y")), day);
}

QString meetupDayLabelFor(const l10n::AppLocalizations& l10n, const QDateTime& day, const QDateTime& now) {
  // Calendar days, not 24-hour spans: a day of 23 or 25 hours is still one day.
  const QDate today = now.toLocalTime().date();
  // Both instants become local before their dates are taken: 23:30 UTC is already the next day at
  // UTC+2.
  const QDate date = day.toLocalTime().date();
  const qint64 days = today.daysTo(date);
  if (days == 0) return l10n.meetupToday();
  // This comes before the year is compared, so on 31 December the next day is "Tomorrow", while 2
  // January gets its year. A past day has a negative count and falls through to the dated form.
  if (days == 1) return l10n.meetupTomorrow();
  const QString pattern = date.year() == today.year() ? QStringLiteral("EEE d. M.") : QStringLiteral("EEE d. M. y");
  return core::formatDate(l10n.localeName(), core::DatePattern::exact(pattern), day);
}

QString meetupTimeLabelFor(const l10n::AppLocalizations& l10n, const Invite& invite) {
  return invite.time ? Invite::timeKey(*invite.time) : l10n.meetupAllDay();
}

QString meetupCategoryLabelFor(const l10n::AppLocalizations& l10n, InviteCategory category) {
  switch (category) {
    case InviteCategory::climbing:
      return l10n.meetupCatClimbing();
    case InviteCategory::bouldering:
      return l10n.meetupCatBouldering();
    case InviteCategory::gym:
      return l10n.meetupCatGym();
    case InviteCategory::rock:
      return l10n.meetupCatRock();
    case InviteCategory::hiking:
      return l10n.meetupCatHiking();
    case InviteCategory::boulderingRock:
      return l10n.meetupCatBoulderingRock();
    case InviteCategory::ferrata:
      return l10n.meetupCatFerrata();
  }
  // Falls back to the same category as meetupStyle, so that name and look still agree.
  return l10n.meetupCatClimbing();
}

QString meetupLongDay(const QWidget* view, const QDateTime& day) {
  return meetupLongDayFor(core::l10nOf(view).localeName(), day);
}

QString meetupDayLabel(const QWidget* view, const QDateTime& day) {
  // The scheduler's clock is also the one the meetup list reads for its day headers, so both agree
  // on which day is today.
  return meetupDayLabelFor(core::l10nOf(view), day, platform::async::defaultScheduler().now());
}

QString meetupTimeLabel(const QWidget* view, const Invite& invite) {
  return meetupTimeLabelFor(core::l10nOf(view), invite);
}

QString meetupCategoryLabel(const QWidget* view, InviteCategory category) {
  return meetupCategoryLabelFor(core::l10nOf(view), category);
}

}  // namespace dorv::invites

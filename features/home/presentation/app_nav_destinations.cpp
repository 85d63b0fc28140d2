/*
 * Supplies the bar and the rail with their entries and decides from a path which one is lit. An
 * entry's place in the list is its tab index, so the list must keep the order of the tab constants
 * that litNavEntry returns. One badge count has two forms: a count of 12 is drawn as "9+" but read
 * out in full.
 */
#include "features/home/presentation/app_nav_destinations.h"

#include "features/invites/presentation/invite_providers.h"
#include "l10n/app_localizations.h"
#include "platform/state/consumer_widget.h"

namespace dorv::home {

QString semanticLabel(const AppNavDestination& destination) {
  if (destination.badge < 1) return destination.label;
  return destination.label + QStringLiteral(", ") + QString::number(destination.badge);
}

QString badgeText(int badge) {
  if (badge < 1) return {};
  return badge < 10 ? QString::number(badge) : QStringLiteral("9+");
}

// Watching happens while the list is built, so a caller that skips this call does not follow the
// invites count.
QList<AppNavDestination> appNavDestinations(const l10n::AppLocalizations& l10n, platform::state::WidgetRef& ref) {
  return {
      AppNavDestination{l10n.navHome(), QStringLiteral("home"), 0},
      AppNavDestination{l10n.navWalls(), QString(), 0},
      AppNavDestination{l10n.training_section(), QStringLiteral("timer"), 0},
      AppNavDestination{l10n.navMeetups(), QStringLiteral("event_available"),
                        ref.watch(invites::unseenInvitesCountProvider)},
      AppNavDestination{l10n.navProfile(), QStringLiteral("person"), 0},
  };
}

AppNavDestination compPanelDestination(const l10n::AppLocalizations& l10n) {
  return AppNavDestination{l10n.navCompPanel(), QStringLiteral("emoji_events"), 0};
}

namespace {

// "/walls" itself or a page below it ("/walls/..."), but not "/wallsx".
bool isAtOrBelow(const QString& path, const QString& root) {
  return path == root || path.startsWith(root + QLatin1Char('/'));
}

}  // namespace

// Whole path segments are compared, so "/training/3" gives 2 while "/trainings" gives the
// fallback. Only home also accepts a bare prefix, "/home-". No path matches two roots, so the
// order of the tests does not affect the result.
int litNavEntry(const QString& path, int fallback) {
  if (isAtOrBelow(path, QStringLiteral("/walls"))) return kWallsTab;
  if (isAtOrBelow(path, QStringLiteral("/outdoor"))) return kWallsTab;
  if (isAtOrBelow(path, QStringLiteral("/comp-panel"))) return kCompPanelEntry;
  if (isAtOrBelow(path, QStringLiteral("/home")) || path.startsWith(QStringLiteral("/home-"))) return kHomeTab;
  if (isAtOrBelow(path, QStringLiteral("/training"))) return kTrainingTab;
  if (isAtOrBelow(path, QStringLiteral("/meetups"))) return kMeetupsTab;
  if (isAtOrBelow(path, QStringLiteral("/profile"))) return kProfileTab;
  return fallback;
}

}  // namespace dorv::home

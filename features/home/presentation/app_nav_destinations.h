// The navigation vocabulary the bottom bar and the desktop rail share: the five tab destinations
// with their labels, icons and badges, and which entry a location lights.
#pragma once

#include <QList>
#include <QString>

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::state {
class WidgetRef;
}

namespace dorv::home {

// Tab indices: the branch order of the main shell.
inline constexpr int kHomeTab = 0;
inline constexpr int kWallsTab = 1;
inline constexpr int kTrainingTab = 2;
inline constexpr int kMeetupsTab = 3;
inline constexpr int kProfileTab = 4;
// The rail's competition organizing entry, lit for the organizer console's pages.
inline constexpr int kCompPanelEntry = 5;

struct AppNavDestination {
  QString label;
  QString icon;   // a ligature of the icon font; empty means the spray-wall icon
  int badge = 0;  // a count on the icon; 0 or less shows none
  bool operator==(const AppNavDestination&) const = default;
};

// The label, and ", " with the full badge number when there is a badge (also above 9).
QString semanticLabel(const AppNavDestination& destination);
// The badge's text: empty below 1, the number below 10, else "9+".
QString badgeText(int badge);

// The five destinations in tab order, made anew on each call; watching the unseen-meetups count
// through `ref`, so that the caller refreshes when the meetups badge changes.
QList<AppNavDestination> appNavDestinations(const l10n::AppLocalizations& l10n, platform::state::WidgetRef& ref);
// The rail's extra entry: competition organizing.
AppNavDestination compPanelDestination(const l10n::AppLocalizations& l10n);

// The entry to light for a location path: 1 for walls (and the outdoor pages), 5 for the organizer
// console, 0 for home and its "/home-..." pages, 2 training, 3 meetups, 4 profile, else `fallback`.
int litNavEntry(const QString& path, int fallback);

}  // namespace dorv::home

// The rules of the route page that are plain arithmetic: which list of routes the page swipes
// through, the photo index shown, the height of the photo area, when the top bar shows the name,
// and the widths of the two columns of wide windows.
#pragma once

#include "features/routes/domain/route_stat.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dorv::routes {

// The routes the page swipes through, with the wall of each; empty when no order applies and the
// page shows the opened route alone.
struct RouteSwipeOrder {
  QStringList ids;
  QStringList wallIds;
  int index = -1;  // of the opened route
  bool hasPager() const { return !ids.isEmpty(); }
};

// The last published order applies when it holds the route, belongs to this wall (or names each
// route's wall) and has at least two routes.
RouteSwipeOrder routeSwipeOrder(const std::optional<RouteOrder>& order, const QString& wallId, const QString& routeId);

inline constexpr double kRouteTwoColumnWidth = 1100;  // from this window width on, two columns
inline constexpr double kRouteContentMaxWidth = 900;
inline constexpr double kRouteWideMaxWidth = 1480;

// The index limited to the photos; 0 without photos.
int shownPhotoIndex(int index, int photoCount);
// The height of the photo area for a window width and the aspect (width / height) shown.
double mainPhotoHeight(double windowWidth, double aspect);
// The scroll offset after which the top bar shows the route's name.
double titleRevealThreshold(double windowWidth, double photoHeight);

struct TwoColumnWidths {
  double left = 0;
  double gap = 24;
  double right = 0;
  double total() const { return left + gap + right; }
};
// The columns for the width the page offers: together min(width, 1480) - 48.
TwoColumnWidths twoColumnWidths(double availableWidth);
// Two columns need the wide window and more than the top bar and one section.
bool usesTwoColumns(double windowWidth, int sectionCount);

}  // namespace dorv::routes

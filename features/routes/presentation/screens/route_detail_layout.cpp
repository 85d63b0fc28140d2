/*
 * Works out the page's swipe list and sizes from plain values, without widgets or shared state, so
 * equal input gives equal output.
 */
#include "features/routes/presentation/screens/route_detail_layout.h"

#include <algorithm>

namespace dorv::routes {

RouteSwipeOrder routeSwipeOrder(const std::optional<RouteOrder>& order, const QString& wallId, const QString& routeId) {
  if (!order) return {};
  const int index = int(order->routeIds.indexOf(routeId));
  const bool sameWall = order->wallId == wallId || order->wallIds.has_value();
  if (index < 0 || !sameWall || order->routeIds.size() < 2) return {};
  RouteSwipeOrder out;
  out.ids = order->routeIds;
  out.index = index;
  // Where the order names no wall for a route, its common wall fills in. Both lists thus keep
  // equal length and one index serves both.
  for (int i = 0; i < out.ids.size(); ++i)
    out.wallIds.append(order->wallIds && i < order->wallIds->size() ? order->wallIds->at(i) : order->wallId);
  return out;
}

int shownPhotoIndex(int index, int photoCount) { return photoCount <= 0 ? 0 : std::clamp(index, 0, photoCount - 1); }

double mainPhotoHeight(double windowWidth, double aspect) {
  // A 1200 px window gives (1200 - 48) * 0.56 = 645.12, and at 4:3 a height of about 484; an 800
  // px window gives 600.
  const double base = windowWidth >= kRouteTwoColumnWidth ? (std::min(windowWidth, kRouteWideMaxWidth) - 48) * 0.56
                                                          : std::min(windowWidth, kRouteContentMaxWidth);
  const double a = aspect > 0 ? aspect : 4.0 / 3;
  return std::clamp(base / a, 240.0, 620.0);
}

double titleRevealThreshold(double windowWidth, double photoHeight) {
  return windowWidth >= kRouteTwoColumnWidth ? 60 : photoHeight + 40;
}

TwoColumnWidths twoColumnWidths(double availableWidth) {
  TwoColumnWidths w;
  const double usable = std::max(0.0, std::min(availableWidth, kRouteWideMaxWidth) - 48);
  // For 1200 px: usable 1152, left 645.12, right 1152 - 645.12 - 24 = 482.88.
  w.left = 0.56 * usable;
  w.right = std::max(0.0, usable - w.left - w.gap);
  return w;
}

bool usesTwoColumns(double windowWidth, int sectionCount) {
  return windowWidth >= kRouteTwoColumnWidth && sectionCount > 2;
}

}  // namespace dorv::routes

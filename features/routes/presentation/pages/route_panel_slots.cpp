/*
 * Builds a named, hidden widget fixed at zero height, so layouts reserve nothing.
 */
#include "features/routes/presentation/pages/route_panel_slots.h"

namespace dorv::routes {

RoutePanelSlot::RoutePanelSlot(const QString& objectName, QWidget* parent) : QWidget(parent) {
  setObjectName(objectName);
  setFixedHeight(0);
  hide();
}

}  // namespace dorv::routes

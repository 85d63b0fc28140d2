// Ids made on the device for documents whose id must be known before they are written.
#pragma once

#include <QString>

namespace dorv::core {

// 20 characters drawn uniformly from A-Z, a-z and 0-9 with the system's secure random source.
// Nothing checks the id against existing documents: 62^20 makes a clash unthinkable.
QString newDocId();
// The same rule, named for a route whose id is chosen before its photos are uploaded.
QString newRouteId();

}  // namespace dorv::core

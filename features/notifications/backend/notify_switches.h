// The switches as the backend reads them from `userPrefs/{uid}`: the map `notify`, key name to
// boolean; a key not stored (or stored as anything but a boolean) has its default, on for the
// user's own routes and off for the rest.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/document.h"

namespace dorv::notifications {

// The seventeen names in their order.
const QStringList& switchNames();
bool switchDefault(const QString& name);
// The receiver's effective switch, given their preferences document (none when missing).
bool switchIsOn(const std::optional<platform::docdb::Document>& prefs, const QString& name);

}  // namespace dorv::notifications

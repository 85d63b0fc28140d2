// A short description of the device and of the process's memory use for crash reports, made so
// that a report can be placed without identifying the person or the machine.
#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

#include "platform/async/task.h"

namespace dorv::platform::device {
class DeviceInfo;
}

namespace dorv::core {

// Ordered text facts; QMap would sort them, so order is kept in a list of pairs.
using DeviceFacts = QList<QPair<QString, QString>>;

// The platform's device record, flattened, then "osName", "osVersion", "cpuCores" and
// "localeName". A failure of the platform call reaches the caller.
platform::async::Task<DeviceFacts> collectDeviceFacts(const platform::device::DeviceInfo& info);

// At most 40 entries of the record in its order: identifying keys skipped, numbers and booleans
// in their text form, texts as they are, lists as their first 8 elements joined with ",";
// other values and empty texts skipped; texts cut to 160 characters. Never fails.
DeviceFacts flattenDeviceData(const QList<QPair<QString, QVariant>>& record);

// {"rssMb", "maxRssMb"} in whole mebibytes, or empty when either cannot be read.
DeviceFacts memoryFacts(const platform::device::DeviceInfo& info);

}  // namespace dorv::core

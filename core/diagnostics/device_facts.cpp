/*
 * Turns a device record and the process's memory counters into short key and text pairs. Record
 * entries pass one by one through a key filter, a conversion to text and a length cut, and the
 * survivors keep the record's order. Four facts are then laid over that result by key, replacing
 * entries the record already supplied or going to the end. The memory figures take a separate path
 * that yields both numbers or nothing.
 */
#include "core/diagnostics/device_facts.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <cmath>

#include "core/diagnostics/build_info.h"
#include "platform/device/device_info.h"

namespace dorv::core {

namespace {

// Bounds the flattened entries only. The four facts collectDeviceFacts sets afterwards come on
// top, so its result can reach 44.
constexpr int kMaxEntries = 40;
constexpr int kMaxText = 160;
constexpr int kListElements = 8;

// Keys that could name the person or the machine. The Windows record's "registeredOwner" (a
// person's name), "productId" and "digitalProductId" (the licence of this one machine) are among
// them: a description that promises to identify neither must not carry them.
const QSet<QString>& identifyingKeys() {
  // Matching is exact and case-sensitive, and looks only at an entry's own key, so an addition
  // needs the precise spelling the record uses.
  static const QSet<QString> keys = {
      QStringLiteral("serialNumber"),
      QStringLiteral("androidId"),
      QStringLiteral("identifierForVendor"),
      QStringLiteral("id"),
      QStringLiteral("fingerprint"),
      QStringLiteral("systemGUID"),
      QStringLiteral("deviceId"),
      QStringLiteral("userName"),
      QStringLiteral("computerName"),
      QStringLiteral("hostName"),
      QStringLiteral("systemFeatures"),
      QStringLiteral("displayId"),
      QStringLiteral("tags"),
      QStringLiteral("host"),
      QStringLiteral("user"),
      QStringLiteral("registeredOwner"),
      QStringLiteral("productId"),
      QStringLiteral("digitalProductId"),
  };
  return keys;
}

QString scalarText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return v.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      // Whole values keep one decimal, so 3.0 gives "3.0" and stays distinct from the integer 3,
      // while 2.75 takes the shortest form that reads back the same. NaN and infinities fail
      // isfinite and take that second form too.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e21) return QString::number(d, 'f', 1);
      return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QString:
      return v.toString();
    default:
      return {};
  }
}

// Must list the same types as scalarText: one added here alone would come out as empty text.
bool isScalar(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
      return true;
    default:
      return false;
  }
}

std::optional<QString> valueText(const QVariant& v) {
  if (isScalar(v)) return scalarText(v);
  if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
    const QVariantList list = v.toList();
    QStringList parts;
    // A list of ten yields its first eight. An element with no text form leaves an empty part, so
    // 1, a map and 3 become "1,,3".
    for (qsizetype i = 0; i < list.size() && i < kListElements; ++i)
      parts.append(isScalar(list[i]) ? scalarText(list[i]) : list[i].toString());
    return parts.join(QLatin1Char(','));
  }
  return std::nullopt;
}

// As a map would: a key already there keeps its place and takes the new value.
void setFact(DeviceFacts& facts, const QString& key, const QString& value) {
  for (auto& entry : facts) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  facts.append({key, value});
}

// llround takes halves away from zero: 1572864 bytes are 1.5 MiB and give 2, while less than half
// a mebibyte gives 0.
qint64 roundedMebibytes(qint64 bytes) { return std::llround(static_cast<double>(bytes) / (1024.0 * 1024.0)); }

}  // namespace

DeviceFacts flattenDeviceData(const QList<QPair<QString, QVariant>>& record) {
  DeviceFacts out;
  for (const auto& [key, value] : record) {
    // The limit counts kept entries, so skipped ones use up no room.
    if (out.size() >= kMaxEntries) break;
    if (identifyingKeys().contains(key)) continue;
    std::optional<QString> text = valueText(value);
    if (!text || text->isEmpty()) continue;
    if (text->size() > kMaxText) text->truncate(kMaxText);
    out.append({key, *text});
  }
  return out;
}

// The coroutine holds info by reference, so the object must stay alive until the body has run.
platform::async::Task<DeviceFacts> collectDeviceFacts(const platform::device::DeviceInfo& info) {
  const platform::device::DeviceRecord record = info.record();
  DeviceFacts facts = flattenDeviceData(record.entries());
  // Set after flattening, these facts bypass the filter, the cut and the empty check. If the
  // record's "osVersion" came third, it stays third with the new value.
  setFact(facts, QStringLiteral("osName"), platformName());
  setFact(facts, QStringLiteral("osVersion"), record.osVersion);
  setFact(facts, QStringLiteral("cpuCores"), QString::number(record.processorCount));
  setFact(facts, QStringLiteral("localeName"), record.localeName);
  co_return facts;
}

DeviceFacts memoryFacts(const platform::device::DeviceInfo& info) {
  try {
    const std::optional<platform::device::MemoryUsage> usage = info.memoryUsage();
    if (!usage || usage->residentBytes <= 0 || usage->peakResidentBytes <= 0) return {};
    return {{QStringLiteral("rssMb"), QString::number(roundedMebibytes(usage->residentBytes))},
            {QStringLiteral("maxRssMb"), QString::number(roundedMebibytes(usage->peakResidentBytes))}};
  } catch (...) {
    // A failed memory reading costs the report only these two facts, never the caller's flow.
    return {};
  }
}

}  // namespace dorv::core

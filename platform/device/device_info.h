// Facts about the device and the process for crash reports, none of which identifies the person
// or the machine: no host name, user name, machine or boot id, serial number.
#pragma once

#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <optional>

namespace dorv::platform::device {

struct ScreenFacts {
  QSizeF physicalSizeMm;  // of the primary screen
  QSize pixelSize;        // its size in device-independent pixels
  double devicePixelRatio = 1.0;
  bool prefersDark = false;  // the desktop's colour scheme
  bool operator==(const ScreenFacts&) const = default;
};

struct DeviceRecord {
  QString osName;     // "windows", "linux", "macos"
  QString osVersion;  // as the platform describes it, e.g. "Debian GNU/Linux 12 (bookworm)"
  QString kernelType;
  QString kernelVersion;
  QString cpuArchitecture;
  int processorCount = 0;
  qint64 systemMemoryMb = 0;          // 0 when unknown
  QString localeName;                 // e.g. "en_US"
  QString timeZoneId;                 // e.g. "Europe/Bratislava"
  int utcOffsetSeconds = 0;           // now, daylight saving included
  std::optional<ScreenFacts> screen;  // none without a screen

  // The record as ordered entries (numbers, booleans and texts), as the crash reporter flattens it.
  QList<QPair<QString, QVariant>> entries() const;
  bool operator==(const DeviceRecord&) const = default;
};

struct MemoryUsage {
  qint64 residentBytes = 0;
  qint64 peakResidentBytes = 0;
  bool operator==(const MemoryUsage&) const = default;
};

class DeviceInfo {
 public:
  virtual ~DeviceInfo() = default;
  virtual DeviceRecord record() const = 0;
  // None when the platform does not tell.
  virtual std::optional<MemoryUsage> memoryUsage() const = 0;
};

class SystemDeviceInfo final : public DeviceInfo {
 public:
  DeviceRecord record() const override;
  std::optional<MemoryUsage> memoryUsage() const override;
};

class FakeDeviceInfo final : public DeviceInfo {
 public:
  DeviceRecord deviceRecord;
  std::optional<MemoryUsage> memory;
  DeviceRecord record() const override { return deviceRecord; }
  std::optional<MemoryUsage> memoryUsage() const override { return memory; }
};

}  // namespace dorv::platform::device

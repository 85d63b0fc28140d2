/*
 * Collects facts about the system, the primary screen and the process's memory from Qt, the
 * Windows API or the /proc files. record() takes a new snapshot on each call and entries()
 * flattens it into ordered key and value pairs. Facts that cannot be read do not fail the call:
 * memory size falls back to 0, and the screen and the memory usage become none.
 */
#include "platform/device/device_info.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

namespace dorv::platform::device {

namespace {

// The name is chosen when compiling; only systems outside the three named ones ask Qt at run time.
QString osName() {
#if defined(_WIN32)
  return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("linux");
#else
  return QSysInfo::productType();
#endif
}

#ifndef _WIN32
// A "Key:   123 kB" line of a /proc file, in bytes; nullopt when missing.
std::optional<qint64> procKilobytes(const char* file, const QByteArray& key) {
  QFile f(QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  // The colon is part of the prefix, so a longer key that merely begins with the same letters does
  // not match.
  const QByteArray prefix = key + ':';
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (!line.startsWith(prefix)) continue;
    // For "VmRSS:   123 kB" the rest simplifies to "123 kB", the first part is 123, and the result
    // is 123 * 1024 = 125952 bytes.
    const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
    bool ok = false;
    const qint64 kb = parts.value(0).toLongLong(&ok);
    if (ok) return kb * 1024;
  }
  return std::nullopt;
}
#endif

qint64 systemMemoryBytes() {
#ifdef _WIN32
  MEMORYSTATUSEX status;
  // Windows requires the structure's size to be filled in before the call, which fails otherwise.
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status)) return static_cast<qint64>(status.ullTotalPhys);
  return 0;
#else
  // A system without /proc/meminfo ends up with 0, the record's value for unknown.
  return procKilobytes("/proc/meminfo", "MemTotal").value_or(0);
#endif
}

std::optional<ScreenFacts> screenFacts() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Lets record() work in a process without a GUI application, where there is no screen or palette
  // to ask.
  if (!app) return std::nullopt;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  ScreenFacts facts;
  facts.physicalSizeMm = screen->physicalSize();
  facts.pixelSize = screen->size();
  facts.devicePixelRatio = screen->devicePixelRatio();
  // The palette follows the desktop's scheme; Qt 6.4 has no direct query of it.
  const QPalette palette = QGuiApplication::palette();
  // A window background darker than its text means a dark scheme: lightness 40 against 230 gives
  // true, 240 against 20 gives false.
  facts.prefersDark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
  return facts;
}

}  // namespace

QList<QPair<QString, QVariant>> DeviceRecord::entries() const {
  QList<QPair<QString, QVariant>> e = {
      {QStringLiteral("osName"), osName},
      {QStringLiteral("osVersion"), osVersion},
      {QStringLiteral("kernelType"), kernelType},
      {QStringLiteral("kernelVersion"), kernelVersion},
      {QStringLiteral("cpuArchitecture"), cpuArchitecture},
      {QStringLiteral("numberOfCores"), processorCount},
      {QStringLiteral("systemMemoryInMegabytes"), systemMemoryMb},
      {QStringLiteral("localeName"), localeName},
      {QStringLiteral("timeZone"), timeZoneId},
      {QStringLiteral("utcOffsetSeconds"), utcOffsetSeconds},
  };
  // Without a screen these six keys are left out instead of being reported as zeros.
  if (screen) {
    e.append({QStringLiteral("screenWidthMm"), screen->physicalSizeMm.width()});
    e.append({QStringLiteral("screenHeightMm"), screen->physicalSizeMm.height()});
    e.append({QStringLiteral("screenWidth"), screen->pixelSize.width()});
    e.append({QStringLiteral("screenHeight"), screen->pixelSize.height()});
    e.append({QStringLiteral("devicePixelRatio"), screen->devicePixelRatio});
    e.append({QStringLiteral("prefersDark"), screen->prefersDark});
  }
  return e;
}

DeviceRecord SystemDeviceInfo::record() const {
  DeviceRecord r;
  r.osName = osName();
  r.osVersion = QSysInfo::prettyProductName();
  r.kernelType = QSysInfo::kernelType();
  r.kernelVersion = QSysInfo::kernelVersion();
  r.cpuArchitecture = QSysInfo::currentCpuArchitecture();
  r.processorCount = QThread::idealThreadCount();
  // Integer division drops the part below a full megabyte.
  r.systemMemoryMb = systemMemoryBytes() / (1024 * 1024);
  r.localeName = QLocale::system().name();
  const QTimeZone zone = QTimeZone::systemTimeZone();
  r.timeZoneId = QString::fromUtf8(zone.id());
  // The offset holds for this instant: a zone at UTC+1 gives 3600 in winter and 7200 during
  // daylight saving.
  r.utcOffsetSeconds = zone.offsetFromUtc(QDateTime::currentDateTimeUtc());
  r.screen = screenFacts();
  return r;
}

std::optional<MemoryUsage> SystemDeviceInfo::memoryUsage() const {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return std::nullopt;
  return MemoryUsage{static_cast<qint64>(counters.WorkingSetSize), static_cast<qint64>(counters.PeakWorkingSetSize)};
#else
  const auto current = procKilobytes("/proc/self/status", "VmRSS");
  const auto peak = procKilobytes("/proc/self/status", "VmHWM");
  // Both figures are needed; if one is missing, neither is reported.
  if (!current || !peak) return std::nullopt;
  return MemoryUsage{*current, *peak};
#endif
}

}  // namespace dorv::platform::device

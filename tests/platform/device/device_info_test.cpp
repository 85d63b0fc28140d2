/*
 * Checks what SystemDeviceInfo reports about the running machine and how DeviceRecord turns its
 * fields into an ordered list of keys and values. The machine's answers vary, so those tests
 * compare with Qt's own values or with lower bounds, while the test of the list fills a record
 * with fixed numbers and looks them up by key.
 */
#include "platform/device/device_info.h"

#include <QProcessEnvironment>
#include <QSysInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

TEST(DeviceInfo, DescribesTheDeviceWithoutIdentifyingIt) {
  const DeviceRecord record = SystemDeviceInfo().record();
  EXPECT_EQ(record.osName, "linux");
  EXPECT_FALSE(record.osVersion.isEmpty());
  EXPECT_EQ(record.processorCount, QThread::idealThreadCount());
  EXPECT_GT(record.systemMemoryMb, 0);
  EXPECT_FALSE(record.localeName.isEmpty());
  EXPECT_FALSE(record.timeZoneId.isEmpty());
  EXPECT_EQ(record.cpuArchitecture, QSysInfo::currentCpuArchitecture());
  ASSERT_TRUE(record.screen) << "the offscreen platform has a screen";
  EXPECT_GT(record.screen->devicePixelRatio, 0);

  // Each of these singles out one machine or one user, so none may occur inside the text of an
  // entry, whatever its letter case.
  const QStringList identifying = {QSysInfo::machineHostName(), QString::fromUtf8(QSysInfo::machineUniqueId()),
                                   QString::fromUtf8(QSysInfo::bootUniqueId()), qEnvironmentVariable("USER"),
                                   qEnvironmentVariable("LOGNAME")};
  for (const auto& [key, value] : record.entries()) {
    const QString text = value.toString();
    for (const QString& secret : identifying) {
      // An unset variable yields an empty string, which every text contains, so without this check
      // such a machine would fail on each entry.
      if (secret.size() < 3) continue;  // too short to tell apart from ordinary words
      EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << key.toStdString() << " identifies the machine";
    }
  }
}

TEST(DeviceInfo, EntriesKeepTheirOrderAndKinds) {
  DeviceRecord r;
  r.osName = "windows";
  r.processorCount = 8;
  r.systemMemoryMb = 16384;
  r.screen = ScreenFacts{{340.0, 190.0}, {1920, 1080}, 1.25, true};
  const auto entries = r.entries();
  ASSERT_GE(entries.size(), 2);
  EXPECT_EQ(entries[0].first, "osName");
  EXPECT_EQ(entries[0].second.toString(), "windows");
  // A missing key gives an invalid QVariant, which converts to 0, so the expectations below fail
  // instead of reading past the list.
  auto find = [&](const char* key) {
    for (const auto& e : entries)
      if (e.first == QLatin1String(key)) return e.second;
    return QVariant();
  };
  EXPECT_EQ(find("numberOfCores").toInt(), 8);
  EXPECT_EQ(find("systemMemoryInMegabytes").toLongLong(), 16384);
  // The kind is compared and not just the value, because a number or a text would convert to bool
  // as well.
  EXPECT_EQ(find("prefersDark").typeId(), QMetaType::Bool);
  EXPECT_DOUBLE_EQ(find("devicePixelRatio").toDouble(), 1.25);
}

TEST(DeviceInfo, ReadsTheProcessMemory) {
  const auto memory = SystemDeviceInfo().memoryUsage();
  ASSERT_TRUE(memory);
  EXPECT_GT(memory->residentBytes, 1024 * 1024);
  EXPECT_GE(memory->peakResidentBytes, memory->residentBytes);
}

}  // namespace
}  // namespace dorv::platform::device

/*
 * Checks how raw device records are turned into the ordered key and text pairs that go into a
 * crash report. Flattening limits the number and length of entries, turns scalars and short lists
 * into text, and leaves out entries whose keys could identify a machine or person. The collected
 * facts and the memory figures are then tested on a fake device, and the facts also on the real
 * system running the tests.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSysInfo>

#include "core/diagnostics/device_facts.h"
#include "platform/device/device_info.h"
#include "tests/core/data/qt_printers.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using Record = QList<QPair<QString, QVariant>>;

// Keeps the order of the facts, so comparing with a list checks both which keys are left and their
// sequence.
QStringList keysOf(const DeviceFacts& facts) {
  QStringList keys;
  for (const auto& [key, value] : facts) keys.append(key);
  return keys;
}

// Returns the first match, or an empty string when the key is missing. A check that has to tell a
// missing key from an empty value needs keysOf.
QString valueOf(const DeviceFacts& facts, const QString& key) {
  for (const auto& [k, v] : facts)
    if (k == key) return v;
  return {};
}

TEST(DeviceFactsTest, FlatteningKeepsFortyEntriesOfScalarsAndShortLists) {
  Record sixty;
  // Sixty entries against a limit of forty: k0 to k39 stay, and the cut comes off the end.
  for (int i = 0; i < 60; ++i) sixty.append({QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)});
  const DeviceFacts forty = flattenDeviceData(sixty);
  ASSERT_EQ(forty.size(), 40);
  EXPECT_EQ(forty.front().first, QStringLiteral("k0"));
  EXPECT_EQ(forty.back().first, QStringLiteral("k39"));

  QVariantList twenty;
  for (int i = 1; i <= 20; ++i) twenty.append(i);
  // The first six kinds come out as text, a list by its first eight items and long text by its
  // first 160 characters. The date, the nested map, the empty string and the null value are
  // dropped with their keys.
  const DeviceFacts facts = flattenDeviceData({
      {"numberOfCores", 8},
      {"systemMemoryInMegabytes", qint64(16384)},
      {"ratio", 1.5},
      {"wide", true},
      {"digits", twenty},
      {"buildLab", QString(300, 'b')},
      {"installDate", QDateTime::currentDateTime()},
      {"nested", QVariantMap{{"a", 1}}},
      {"empty", QString()},
      {"none", QVariant()},
  });
  EXPECT_EQ(keysOf(facts),
            (QStringList{"numberOfCores", "systemMemoryInMegabytes", "ratio", "wide", "digits", "buildLab"}));
  EXPECT_EQ(valueOf(facts, "numberOfCores"), QStringLiteral("8"));
  EXPECT_EQ(valueOf(facts, "ratio"), QStringLiteral("1.5"));
  EXPECT_EQ(valueOf(facts, "wide"), QStringLiteral("true"));
  EXPECT_EQ(valueOf(facts, "digits"), QStringLiteral("1,2,3,4,5,6,7,8"));
  EXPECT_EQ(valueOf(facts, "buildLab"), QString(160, 'b')) << "cut without an ellipsis";
}

TEST(DeviceFactsTest, IdentifyingEntriesNeverLeave) {
  // The decision rests on the key, not the value. productName has to survive beside productId and
  // computerName, so a rule that dropped any key with "name" in it would be too wide.
  Record windows = {
      {"computerName", "DESK-42"},
      {"numberOfCores", 4},
      {"userName", "anna"},
      {"majorVersion", 10},
      {"digitalProductId", QVariantList{1, 2, 3}},
      {"productId", "00330-80000"},
      {"productName", "Windows 10 Pro"},
      {"registeredOwner", "Anna Novak"},
      {"deviceId", "{ABC}"},
      {"hostName", "desk"},
      {"user", "anna"},
      {"serialNumber", "S1"},
      {"id", "x"},
      {"systemGUID", "g"},
  };
  EXPECT_EQ(keysOf(flattenDeviceData(windows)), (QStringList{"numberOfCores", "majorVersion", "productName"}));
  EXPECT_TRUE(flattenDeviceData({{"userName", "anna"}, {"computerName", "DESK"}}).isEmpty());
}

TEST(DeviceFactsTest, CollectedFactsEndWithTheFourOwnEntriesAndHoldNoHostOrUserName) {
  platform::device::FakeDeviceInfo info;
  info.deviceRecord.osVersion = QStringLiteral("Debian 12");
  info.deviceRecord.processorCount = 6;
  info.deviceRecord.localeName = QStringLiteral("sk_SK");
  auto out = platform::async::test::capture(collectDeviceFacts(info));
  ASSERT_TRUE(out->value);
  const DeviceFacts& facts = *out->value;
  EXPECT_EQ(valueOf(facts, "osVersion"), QStringLiteral("Debian 12"));
  EXPECT_EQ(valueOf(facts, "cpuCores"), QStringLiteral("6"));
  EXPECT_EQ(valueOf(facts, "localeName"), QStringLiteral("sk_SK"));
  EXPECT_FALSE(valueOf(facts, "osName").isEmpty());
  // The record already has an osName, so the collector must not append its own beside it.
  EXPECT_EQ(keysOf(facts).count(QStringLiteral("osName")), 1) << "a key of the record is not repeated";

  // The real system's facts: nothing that names this machine or its user.
  platform::device::SystemDeviceInfo system;
  auto real = platform::async::test::capture(collectDeviceFacts(system));
  ASSERT_TRUE(real->value);
  const QString host = QSysInfo::machineHostName();
  const QString user = qEnvironmentVariable("USER");
  const QString machineId = QString::fromLatin1(QSysInfo::machineUniqueId());
  for (const auto& [key, value] : *real->value) {
    // Any text contains the empty string, so a host name that cannot be read has to skip the check
    // or it would fail for each fact.
    if (!host.isEmpty()) {
      EXPECT_FALSE(value.contains(host)) << key.toStdString();
    }
    // Compared as a whole value, since a user name may well be part of an ordinary word. Names of
    // one or two letters are skipped, as they could equal a harmless value.
    if (user.size() > 2) {
      EXPECT_NE(value, user) << key.toStdString();
    }
    if (!machineId.isEmpty()) {
      EXPECT_FALSE(value.contains(machineId)) << key.toStdString();
    }
  }
}

TEST(DeviceFactsTest, MemoryFacts) {
  platform::device::FakeDeviceInfo info;
  EXPECT_TRUE(memoryFacts(info).isEmpty()) << "unreadable values give an empty map";
  // 1.6 MB must become "2", so the figure is rounded to the nearest megabyte; cutting the fraction
  // off would give "1".
  info.memory = platform::device::MemoryUsage{qint64(1.6 * 1024 * 1024), 10 * 1024 * 1024};
  const DeviceFacts facts = memoryFacts(info);
  EXPECT_EQ(valueOf(facts, "rssMb"), QStringLiteral("2"));
  EXPECT_EQ(valueOf(facts, "maxRssMb"), QStringLiteral("10"));
}

}  // namespace
}  // namespace dorv::core

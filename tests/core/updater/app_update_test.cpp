/*
 * Checks version parsing and the two decisions taken from an update document: whether an update is
 * mandatory, and whether to tell the user about a new version. Documents are built as plain maps
 * and passed to free functions, so no source or window is involved. The last test covers the
 * choice of language for the release notes and their split into lines.
 */
#include "core/updater/app_update.h"
#include "core/updater/version.h"

#include <gtest/gtest.h>

using namespace dorv::core;

namespace {

TEST(VersionTest, ParsesAndComparesPartByPart) {
  // The parts weigh 10000, 100 and 1: 1.12.25 gives 10000 + 1200 + 25 = 11225. A missing part or
  // one that is not a plain number counts as 0, so "25-beta" adds nothing, and a fourth part is
  // dropped.
  EXPECT_EQ(parseVersion(QStringLiteral("1.12.25")).toInt(), 11225);
  EXPECT_EQ(parseVersion(QStringLiteral(" 1.13 ")).toInt(), 11300);
  EXPECT_EQ(parseVersion(QStringLiteral("1.12.25-beta")).toInt(), 11200);
  EXPECT_EQ(parseVersion(QStringLiteral("1.2.3.4")).toInt(), 10203);
  EXPECT_EQ(parseVersion(QStringLiteral("x")).toInt(), 0);
  // A part of 100 or more does not spill into the part before it.
  EXPECT_LT(parseVersion(QStringLiteral("1.2.345")), parseVersion(QStringLiteral("1.3.0")));
  EXPECT_LT(parseVersion(QStringLiteral("1.12.25")), parseVersion(QStringLiteral("1.12.26")));
  EXPECT_EQ(parseVersion(QStringLiteral("1.12.25")), parseVersion(QStringLiteral("1.12.25")));
}

// Builds a document from key and value pairs; a repeated key keeps its last value.
QVariantMap doc(std::initializer_list<std::pair<QString, QVariant>> fields) {
  QVariantMap m;
  for (const auto& [k, v] : fields) m.insert(k, v);
  return m;
}

TEST(UpdateCheckTest, MandatoryAndOptional) {
  struct Case {
    const char* name;
    QVariantMap document;
    // The dialog names the latest version, not the minimum: a minimum of 1.12.30 with 1.13.0 as
    // the latest expects "1.13.0".
    std::optional<QString> dialog;
    std::optional<QString> notice;
  };
  // The rows fit a running version of 1.12.25. A dialog needs the minimum and the latest both
  // above it, so a minimum of 1.12.30 forces nothing while the latest is still 1.12.25. An empty
  // latest version switches both answers off, whatever the minimum says.
  const Case cases[] = {
      {"newer patch, no minimum", doc({{"latestVersion", "1.12.26"}, {"minimumVersion", ""}}), std::nullopt, "1.12.26"},
      {"minimum above the running version", doc({{"latestVersion", "1.13.0"}, {"minimumVersion", "1.12.30"}}), "1.13.0",
       "1.13.0"},
      {"same version", doc({{"latestVersion", "1.12.25"}, {"minimumVersion", "1.12.30"}}), std::nullopt, std::nullopt},
      {"spaces around", doc({{"latestVersion", " 1.13 "}}), std::nullopt, "1.13"},
      {"minimum 0", doc({{"latestVersion", "1.13.0"}, {"minimumVersion", "0"}}), std::nullopt, "1.13.0"},
      {"empty latest", doc({{"latestVersion", ""}, {"minimumVersion", "9.0.0"}}), std::nullopt, std::nullopt},
      {"part of 100 or more", doc({{"latestVersion", "1.12.100"}}), std::nullopt, "1.12.100"},
      {"older with a big patch", doc({{"latestVersion", "1.11.999"}, {"minimumVersion", "1.11.999"}}), std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mandatoryUpdateFrom(c.document), c.dialog) << c.name;
    const auto info = appUpdateInfoFrom(c.document, QStringLiteral("en"));
    EXPECT_EQ(info ? std::optional<QString>(info->latestVersion) : std::nullopt, c.notice) << c.name;
  }
  EXPECT_EQ(mandatoryUpdateFrom(std::nullopt), std::nullopt);
  EXPECT_EQ(appUpdateInfoFrom(std::nullopt, QStringLiteral("en")), std::nullopt);
  // A missing document means no update, but a latest version stored as a number is an error and
  // throws.
  EXPECT_THROW(appUpdateInfoFrom(doc({{"latestVersion", 11300}}), QStringLiteral("en")), MalformedUpdateDocument);
}

TEST(UpdateCheckTest, ReleaseNotesInTheUsersLanguage) {
  const QVariantMap notes = doc({{"en", "- one\n- two"}, {"cs", "- jedna"}});
  const QVariantMap d = doc({{"latestVersion", "1.13.0"}, {"whatsNew", notes}});
  EXPECT_EQ(appUpdateInfoFrom(d, QStringLiteral("cs"))->whatsNew, QStringList{QStringLiteral("jedna")});
  // Following the system language gives "sk", which has no entry: English.
  EXPECT_EQ(appUpdateInfoFrom(d, QStringLiteral("sk"))->whatsNew,
            (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  // One leading "-", "•" or "*" is removed, with or without a space after it, and blank lines are
  // dropped.
  EXPECT_EQ(releaseNoteLines(QStringLiteral("- one\n\n • two\n*three")),
            (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
  // Unlike the version, notes of the wrong type do not throw; the update is still announced,
  // without notes.
  const QVariantMap plain = doc({{"latestVersion", "1.13.0"}, {"whatsNew", 5}});
  EXPECT_TRUE(appUpdateInfoFrom(plain, QStringLiteral("en"))->whatsNew.isEmpty());
}

}  // namespace

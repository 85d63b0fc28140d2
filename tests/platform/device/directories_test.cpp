#include "platform/device/device_errors.h"
#include "platform/device/directories.h"
#include "tests/support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

TEST(Directories, EveryFolderLiesBelowTheDataFolderAndExists) {
  dorv::test::TempDataDir data;
  SystemDirectories dirs;
  const QString root = QDir(data.path()).canonicalPath();
  EXPECT_EQ(QDir(dataDirectory()).canonicalPath(), root);
  struct Case {
    const char* name;
    QString path;
  };
  const Case cases[] = {{"documents", dirs.documents()},
                        {"application support", dirs.applicationSupport()},
                        {"temporary", dirs.temporary()},
                        {"downloads", dirs.downloads()}};
  QStringList seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(QFileInfo(c.path).isDir());
    EXPECT_TRUE(QDir(c.path).canonicalPath().startsWith(root + "/"));
    EXPECT_FALSE(seen.contains(c.path)) << "each folder is its own";
    seen << c.path;
  }
}

#ifndef _WIN32
TEST(Directories, TheDataFolderIsForItsOwnerOnly) {
  dorv::test::TempDataDir data;
  constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  constexpr QFile::Permissions kEveryone =
      kOwnerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
  struct Case {
    const char* name;
    std::optional<QFile::Permissions> before;  // none: not made yet
  };
  const Case cases[] = {{"made on first use", std::nullopt}, {"made readable by everyone before", kEveryone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = data.filePath(QStringLiteral("data-%1").arg(c.before ? 1 : 0));
    if (c.before) {
      ASSERT_TRUE(QDir().mkpath(folder));
      ASSERT_TRUE(QFile::setPermissions(folder, *c.before));
    }
    qputenv("DORV_DATA_DIR", folder.toUtf8());
    EXPECT_EQ(dataDirectory(), folder);
    const QFile::Permissions other =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(folder).permissions() & (kOwnerOnly | other), kOwnerOnly);
  }
}
#endif

TEST(Directories, ExternalStorageIsNotOfferedOnTheDesktop) {
  dorv::test::TempDataDir data;
  EXPECT_THROW(SystemDirectories().externalStorage(), UnsupportedError);
  EXPECT_THROW(FolderDirectories(data.path()).externalStorage(), UnsupportedError);
}

}  // namespace
}  // namespace dorv::platform::device

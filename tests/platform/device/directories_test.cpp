#include "platform/device/device_errors.h"
#include "platform/device/directories.h"
#include "tests/support/temp_data_dir.h"

#include <QDir>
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

TEST(Directories, ExternalStorageIsNotOfferedOnTheDesktop) {
  dorv::test::TempDataDir data;
  EXPECT_THROW(SystemDirectories().externalStorage(), UnsupportedError);
  EXPECT_THROW(FolderDirectories(data.path()).externalStorage(), UnsupportedError);
}

}  // namespace
}  // namespace dorv::platform::device

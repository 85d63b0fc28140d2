/*
 * Checks where the program's folders lie and what the removal of temporary files may touch, using
 * real files on disk. While a TempDataDir lives, dataDirectory() answers with its path, so each
 * test declares one before it asks for a folder. The results are judged by canonical paths,
 * permission bits and what is left on disk afterwards.
 */
#include "platform/device/device_errors.h"
#include "platform/device/directories.h"
#include "tests/support/temp_data_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

TEST(Directories, EveryFolderLiesBelowTheDataFolderAndExists) {
  dorv::test::TempDataDir data;
  SystemDirectories dirs;
  // Canonical paths have their links resolved, so the comparison also holds where the system's
  // temporary folder is itself reached through a link.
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
    // The added slash makes this a test for being below the root: with the root /t/data, a sibling
    // /t/data2 would pass a bare prefix check.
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
    // The two cases get folders of their own, data-0 and data-1, so the first one really starts
    // without a folder.
    const QString folder = data.filePath(QStringLiteral("data-%1").arg(c.before ? 1 : 0));
    if (c.before) {
      ASSERT_TRUE(QDir().mkpath(folder));
      ASSERT_TRUE(QFile::setPermissions(folder, *c.before));
    }
    // The second case expects data-1 after the first got data-0, so dataDirectory() has to follow
    // the variable and may not keep its first answer.
    qputenv("DORV_DATA_DIR", folder.toUtf8());
    EXPECT_EQ(dataDirectory(), folder);
    const QFile::Permissions other =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Qt can also report separate flags for the current user; the mask drops them, so that just
    // the owner, group and other bits are compared.
    EXPECT_EQ(QFileInfo(folder).permissions() & (kOwnerOnly | other), kOwnerOnly);
  }
}
#endif

// The program's temporary files: cleared as a whole (what a killed run left, and at the end of a
// run) or one by one, and only ever inside the temporary folder.
TEST(TemporaryFiles, OnlyFilesInTheTemporaryFolderAreRemoved) {
  dorv::test::TempDataDir data;
  SystemDirectories dirs;
  const QString tmp = dirs.temporary();
  auto make = [](const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
    return path;
  };
  const QString outside = make(data.filePath("documents/mine.jpg"));
  const QString picked = make(tmp + "/picked_1.jpg");
  struct Case {
    const char* name;
    QString path;
    bool removed;
  };
  // The order of the cases matters: the first one deletes the picked file, so the second meets a
  // path that no longer exists and must report false.
  const Case cases[] = {
      {"a temporary file", picked, true},      {"already gone", picked, false},
      {"the user's own file", outside, false}, {"a way out of the folder", tmp + "/../documents/mine.jpg", false},
      {"the folder itself", tmp, false},       {"no path", QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(removeTemporaryFile(dirs, c.path), c.removed);
  }
  EXPECT_TRUE(QFile::exists(outside));

  make(tmp + "/photo_a.jpg");
  make(tmp + "/.hidden");
  make(tmp + "/nested/photo_b.jpg");
#ifndef _WIN32
  // A link to the user's file goes as a link; the file stays.
  ASSERT_TRUE(QFile::link(outside, tmp + "/link.jpg"));
  // If clearing followed this link, it would delete mine.jpg in the user's documents, which the
  // check after the clearing would show.
  ASSERT_TRUE(QFile::link(data.filePath("documents"), tmp + "/linked-folder"));
#endif
  // The two photos and the hidden file make three; the links, made on some platforms only, may add
  // to the count, hence a lower bound.
  EXPECT_GE(clearTemporaryFolder(dirs), 3);
  // The Hidden flag makes a leftover such as .hidden show up here; without it the iterator would
  // pass over it and the test would succeed.
  QDirIterator left(tmp, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_EQ(clearTemporaryFolder(dirs), 0);
}

TEST(Directories, ExternalStorageIsNotOfferedOnTheDesktop) {
  dorv::test::TempDataDir data;
  EXPECT_THROW(SystemDirectories().externalStorage(), UnsupportedError);
  EXPECT_THROW(FolderDirectories(data.path()).externalStorage(), UnsupportedError);
}

}  // namespace
}  // namespace dorv::platform::device

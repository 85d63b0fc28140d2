// The platform's folders for the user's files and the application's own files.
//
// Every folder is created on first use. With DORV_DATA_DIR set (tests, several instances) all of
// them lie below that folder, so nothing touches the user's real folders.
#pragma once

#include <QString>

namespace dorv::platform::device {

// The application's data folder: DORV_DATA_DIR when set, else the platform's application-data
// folder. Preferences, caches and the embedded backend live here; it is for its owner only (0700).
QString dataDirectory();

class Directories {
 public:
  virtual ~Directories() = default;
  virtual QString documents() const = 0;
  virtual QString applicationSupport() const = 0;
  virtual QString temporary() const = 0;
  // Empty when the platform has no downloads folder.
  virtual QString downloads() const = 0;
  // The external storage folder of handheld platforms; throws UnsupportedError on the desktop.
  virtual QString externalStorage() const = 0;
};

// The platform's folders (QStandardPaths), or FolderDirectories below DORV_DATA_DIR when set.
// The temporary folder is always the program's own, tmp/ in the data folder: what lies there is
// the program's, so a start can clear it without touching another program's files.
class SystemDirectories final : public Directories {
 public:
  QString documents() const override;
  QString applicationSupport() const override;
  QString temporary() const override;
  QString downloads() const override;
  QString externalStorage() const override;
};

// Every folder below one root: documents/, support/, tmp/, downloads/. The test double, and what
// SystemDirectories uses below DORV_DATA_DIR.
class FolderDirectories final : public Directories {
 public:
  explicit FolderDirectories(QString root) : root_(std::move(root)) {}
  QString documents() const override;
  QString applicationSupport() const override;
  QString temporary() const override;
  QString downloads() const override;
  QString externalStorage() const override;

 private:
  QString root_;
};

// The program's temporary files (picked photos made smaller, cropped photos) live only as long as
// the screen or job that made them. What is left in the folder when the program starts belongs to
// no one (a run that was killed), and at the end of a run nothing needs it any more.
//
// Removes every file in `directories.temporary()` and in its sub-folders; gives how many it removed.
int clearTemporaryFolder(const Directories& directories);
// Removes `path` when it lies in `directories.temporary()`; any other file (a photo the user picked
// from their own folders) is left alone. False when nothing was removed.
bool removeTemporaryFile(const Directories& directories, const QString& path);

}  // namespace dorv::platform::device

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

}  // namespace dorv::platform::device

// Checks of the object paths of the file storage, before they reach a rule or the disk.
#pragma once

#include <QString>

namespace dorv::platform::backend::files {

// True for a path made of non-empty segments joined by "/": not absolute, no "." or ".."
// segment, no backslash, NUL or other control character, no drive letter, at most 1024 bytes of
// UTF-8. `folder` allows the empty path (the root) for listing.
bool isValidObjectPath(const QString& path);
bool isValidFolderPath(const QString& path);

// The last segment ("avatar.jpg" of "users/u1/avatar.jpg"); the path itself when it has no "/".
QString objectName(const QString& path);

// The object path percent-encoded as the cloud service writes it in URLs: every byte outside
// A-Z a-z 0-9 - . _ ~ becomes %XX, so "/" is "%2F".
QString encodeObjectPath(const QString& path);

}  // namespace dorv::platform::backend::files

#include <QUrl>

#include <optional>

namespace dorv::platform::backend::files {

// The download URL of an object: <base>/v0/b/<bucket>/o/<encoded path>?alt=media&token=<token>.
QString downloadUrl(const QString& baseUrl, const QString& bucket, const QString& path, const QString& token);

// The bucket and object path a download URL names, whatever host and port it was made with (a URL
// stored by an earlier run names that run's address). None for anything that is not an http(s)
// URL of that shape, or whose path is not a valid object path.
struct DownloadUrlParts {
  QString bucket;
  QString path;
};
std::optional<DownloadUrlParts> parseDownloadUrl(const QUrl& url);

// The same download URL on the server at `baseUrl` ("http://127.0.0.1:<port>"): scheme, host and
// port replaced, path and query kept.
QUrl rebaseDownloadUrl(const QUrl& url, const QUrl& baseUrl);

}  // namespace dorv::platform::backend::files

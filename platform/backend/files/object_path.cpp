/*
 * Decides which strings count as object paths and turns them into download URLs and back. A path
 * is checked as a whole for length and encoding, then segment by segment. A URL carries the bucket
 * and the path as one encoded segment each, and parsing relies on that: it splits first, decodes
 * second and then runs the same path check on the result.
 */
#include "platform/backend/files/object_path.h"

#include <QUrl>

namespace dorv::platform::backend::files {

namespace {
constexpr qsizetype kMaxPathBytes = 1024;

bool isSafeSegment(const QString& segment, bool first) {
  if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return false;
  for (const QChar c : segment) {
    if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    // Format characters (bidi overrides, zero-width joiners) hide what a path really says.
    if (c.category() == QChar::Other_Format) return false;
  }
  // "C:" as the first segment reads as a drive on Windows.
  if (first && segment.size() == 2 && segment.at(1) == QLatin1Char(':') && segment.at(0).isLetter()) return false;
  return true;
}
}  // namespace

bool isValidObjectPath(const QString& path) {
  // The limit counts UTF-8 bytes, not characters: 600 two-byte letters make 1200 bytes and fail.
  if (path.isEmpty() || !path.isValidUtf16() || path.toUtf8().size() > kMaxPathBytes) return false;
  // The split keeps empty parts, so "/a", "a/" and "a//b" each give an empty segment, which
  // isSafeSegment refuses.
  const QStringList segments = path.split(QLatin1Char('/'));
  for (int i = 0; i < segments.size(); ++i)
    if (!isSafeSegment(segments[i], i == 0)) return false;
  return true;
}

bool isValidFolderPath(const QString& path) { return path.isEmpty() || isValidObjectPath(path); }

QString objectName(const QString& path) { return path.section(QLatin1Char('/'), -1); }

QString encodeObjectPath(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path)); }

}  // namespace dorv::platform::backend::files

namespace dorv::platform::backend::files {

QString downloadUrl(const QString& baseUrl, const QString& bucket, const QString& path, const QString& token) {
  return baseUrl + QStringLiteral("/v0/b/") + encodeObjectPath(bucket) + QStringLiteral("/o/") +
         encodeObjectPath(path) + QStringLiteral("?alt=media&token=") + encodeObjectPath(token);
}

}  // namespace dorv::platform::backend::files

namespace dorv::platform::backend::files {

std::optional<DownloadUrlParts> parseDownloadUrl(const QUrl& url) {
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
      url.host().isEmpty())
    return std::nullopt;
  // /v0/b/<bucket>/o/<object path, percent-encoded as one segment>
  const QStringList parts = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
  // "/v0/b/pics/o/a%2Fb" splits into "", "v0", "b", "pics", "o" and "a%2Fb", six parts. A plain
  // slash in the object path would make a seventh and is refused.
  if (parts.size() != 6 || !parts[0].isEmpty() || parts[1] != QLatin1String("v0") || parts[2] != QLatin1String("b") ||
      parts[3].isEmpty() || parts[4] != QLatin1String("o"))
    return std::nullopt;
  DownloadUrlParts out{QUrl::fromPercentEncoding(parts[3].toLatin1()), QUrl::fromPercentEncoding(parts[5].toLatin1())};
  // The check must follow the decoding: "%2E%2E%2Fx" becomes "../x" only there. An empty last part
  // is refused here too.
  if (!isValidObjectPath(out.path)) return std::nullopt;
  return out;
}

QUrl rebaseDownloadUrl(const QUrl& url, const QUrl& baseUrl) {
  QUrl out = url;
  out.setUserInfo({});
  out.setScheme(baseUrl.scheme());
  out.setHost(baseUrl.host());
  // Without a port in the base URL, port() is -1, and setting that clears the old port.
  out.setPort(baseUrl.port());
  return out;
}

}  // namespace dorv::platform::backend::files

// Short web links of routes: "https://<main web host>/r/<slug>", where the slug is derived from the
// wall and route ids by a fixed hash (every device computes the same link without asking the
// backend), and the `shortLinks/{slug}` document that maps the slug back to the route.
#pragma once

#include "core/backend/short_slug.h"
#include "platform/async/task.h"

#include <QMap>
#include <QString>

#include <optional>

class QRegularExpression;

namespace dorv::core {

// The route a short-link document names.
struct ShortLinkTarget {
  QString wallId;
  QString routeId;
  bool operator==(const ShortLinkTarget&) const = default;
};

// The fields written into `shortLinks/{slug}` (the store adds `updatedAt` as the server's time).
// Absent name or grade fields are left out of the merge, so earlier values stay.
struct ShortLinkFields {
  QString wallId;
  QString routeId;
  std::optional<QString> routeName;
  std::optional<QString> routeGrade;
  bool operator==(const ShortLinkFields&) const = default;
};

// The `shortLinks` collection as the service needs it; the document database client implements
// it (the read and the merge may run in one transaction).
class ShortLinkStore {
 public:
  virtual ~ShortLinkStore() = default;
  // The route the document of the slug names, or none when there is no such document (or it
  // names no valid route).
  virtual platform::async::Task<std::optional<ShortLinkTarget>> read(const QString& slug) = 0;
  // Merges the fields (and `updatedAt` = server time) into the document; completes when the
  // database confirmed the write, fails when it refused it.
  virtual platform::async::Task<void> merge(const QString& slug, const ShortLinkFields& fields) = 0;
};

// A store in memory, for tests and for running without a backend. Like the backend's rule, its
// merge refuses a slug whose document names another route.
class MemoryShortLinkStore final : public ShortLinkStore {
 public:
  struct Document {
    ShortLinkFields fields;
    int writes = 0;
  };
  platform::async::Task<std::optional<ShortLinkTarget>> read(const QString& slug) override;
  platform::async::Task<void> merge(const QString& slug, const ShortLinkFields& fields) override;
  QMap<QString, Document> documents;
  bool failReads = false;
};

class ShortLinkService {
 public:
  explicit ShortLinkService(ShortLinkStore& store) : store_(&store) {}

  // "^[A-Za-z0-9_-]{1,128}$": the ids a short link may name.
  static const QRegularExpression& safeDocIdRegex();

  // "https://<main web host>/r/<slug>".
  static QString routeUrl(const QString& routeId, const QString& wallId);
  // The same without the scheme, for display under a QR code.
  static QString routeDisplayUrl(const QString& routeId, const QString& wallId);

  // Writes the slug's document for the route, without reading it first, so that a link shared
  // offline is queued and sent later. Nothing is written (and nothing raised) for ids that are not
  // safe; the backend refuses the write ("permission-denied") when the slug already names another
  // route, whose shared links would be redirected. Callers start it and drop its failures.
  platform::async::Task<void> ensureRouteShortLink(const QString& routeGrade, const QString& routeId,
                                                   const QString& routeName, const QString& wallId);

 private:
  ShortLinkStore* store_;
};

}  // namespace dorv::core

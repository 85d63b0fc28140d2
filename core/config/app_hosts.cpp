/*
 * Derives host names and page addresses from the build settings. Both hosts are lower-cased where
 * they are read, which lets isOwnHost compare plain texts after lowering its argument.
 */
#include "core/config/app_hosts.h"

#include "dorv/build_settings.h"

#include <QUrlQuery>

namespace dorv::core {

QString AppConfig::webHost() { return QString::fromLatin1(build::kWebHost).toLower(); }

QString AppConfig::linkHost() { return QString::fromLatin1(build::kLinkHost).toLower(); }

QString AppConfig::contactAddress() {
  const QString configured = qEnvironmentVariable("DORV_CONTACT_ADDRESS").trimmed();
  // A variable that is empty or only spaces falls back to the build's address.
  return configured.isEmpty() ? QString::fromLatin1(build::kContactAddress) : configured;
}

bool AppConfig::isOwnHost(const QString& host) {
  const QString h = host.toLower();
  for (const QString& own : {webHost(), linkHost()}) {
    if (own.isEmpty()) continue;
    if (h == own || h == QStringLiteral("www.") + own) return true;
  }
  return false;
}

QUrl AppConfig::downloadPageUrl() { return QUrl(QStringLiteral("https://%1/windows/").arg(webHost())); }

QUrl AppConfig::storeUrl() {
  QUrl url(QStringLiteral("https://play.google.com/store/apps/details"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(kApplicationId));
  url.setQuery(query);
  return url;
}

}  // namespace dorv::core

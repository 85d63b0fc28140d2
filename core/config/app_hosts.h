// The product's own web hosts and the pages of it that the application opens. The host names are
// settings of the build (dorv/build_settings.h).
#pragma once

#include <QString>
#include <QUrl>

namespace dorv::core {

struct AppConfig {
  // The product's main web site ("dorv.sk"): short links, legal pages, the download page.
  static QString webHost();
  // The product's second web site ("dorv.app").
  static QString linkHost();
  // The product's contact e-mail address; DORV_CONTACT_ADDRESS overrides the build setting.
  static QString contactAddress();
  // True when the host, lower-cased, is one of the two web hosts or one of them with "www."
  // in front. No other subdomain counts, nor a trailing dot.
  static bool isOwnHost(const QString& host);
  // The download page of the Windows installer on the main web site.
  static QUrl downloadPageUrl();
  // The application's page in the store.
  static QUrl storeUrl();
  // The application id the store knows the application by.
  static constexpr const char* kApplicationId = "com.dorv.sk";
};

}  // namespace dorv::core

#include "platform/device/url_launcher.h"

#include <QDesktopServices>

namespace dorv::platform::device {

namespace {

bool launchable(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.scheme().isEmpty()) return false;
  // A web link without a host would open an empty browser tab at best.
  const QString scheme = url.scheme().toLower();
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty()) return false;
  return true;
}

}  // namespace

bool SystemUrlLauncher::canLaunch(const QUrl& url) const { return launchable(url); }

async::Task<bool> SystemUrlLauncher::launch(const QUrl& url) {
  if (!launchable(url)) co_return false;
  co_return QDesktopServices::openUrl(url);
}

bool FakeUrlLauncher::canLaunch(const QUrl& url) const { return launchable(url); }

async::Task<bool> FakeUrlLauncher::launch(const QUrl& url) {
  if (!launchable(url)) co_return false;
  launched.append(url);
  co_return succeed;
}

}  // namespace dorv::platform::device

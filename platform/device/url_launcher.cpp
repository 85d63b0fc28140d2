/*
 * Decides which links may leave the program and hands those to the desktop. The system launcher
 * goes through openLinkExternally(), which applies isLaunchableLink() itself, so skipping
 * canLaunch() does not bypass the rule. The fake applies the same rule but records links instead
 * of opening them.
 */
#include "platform/device/url_launcher.h"

#include <QDesktopServices>

namespace dorv::platform::device {

bool isWebPageLink(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  // A web link without a host would open an empty browser tab at best.
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool isLaunchableLink(const QUrl& url) {
  if (isWebPageLink(url)) return true;
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  // These links carry their target in the path, not the host: "tel:112" has the path "112", while
  // "mailto:?subject=x" has none and is refused.
  return (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")) && !url.path().isEmpty();
}

bool openLinkExternally(const QUrl& url) {
  if (!isLaunchableLink(url)) return false;
  return QDesktopServices::openUrl(url);
}

bool SystemUrlLauncher::canLaunch(const QUrl& url) const { return isLaunchableLink(url); }

async::Task<bool> SystemUrlLauncher::launch(const QUrl& url) { co_return openLinkExternally(url); }

async::Task<bool> SystemUrlLauncher::launchInDefaultMode(const QUrl& url) { co_return openLinkExternally(url); }

bool FakeUrlLauncher::canLaunch(const QUrl& url) const { return isLaunchableLink(url); }

async::Task<bool> FakeUrlLauncher::launch(const QUrl& url) {
  if (!isLaunchableLink(url)) co_return false;
  // Recorded even when the answer will be false; both lists grow together so their indexes match.
  launched.append(url);
  modes.append(Mode::external);
  co_return succeed;
}

async::Task<bool> FakeUrlLauncher::launchInDefaultMode(const QUrl& url) {
  if (!isLaunchableLink(url)) co_return false;
  launched.append(url);
  modes.append(Mode::platformDefault);
  // Unset, it follows succeed; set to false, it makes the default mode alone fail.
  co_return succeedInDefaultMode.value_or(succeed);
}

}  // namespace dorv::platform::device

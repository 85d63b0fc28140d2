// Opening links in the external application that handles them (browser, mail, dialler).
//
// One rule decides which links ever leave the program: web pages (http and https with a host),
// e-mail (mailto) and phone (tel) links. Files, network shares, system settings pages, scripts and
// any other scheme are never handed to the system, whoever wrote the link. The application's
// launcher and the host's URL-launcher service both go through openLinkExternally.
#pragma once

#include "platform/async/task.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace dorv::platform::device {

// Whether the link is a complete web page address: http or https with a host.
bool isWebPageLink(const QUrl& url);
// Whether the link may be handed to the system at all: a web page, a mailto: or a tel: link.
bool isLaunchableLink(const QUrl& url);
// Hands a launchable link to the system's handler; false, with nothing launched, for any other.
bool openLinkExternally(const QUrl& url);

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Whether the link is one the launcher would hand over (isLaunchableLink).
  virtual bool canLaunch(const QUrl& url) const = 0;
  // Opens the link in an external application (the browser for a web page); false when that
  // could not be done.
  virtual async::Task<bool> launch(const QUrl& url) = 0;
  // Opens the link the way the platform opens links by default. A launcher with only one way of
  // opening links opens it that way.
  virtual async::Task<bool> launchInDefaultMode(const QUrl& url) { return launch(url); }
};

// The system's handlers (QDesktopServices), through openLinkExternally. On the desktop the
// platform's default way is the external application too.
class SystemUrlLauncher final : public UrlLauncher {
 public:
  bool canLaunch(const QUrl& url) const override;
  async::Task<bool> launch(const QUrl& url) override;
  async::Task<bool> launchInDefaultMode(const QUrl& url) override;
};

// Records what it hands over, by mode; answers `succeed` (in the default mode
// `succeedInDefaultMode` when set) for every launchable link and refuses the others as the system
// launcher does.
class FakeUrlLauncher final : public UrlLauncher {
 public:
  enum class Mode { external, platformDefault };
  bool succeed = true;
  std::optional<bool> succeedInDefaultMode;
  QList<QUrl> launched;  // every link handed over, in either mode
  QList<Mode> modes;     // the mode of each entry of `launched`
  bool canLaunch(const QUrl& url) const override;
  async::Task<bool> launch(const QUrl& url) override;
  async::Task<bool> launchInDefaultMode(const QUrl& url) override;
};

}  // namespace dorv::platform::device

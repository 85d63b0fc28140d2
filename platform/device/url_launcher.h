// Opening links in the external application that handles them (browser, mail, dialler).
#pragma once

#include "platform/async/task.h"

#include <QList>
#include <QUrl>

namespace dorv::platform::device {

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Whether the link is one the launcher can hand over: a valid address with a scheme.
  virtual bool canLaunch(const QUrl& url) const = 0;
  // Opens the link outside the application; false when that could not be done.
  virtual async::Task<bool> launch(const QUrl& url) = 0;
};

// QDesktopServices.
class SystemUrlLauncher final : public UrlLauncher {
 public:
  bool canLaunch(const QUrl& url) const override;
  async::Task<bool> launch(const QUrl& url) override;
};

// Records the launches; answers `succeed` for every one it can launch.
class FakeUrlLauncher final : public UrlLauncher {
 public:
  bool succeed = true;
  QList<QUrl> launched;
  bool canLaunch(const QUrl& url) const override;
  async::Task<bool> launch(const QUrl& url) override;
};

}  // namespace dorv::platform::device

// The update check's views: the blocking update dialog, the release notes, the home banner, the
// settings row and the page that tells a competitor to update.
#pragma once

#include "core/updater/app_update.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"
#include "platform/ui/completion.h"

#include <QWidget>

class QLabel;

namespace dorv::core {

// Reads the update document once and, when the running version is below the minimum it demands,
// shows the update dialog that cannot be closed. Every failure ends the check silently.
class UpdateCheckService {
 public:
  static platform::async::Task<void> checkAndPrompt(QWidget* context, AppVersionSource& source);
  // The same with the source of the provider container above the context (appVersionSourceProvider).
  static platform::async::Task<void> checkAndPrompt(QWidget* context);
  // The dialog itself (modal, not dismissible).
  static platform::ui::CompletionPtr showUpdateDialog(QWidget* context, const QString& latestVersion);
};

// The release notes of the latest version.
platform::ui::CompletionPtr showWhatsNew(QWidget* context, const AppUpdateInfo& info);
// Opens the download page in the external browser.
void startUpdate(QWidget* context);

class UpdateAvailableBanner : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit UpdateAvailableBanner(QWidget* parent = nullptr);
  bool isShowing() const { return info_.has_value(); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<AppUpdateInfo> info_;
  QLabel* title_;
  QWidget* row_;
};

class UpdateAvailableRow : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit UpdateAvailableRow(QWidget* parent = nullptr);
  bool isShowing() const { return info_.has_value(); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  std::optional<AppUpdateInfo> info_;
  QLabel* title_;
  QWidget* row_;
};

// The page that says a competition needs a newer version, with a button to the store page.
class UpdateRequiredScaffold : public QWidget {
  Q_OBJECT
 public:
  explicit UpdateRequiredScaffold(QWidget* parent = nullptr);
};

// Shows nothing on this platform (the web build's download banner).
class WebDownloadBanner : public QWidget {
  Q_OBJECT
 public:
  explicit WebDownloadBanner(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(0); }
};

}  // namespace dorv::core

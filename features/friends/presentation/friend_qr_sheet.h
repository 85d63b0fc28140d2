// The signed-in user's friend QR code: the sheet that shows it with the link, copies the link,
// renews the code and leads to pasting a friend's link; and the card that opens the sheet.
#pragma once

#include <QPointer>
#include <QString>

#include <optional>

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/container_handle.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedLayout;

namespace dorv::core {
class QrView;
}

namespace dorv::friends {

// Opens the sheet over the root navigator of `context`; completes when it closes.
platform::async::Task<void> showFriendQrSheet(QWidget* context);

// The sheet's content: spinner, then the code (or a retry button), the two link buttons and the
// renew button.
class FriendQrSheet final : public QWidget {
  Q_OBJECT
 public:
  // The session's container; none: the one of the window the sheet is shown in.
  explicit FriendQrSheet(platform::state::ProviderContainer* container = nullptr, QWidget* parent = nullptr);
  ~FriendQrSheet() override;

  const std::optional<QString>& link() const { return link_; }
  bool hasError() const { return error_; }
  bool isRenewing() const { return renewing_; }
  core::QrView* code() const { return code_; }
  // The page below the sheet whose router opens a pasted link: the sheet itself lies on the
  // window's overlay, outside every navigator. None: the first router found above the sheet.
  void setLinkHost(QWidget* host) { linkHost_ = host; }

 protected:
  // The sheet lies on the window's overlay, above the session's scope: it loads when first shown.
  void showEvent(QShowEvent* event) override;

 private:
  platform::async::Task<void> load(bool renew);
  void pasteLink();
  void showState();

  std::optional<QString> link_;
  bool error_ = false;
  bool renewing_ = false;
  bool loaded_ = false;
  QStackedLayout* square_;
  core::QrView* code_;
  QAbstractButton* copy_;
  QAbstractButton* renew_;
  platform::state::ContainerHandle container_;
  QPointer<QWidget> linkHost_;
  platform::async::LifetimeGuard lifetime_;
};

// A card that opens the sheet.
class FriendQrCard final : public QWidget {
  Q_OBJECT
 public:
  explicit FriendQrCard(QWidget* parent = nullptr);
};

}  // namespace dorv::friends

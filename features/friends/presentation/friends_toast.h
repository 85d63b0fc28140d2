// The new-friend banner at the top of the window: "You're friends!" with the new friend's name
// and photo, shown for 5 seconds. A newer banner replaces the one on screen at once.
//
//   FriendsToast::show(window, notice.name, notice.photoUrl);
#pragma once

#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace dorv::friends {

class FriendsBanner;

class FriendsToast {
 public:
  static constexpr int kShownMs = 5000;
  static constexpr int kEntryMs = 220;

  FriendsToast() = delete;
  // Shows the banner over the window of `context`; without a window nothing is shown.
  static void show(QWidget* context, const QString& name, const std::optional<QString>& photoUrl);
  // The banner on screen, or null.
  static QWidget* current();

 private:
  friend class FriendsBanner;
  static QPointer<FriendsBanner>& kept();
};

}  // namespace dorv::friends

// The followers or the followings of a climber: one row per user (avatar, name, tier badge,
// presence, bio or presence text, a compact follow button), users hidden by the content shield
// left out, an empty text when nobody is left.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/state/consumer_widget.h"

namespace dorv::core {
class PageStack;
}

namespace dorv::follows {

enum class FollowListMode { followers, following };

class FollowListScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  FollowListScreen(QString userId, FollowListMode mode, QWidget* parent = nullptr);

  FollowListMode mode() const { return mode_; }
  // "loading", "empty" or "list".
  QString state() const;
  // The ids the list shows, in order.
  const QStringList& listed() const { return listed_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void showEmpty();
  QString userId_;
  FollowListMode mode_;
  core::PageStack* pages_;
  QStringList listed_;
};

}  // namespace dorv::follows

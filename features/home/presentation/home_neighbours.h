// What the home screen shows of the organizer, friends and community features, under the names
// those features will give them. Until a feature exists its entry is a stand-in with the same
// contract and no data of its own: nobody co-organizes a competition, no
// notification arrives and no poll is open. A feature that lands replaces its entry; the home
// screen reads them only through these names.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "features/competitions/presentation/organizer/co_organized_comps_card.h"
#include "features/profile/presentation/profile_providers.h"
#include "platform/state/stream_provider.h"

namespace dorv::home {

// The competitions the user co-organizes that are neither finished nor migrated, as a card within
// the side margin.
using competitions::CoOrganizedCompsCard;

// How many routes the signed-in user made (up to 1000), the profile's own count.
using profile::myRouteCountProvider;

// One notification of the signed-in user, as the bell counts it.
struct UserNotification {
  QString id;
  bool read = false;
  bool operator==(const UserNotification&) const = default;
};

// Stand-in until replaced by community: the newest 100 notifications of the signed-in user,
// senders hidden by the content shield left out; none.
extern const platform::state::StreamProvider<QList<UserNotification>> userNotificationsProvider;

// Stand-in until replaced by community: the active polls the user has not dismissed, within the
// side margin; none, so it shows nothing.
class HomePollSection final : public QWidget {
  Q_OBJECT
 public:
  explicit HomePollSection(double side, QWidget* parent = nullptr);
};

}  // namespace dorv::home

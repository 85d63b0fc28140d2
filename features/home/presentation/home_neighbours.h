// What the home screen shows of the organizer, friends and community features, under the names
// those features will give them. Until a feature exists its entry is a stand-in with the same
// contract and no data of its own: nobody co-organizes a competition and the user made no route.
// A feature that lands replaces its entry; the home screen reads them only through these names.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "features/competitions/presentation/organizer/co_organized_comps_card.h"
#include "features/notifications/presentation/notification_providers.h"
#include "features/polls/presentation/home_poll_section.h"
#include "platform/state/stream_provider.h"

namespace dorv::home {

// The competitions the user co-organizes that are neither finished nor migrated, as a card within
// the side margin.
using competitions::CoOrganizedCompsCard;

// Stand-in until replaced by profiles and friends: how many routes the signed-in user made; 0.
extern const platform::state::StreamProvider<int> myRouteCountProvider;

// The newest 100 notifications of the signed-in user, senders hidden by the content shield left
// out: the bell counts the unread ones.
using notifications::userNotificationsProvider;

// The active polls the user has not dismissed, within the side margin.
using polls::HomePollSection;

}  // namespace dorv::home

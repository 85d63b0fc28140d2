// What the home screen shows of the organizer, profile and community features, under one set of
// names: the home screen reads them only through these.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "features/competitions/presentation/organizer/co_organized_comps_card.h"
#include "features/notifications/presentation/notification_providers.h"
#include "features/polls/presentation/home_poll_section.h"
#include "features/profile/presentation/profile_providers.h"
#include "platform/state/stream_provider.h"

namespace dorv::home {

// The competitions the user co-organizes that are neither finished nor migrated, as a card within
// the side margin.
using competitions::CoOrganizedCompsCard;

// How many routes the signed-in user made (up to 1000), the profile's own count.
using profile::myRouteCountProvider;

// The newest 100 notifications of the signed-in user, senders hidden by the content shield left
// out: the bell counts the unread ones.
using notifications::userNotificationsProvider;

// The active polls the user has not dismissed, within the side margin.
using polls::HomePollSection;

}  // namespace dorv::home

/*
 * Gives the home screen a poll section that stays hidden at zero height, and a notifications
 * stream that watches the signed-in user and yields an empty list.
 */
#include "features/home/presentation/home_neighbours.h"

#include "features/auth/presentation/auth_providers.h"

namespace dorv::home {

HomePollSection::HomePollSection(double, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("homePollSection"));
  setFixedHeight(0);
  hide();
}

const platform::state::StreamProvider<QList<UserNotification>> userNotificationsProvider =
    platform::state::StreamProvider<QList<UserNotification>>::autoDispose([](platform::state::Ref& ref) {
      ref.watch(auth::currentUserProvider);
      return platform::async::Stream<QList<UserNotification>>::value({});
    });

}  // namespace dorv::home

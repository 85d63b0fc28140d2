#include "features/home/presentation/home_neighbours.h"

#include "features/auth/presentation/auth_providers.h"

namespace dorv::home {

const platform::state::StreamProvider<int> myRouteCountProvider =
    platform::state::StreamProvider<int>::autoDispose([](platform::state::Ref& ref) {
      ref.watch(auth::currentUserProvider);
      return platform::async::Stream<int>::value(0);
    });

}  // namespace dorv::home

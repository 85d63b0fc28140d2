// The two ids that name a route together: the wall it is set on and its own id, in that order
// (`walls/{wallId}/routes/{routeId}`). A value to pass, compare and key families by, so that the
// pair never travels as two bare strings in an order a reader has to guess.
//
//   const RouteKey key{route.wallId, route.id};
//   ref.watch(routeByIdProvider(key));
#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>

namespace dorv::core {

struct RouteKey {
  QString wallId;
  QString routeId;
  bool operator==(const RouteKey&) const = default;
};

inline std::size_t qHash(const RouteKey& key, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, key.wallId, key.routeId);
}

}  // namespace dorv::core

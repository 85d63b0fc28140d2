// What the app shell uses of the walls, routes and competitions features, in the shape those
// features will provide. Until they exist, the lookups here fail with "not available yet", which
// the edit loaders show as the not-available page, and nobody co-authors a competition.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "platform/state/stream_provider.h"

namespace dorv::core {

struct WallEntity {
  QString id;
  QString name;
  bool operator==(const WallEntity&) const = default;
};

struct ClimbingRoute {
  QString id;
  QString wallId;
  QString name;
  bool operator==(const ClimbingRoute&) const = default;
};

// Raised by the lookups of features that are not in this build yet.
class NotAvailableYet : public std::runtime_error {
 public:
  explicit NotAvailableYet(const QString& what)
      : std::runtime_error((what + QStringLiteral(" are not available in this build yet")).toStdString()) {}
};

// The wall of an id, or none when it does not exist.
inline const auto wallByIdProvider =
    platform::state::StreamProvider<std::optional<WallEntity>>::family<QString>::autoDispose(
        [](platform::state::Ref&, const QString&) {
          return platform::async::Stream<std::optional<WallEntity>>::error(
              std::make_exception_ptr(NotAvailableYet(QStringLiteral("walls"))));
        });

// The route of a (wallId, routeId) pair, or none when it does not exist.
inline const auto routeByIdProvider =
    platform::state::StreamProvider<std::optional<ClimbingRoute>>::family<std::pair<QString, QString>>::autoDispose(
        [](platform::state::Ref&, const std::pair<QString, QString>&) {
          return platform::async::Stream<std::optional<ClimbingRoute>>::error(
              std::make_exception_ptr(NotAvailableYet(QStringLiteral("routes"))));
        });

// The ids of the competitions the signed-in user co-authors (at most 50).
inline const auto coAuthoredCompetitionsProvider =
    platform::state::StreamProvider<QStringList>([](platform::state::Ref&) {
      return platform::async::Stream<QStringList>::value(QStringList());
    });

}  // namespace dorv::core

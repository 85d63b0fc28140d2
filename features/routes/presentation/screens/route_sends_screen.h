// The list of every climber who sent one route, newest send first: who, when, after how many
// attempts (or a flash) and what they thought of the difficulty. Each row opens the climber's
// page. The list follows the route's records live.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/routes/domain/route_stat.h"
#include "features/routes/domain/route_key.h"
#include "platform/state/consumer_widget.h"

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::core {
class PageStack;
}
namespace dorv::routes {

class RouteSendsScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit RouteSendsScreen(RouteKey route, QWidget* parent = nullptr);

  // Dated sends newest first, then the undated ones in the order given.
  static QList<RouteStat> orderSends(QList<RouteStat> sends);
  // The label of a stored opinion: the catalogue's word for the English and the older Slovak
  // forms (trimmed, any case), the stored text as it is for anything else, empty for none.
  static QString difficultyLabel(const l10n::AppLocalizations& l, const std::optional<QString>& opinion);

  // "loading", "error", "empty" or "list".
  QString state() const;
  // The uids of the listed sends, in order.
  QStringList listedUids() const { return listed_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void show(const QString& state, QWidget* body);
  QString wallId_;
  QString routeId_;
  core::PageStack* pages_;
  QStringList listed_;
};

}  // namespace dorv::routes

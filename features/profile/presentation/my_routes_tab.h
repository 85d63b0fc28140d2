// The own profile's second tab: the routes the climber created or co-authors, newest first (at most
// 100), as route cards in a searchable, sortable list under the scope bar. The live query is made
// once and kept across rebuilds (a search, a scope, a theme), and made again only when the outdoor
// switch changes. Each card reads its wall's name once; a tap publishes the order shown.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

#include "platform/async/lifetime_guard.h"
#include "platform/async/stream.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"

class QVBoxLayout;

namespace dorv::profile {

class FilteredCreatedList;

// The list's key of a route document's path (walls/{wall}/routes/{id}); the card reads the wall
// that holds the route from it.
inline const QString kRoutePathKey = QStringLiteral("__path");

class MyRoutesTab final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class Shown { loader, error, empty, list };

  explicit MyRoutesTab(QString uid, QWidget* parent = nullptr);
  ~MyRoutesTab() override;
  Shown shown() const { return shown_; }
  FilteredCreatedList* list() const { return list_; }
  // How many times the route query was made (a rebuild must not make it again).
  int streamsMade() const { return streamsMade_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void show(Shown what, QWidget* body, bool withScopeBar);
  QWidget* card(const platform::docdb::Map& route, const QList<platform::docdb::Map>& shown);

  QString uid_;
  std::optional<bool> outdoor_;  // the flag the kept query was made with
  platform::async::Subscription subscription_;
  std::optional<QList<platform::docdb::Map>> routes_;
  std::exception_ptr error_;
  int streamsMade_ = 0;
  Shown shown_ = Shown::loader;
  QString shownKey_;
  QVBoxLayout* root_;
  QWidget* scopeBar_ = nullptr;
  QWidget* body_ = nullptr;
  FilteredCreatedList* list_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::profile

// The walls tab: every wall the viewer may see as a card, narrowed by a typed query, with the
// running competitions above and the scheduled ones below; it leads to a wall's page, the walls
// map, the creation form and the open-link dialog.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "features/competitions/domain/competition_entity.h"
#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"
#include "platform/ui/completion.h"

class QLineEdit;
class QStackedLayout;
class QLabel;

namespace dorv::platform::ui {
class LazyList;
class PullToRefresh;
}  // namespace dorv::platform::ui
namespace dorv::core {
class FrostedAppBar;
}

namespace dorv::walls {

// Walls whose lower-cased name, location or district contains the lower-cased query (as typed:
// no trimming, no accent folding); an empty query keeps every wall.
QList<WallEntity> filterWallsByQuery(const QList<WallEntity>& walls, const QString& query);
// Columns of the walls grid for the usable width; below 2 the list layout is used.
int wallsGridColumns(double usableWidth);
// A grid tile's height for a text scale (clamped to 1.0..1.6).
double wallTileHeight(double textScale);

class WallsScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit WallsScreen(QWidget* parent = nullptr);
  ~WallsScreen() override;

  QString query() const { return query_; }
  // The ids of the walls listed, in order.
  QStringList listedWallIds() const;
  int columns() const { return columns_; }
  static constexpr int kRefreshLimitMs = 8000;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  core::FrostedAppBar* buildBar();
  QWidget* buildErrorView();
  void onText(const QString& text);
  void rebuildItems();
  platform::ui::CompletionPtr startRefresh();
  QWidget* buildItem(int index);
  QWidget* cardFor(const WallEntity& wall, bool inGrid);

  QString query_;
  QLineEdit* search_;
  QStackedLayout* stack_;
  QWidget* loader_;
  QWidget* errorView_;
  platform::ui::PullToRefresh* pull_;
  platform::ui::LazyList* list_;
  QList<WallEntity> shown_;
  QList<competitions::CompetitionEntity> running_, scheduled_;
  QSet<QString> favorites_;
  bool signedIn_ = false;
  int columns_ = 1;
  platform::ui::CompletionPtr refreshing_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::walls

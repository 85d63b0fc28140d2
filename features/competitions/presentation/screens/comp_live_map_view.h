// The competition's map with one numbered pin per boulder at its map position, coloured by the
// climber's own result. Pins that lie close together are pushed apart, with a thin leader line
// to their true spot; the map zooms (1 to 6) with the pins kept at 28 px on screen, spread again
// with a short glide once the zoom moved by 8 %. A tap on a pin asks the live screen to show that
// boulder's tile.
//
//   auto* map = new CompLiveMapView(url, boulders, {compId, uid}, comp.showGrades,
//                                   [this](const CompetitionBoulder& b) { showTile(b.id); });
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/widgets/network_images.h"
#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/ranking.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QPainter;

namespace dorv::platform::ui {
class Animation;
class ZoomPanView;
}  // namespace dorv::platform::ui

namespace dorv::competitions {

// The leader lines between the true spots and the shown pins: one per pin moved at least 2 screen
// pixels, with a dot at the true spot, in widths that stay the same on screen at the pin scale.
class CompMapLeaderPainter {
 public:
  CompMapLeaderPainter(QList<QPointF> spots, QList<QPointF> shown, double pinScale);
  // The pins that get a line.
  QList<int> leaders() const;
  void paint(QPainter& painter) const;

 private:
  QList<QPointF> spots_;
  QList<QPointF> shown_;
  double scale_;
};

class CompLiveMapView final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  using OpenAction = std::function<void(const CompetitionBoulder&)>;
  static constexpr double kPin = 28;

  CompLiveMapView(QString mapUrl, QList<CompetitionBoulder> boulders, ClimberAttemptsArgs args, bool showGrades,
                  OpenAction open, QWidget* parent = nullptr);
  ~CompLiveMapView() override;
  // New boulders: spread again only when the pinned ones changed.
  void setBoulders(QList<CompetitionBoulder> boulders);

  // The boulders with both map coordinates numbers within 0..1, in list order.
  static QList<CompetitionBoulder> pinnedOf(const QList<CompetitionBoulder>& boulders);
  static QColor pinColor(const CompetitionBoulder& boulder, const std::optional<BoulderAttempt>& result,
                         bool showGrades);

  QList<CompetitionBoulder> pinned() const { return pinned_; }
  // In the coordinates of the unzoomed map box.
  QList<QPointF> spots() const;
  QList<QPointF> currentPositions() const;
  double spreadScale() const { return spreadScale_; }
  bool isZoomed() const { return zoomed_; }
  bool isGliding() const;
  // How many spreads ran (a spread is the costly part; it runs only when needed).
  int spreadCount() const { return spreads_; }
  platform::ui::ZoomPanView* view() const { return view_; }
  // Back to scale 1 (the reset button).
  void resetZoom();

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QPointF> spread(double scale);
  void layoutMap();
  void onTransform();
  void rebuildPins();
  void placePins();
  void paintContent(QPainter& painter);
  platform::async::Task<void> loadImage(int width);

  QString mapUrl_;
  QList<CompetitionBoulder> boulders_;
  QList<CompetitionBoulder> pinned_;
  ClimberAttemptsArgs args_;
  bool showGrades_;
  OpenAction open_;
  QHash<QString, BoulderAttempt> results_;
  QImage image_;
  int loadedWidth_ = 0;
  QWidget* frame_ = nullptr;
  platform::ui::ZoomPanView* view_ = nullptr;
  QWidget* reset_ = nullptr;
  platform::ui::Animation* glide_ = nullptr;
  QList<QWidget*> pins_;
  double spreadScale_ = 1;
  bool zoomed_ = false;
  QList<QPointF> from_, to_;
  QStringList pinnedIds_;
  QSizeF lastSize_;
  int spreads_ = 0;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::competitions

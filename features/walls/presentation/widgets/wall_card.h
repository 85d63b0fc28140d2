// The card of one wall in the walls tab: its cover photo (or a painted placeholder), name,
// location line, route count, favourite pin and context menu; and the heading of the indoor walls.
#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

#include "platform/state/provider_container.h"

class QLabel;

namespace dorv::walls {

// What a card shows of a wall, and what it can do.
struct WallCardInput {
  QString wallId;
  QString name;
  std::optional<QString> coverUrl;
  std::optional<QString> location;
  qint64 routeCount = 0;
  QMargins margin{0, 0, 0, 16};
  std::function<void()> onDelete;  // administrator mode only
  bool favorite = false;
  std::function<void()> onToggleFavorite;  // signed-in users only
  bool hidden = false;
  std::optional<QString> rockLabel;
};

// The location and the rock label, those that are not empty, joined with " · ".
QString wallCardSubtitle(const WallCardInput& input);
// The wall's link on the product's second web site.
QString wallWebLink(const QString& wallId);

class WallCard final : public QWidget {
  Q_OBJECT
 public:
  explicit WallCard(WallCardInput input, QWidget* parent = nullptr);
  const WallCardInput& input() const { return input_; }
  static constexpr int kCoverHeight = 160;
  // The number of routes the viewer sees, once their list is known (the wall's own counter
  // also counts the routes hidden from them); the card keeps the listening that brings it.
  void setRouteCount(qint64 count);
  void keepRouteCountListening(platform::state::ProviderSubscription listening) {
    routeCountListening_ = std::move(listening);
  }

 private:
  QWidget* buildCover(QWidget* body);
  QWidget* buildTexts();
  void open();
  WallCardInput input_;
  QLabel* count_ = nullptr;
  platform::state::ProviderSubscription routeCountListening_;
};

// Pebble-like dots in a colour, the same picture for the same seed.
class HoldDotsPainter {
 public:
  HoldDotsPainter(QColor colour, quint32 seed) : colour_(colour), seed_(seed) {}
  // W x H / 2600 dots, at least 12, at most 70.
  static int dotCount(double width, double height);
  void paint(QPainter& painter, const QSizeF& size) const;
  bool shouldRepaint(const HoldDotsPainter& old) const { return old.colour_ != colour_ || old.seed_ != seed_; }

 private:
  QColor colour_;
  quint32 seed_;
};

// The cover of a wall without a photo: an accent tint, the dots and a terrain badge.
class NoPhotoArt final : public QWidget {
  Q_OBJECT
 public:
  NoPhotoArt(quint32 seed, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  quint32 seed_;
};

// The stable seed of a wall's placeholder picture.
quint32 wallArtSeed(const QString& wallId);

class SprayWallSectionHeader final : public QWidget {
  Q_OBJECT
 public:
  explicit SprayWallSectionHeader(QWidget* parent = nullptr);
};

}  // namespace dorv::walls

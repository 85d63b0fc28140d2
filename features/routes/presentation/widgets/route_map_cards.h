// A route's start on the wall's situation map: the dot that marks it, the map image drawn at its
// own proportions that reports where it is touched, the route page's card that shows the position
// and the card that lets a viewer place a route that has none.
#pragma once

#include "features/routes/presentation/editor/route_map_position.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace dorv::routes {

// The card of a route with a position: its title, an open-in-full mark when it can be opened, and
// the map with the dot.
class RouteMapCard : public QWidget {
  Q_OBJECT
 public:
  RouteMapCard(const QString& imageUrl, double x, double y, std::function<void()> onOpen, QWidget* parent = nullptr);
  editor::RouteMapPositionImage* image() const { return image_; }
  bool opens() const { return opens_; }

 private:
  editor::RouteMapPositionImage* image_;
  bool opens_;
};

// The card that asks for a route's start: a tap places the dot, Save hands the spot to `onSave`
// and stays disabled until it is done.
class MarkOnMapCard : public QWidget {
  Q_OBJECT
 public:
  using OnSave = std::function<platform::async::Task<void>(double x, double y)>;
  MarkOnMapCard(const QString& imageUrl, OnSave onSave, QWidget* parent = nullptr);
  ~MarkOnMapCard() override;
  std::optional<QPointF> spot() const { return spot_; }
  bool isSaving() const { return saving_; }
  editor::RouteMapPositionImage* image() const { return image_; }
  QPushButton* saveButton() const { return save_; }
  void place(double x, double y);
  void save();

 private:
  platform::async::Task<void> runSave(QPointF spot);
  void applyState();

  OnSave onSave_;
  std::optional<QPointF> spot_;
  bool saving_ = false;
  editor::RouteMapPositionImage* image_;
  QPushButton* save_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes

// The full-screen map on which the user moves the map under a fixed pin (after a place search,
// if they like) and confirms the position under the pin's tip.
//
//   std::optional<LatLng> picked = co_await PickLocationScreen::open(this, wall.position);
#pragma once

#include <QList>
#include <QWidget>

#include <optional>

#include "features/map/data/place_search.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace dorv::core {
class GradientButton;
class CircularProgressIndicator;
}  // namespace dorv::core

namespace dorv::map {

class DorvMap;

class PickLocationScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kAcceptZoom = 12;
  static constexpr LatLng kDefaultCentre{48.9, 19.5};
  static constexpr double kDefaultZoom = 6.2;

  explicit PickLocationScreen(std::optional<LatLng> start, QWidget* parent = nullptr);
  // Pushes the picker on the root navigator; the confirmed position, or none when left otherwise.
  static platform::async::Task<std::optional<LatLng>> open(QWidget* context, std::optional<LatLng> start);

  DorvMap* map() const { return map_; }
  bool canConfirm() const { return zoom_ >= kAcceptZoom; }
  void search();

 signals:
  void confirmed(double lat, double lng);

 private:
  QWidget* buildSearchBox(QWidget* body);
  QWidget* buildBottomBar();
  void applyTexts();
  void showResults();
  void goTo(LatLng position, double zoom);

  DorvMap* map_;
  QLineEdit* field_;
  QWidget* go_;
  core::CircularProgressIndicator* busy_;
  QWidget* panel_;
  QVBoxLayout* panelRows_;
  QLabel* hint_;
  core::GradientButton* confirm_;
  LatLng centre_;
  double zoom_;
  QList<PlaceHit> hits_;
  bool searching_ = false;
  enum class Message { none, nothing, failed };
  Message message_ = Message::none;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::map

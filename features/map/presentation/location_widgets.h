// A wall's position in the forms and on its information page: the form field with a map preview
// that opens the picker, and the small map card that leads to the walls map.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/map/domain/web_mercator.h"
#include "platform/async/lifetime_guard.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorv::map {

class LocationFormField final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPreviewHeight = 150;

  LocationFormField(std::function<void(LatLng)> onPicked, bool required,
                    std::optional<LatLng> initialValue = std::nullopt, QWidget* parent = nullptr);
  ~LocationFormField() override { lifetime_.end(); }
  const std::optional<LatLng>& value() const { return value_; }
  bool hasChanged() const { return changed_; }
  // Shows the error when a required position is missing; whether the field is valid.
  bool validate();
  bool showsError() const { return error_; }
  void openPicker();
  void setValue(LatLng position);

 private:
  void rebuild();

  std::function<void(LatLng)> onPicked_;
  bool required_;
  std::optional<LatLng> value_;
  bool changed_ = false;
  bool error_ = false;
  QLabel* label_;
  QWidget* preview_ = nullptr;
  QVBoxLayout* previewSlot_;
  QPushButton* button_;
  QLabel* errorText_;
  platform::async::LifetimeGuard lifetime_;
};

class WallLocationCard final : public QWidget {
  Q_OBJECT
 public:
  WallLocationCard(QString wallId, LatLng position, int height = 190, QWidget* parent = nullptr);
  void setPosition(LatLng position);

 protected:
  void mouseReleaseEvent(class QMouseEvent* event) override;
  void keyPressEvent(class QKeyEvent* event) override;
  void resizeEvent(class QResizeEvent* event) override;

 private:
  void open();
  QString wallId_;
  LatLng position_;
  QWidget* map_ = nullptr;
  QWidget* chip_;
  QLabel* chipText_;
};

}  // namespace dorv::map

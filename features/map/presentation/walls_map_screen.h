// The map of every wall with a position ("/walls/map"), optionally focused on one wall, with a
// peek card of the selected wall that opens its page.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/theme/app_colors.h"
#include "features/walls/domain/wall_entity.h"
#include "platform/state/consumer_widget.h"

class QVBoxLayout;

namespace dorv::map {

class DorvMap;

class WallsMapScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr double kFocusZoom = 13;
  static constexpr QRgb kSelectedPin = core::kErrorRed;

  explicit WallsMapScreen(std::optional<QString> wallId, QWidget* parent = nullptr);
  DorvMap* map() const { return map_; }
  const std::optional<QString>& selected() const { return selected_; }
  void select(std::optional<QString> wallId);

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void rebuildPins();
  void rebuildPeek();
  void layoutOverlays();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::optional<QString> focus_;
  std::optional<QString> selected_;
  QList<walls::WallEntity> located_;
  bool focusApplied_ = false;
  bool userMoved_ = false;
  QWidget* body_ = nullptr;
  DorvMap* map_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* peek_ = nullptr;
};

}  // namespace dorv::map

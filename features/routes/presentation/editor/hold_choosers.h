// The choosers of the hold editor: hold types, marker sizes and the row of photo numbers.
// None keeps a choice of its own: each draws what its owner passes in (again, through setParams, on
// the owner's next build) and reports taps. The photo row redraws on every notification of the shared
// PhotoRouteEditorController.
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/editor/photo_route_editor_controller.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace dorv::platform::ui {
class ScrollView;
}

namespace dorv::routes::editor {

// The hold types in the order every chooser lists them.
const QList<HoldType>& holdTypesInOrder();
// "S", "M", "L".
QString holdSizeLetter(HoldMarkerSize size);

// One chip per hold type: a wrapping flow, a single filled row of natural width, or a 40 px strip
// that scrolls sideways.
class HoldTypeSelector : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStripHeight = 40;

  struct Params {
    HoldType type = HoldType::movement;
    std::function<void(HoldType)> onChanged;
    bool wrapping = false;
    bool filled = false;
  };

  explicit HoldTypeSelector(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  // The chip of a type (its tap target), for tests and focus.
  QWidget* chip(HoldType type) const;

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  class Chip;
  void build();
  Params params_;
  QList<Chip*> chips_;
  QWidget* body_ = nullptr;
  platform::ui::ScrollView* strip_ = nullptr;
};

// The edit form's marker-size chooser: a 40 px strip of the chips S, M and L.
class HoldSizeSelector : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    HoldMarkerSize size = HoldMarkerSize::medium;
    std::function<void(HoldMarkerSize)> onChanged;
  };

  explicit HoldSizeSelector(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QWidget* chip(HoldMarkerSize size) const;
  QSize sizeHint() const override;

 private:
  class Chip;
  Params params_;
  QList<Chip*> chips_;
};

// The chips "1" to n of a route's photos; nothing for one photo or none.
class HoldPhotoRow : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    int count = 0;
    int selected = 0;
    std::function<void(int)> onSelect;
    PhotoRouteEditorController* controller = nullptr;
    int topGap = 8;
  };

  explicit HoldPhotoRow(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  QWidget* chip(int index) const;
  int chipCount() const;
  QSize sizeHint() const override;

 private:
  class Chip;
  void rebuild();
  Params params_;
  QMetaObject::Connection connection_;
  platform::ui::ScrollView* scroll_;
  QWidget* strip_;
  QList<Chip*> chips_;
};

}  // namespace dorv::routes::editor

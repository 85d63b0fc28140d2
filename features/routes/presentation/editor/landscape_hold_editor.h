// The full-screen editor for marking holds with the device turned sideways: the photo on the left,
// the hold tools in a 300 px panel on the right. It edits a copy of the route's holds and hands
// them back when it closes (by its rotate tile, its add-photos tile or the back action); it saves
// nothing. The caller, while still open, takes the points and the index of an answer and, when
// `addPhoto` is set, opens its own photo picker; the tool choice made here is not handed back.
//
//   std::optional<LandscapeResult> result =
//       co_await openLandscapeHoldEditor(this, photos, index, points, tool);
#pragma once

#include "features/routes/domain/landscape_edit.h"
#include "platform/device/haptics.h"
#include "platform/async/task.h"
#include "platform/ui/completion.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace dorv::platform::router {
class Navigator;
}

namespace dorv::routes::editor {

class HoldEditorStatus;
class HoldPhotoRow;
class HoldToolBar;
class HoldTypeSelector;
class PhotoRouteEditor;
class PhotoRouteEditorController;
class RotateScreenTile;

class LandscapeHoldEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanelWidth = 300;

  // `photos` must not be empty.
  LandscapeHoldEditor(QList<LandscapePhoto> photos, int index, QList<RoutePoint> points, HoldToolChoice tool,
                      QWidget* parent = nullptr);
  ~LandscapeHoldEditor() override;

  const LandscapeEdit& edit() const { return edit_; }
  PhotoRouteEditorController* controller() const { return controller_; }
  PhotoRouteEditor* editor() const { return editor_; }
  HoldTypeSelector* typeSelector() const { return types_; }
  HoldToolBar* toolBar() const { return tools_; }
  HoldPhotoRow* photoRow() const { return photoRow_; }
  RotateScreenTile* rotateTile() const { return rotate_; }
  QWidget* addPhotosTile() const { return addPhotos_; }
  QString countText() const;

  // The rotate tile, the add-photos tile and the back action; the first call closes the page
  // (with a result when there is one to hand back), later ones do nothing.
  void back(bool addPhoto = false);
  // Called with the answer once, when the page closes.
  std::function<void(std::optional<LandscapeResult>)> onClosed;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  friend platform::async::Task<std::optional<LandscapeResult>> openLandscapeHoldEditor(QWidget*, QList<LandscapePhoto>,
                                                                                       int, QList<RoutePoint>,
                                                                                       HoldToolChoice);
  void rebuild();
  void setTool(HoldToolChoice tool);
  void applyCurrent(QList<RoutePoint> holds);

  QList<LandscapePhoto> photos_;
  LandscapeEdit edit_;
  PhotoRouteEditorController* controller_;
  QWidget* editorSlot_;
  PhotoRouteEditor* editor_ = nullptr;
  QString editorKey_;
  HoldTypeSelector* types_;
  HoldToolBar* tools_;
  QWidget* count_;
  HoldEditorStatus* status_;
  QWidget* addPhotos_;
  HoldPhotoRow* photoRow_;
  RotateScreenTile* rotate_;
  QPointer<platform::router::Navigator> navigator_;
  std::shared_ptr<platform::device::OrientationControl> orientation_;
};

// Pushes the editor as a full-screen page over the root navigator of `context`; completes with the
// answer when the page closes (none: nothing to hand back).
platform::async::Task<std::optional<LandscapeResult>> openLandscapeHoldEditor(QWidget* context,
                                                                              QList<LandscapePhoto> photos, int index,
                                                                              QList<RoutePoint> points,
                                                                              HoldToolChoice tool);

}  // namespace dorv::routes::editor

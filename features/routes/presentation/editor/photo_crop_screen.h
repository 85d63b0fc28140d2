// The page on which the user chooses a crop of one photo by dragging its four edges, while the
// holds marked on that photo stay visible and may not be cut off. It never changes the photo: it
// answers the chosen rectangle (on "Done", or "Save" in the leave question) or nothing.
//
//   const std::optional<CropRect> chosen =
//       co_await openPhotoCrop(this, {.photo = bytes, .holds = points, .photoIndex = i});
//
// The page is dark in both themes. It measures and decodes the photo on a worker; until then it
// shows the climber figure, and a photo that cannot be read shows cropFailed instead of the stage.
#pragma once

#include "features/routes/domain/photo_crop.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace dorv::core {
class ClimberLoader;
}
namespace dorv::platform::router {
class Navigator;
}

namespace dorv::routes::editor {

namespace detail {
class CropStage;
}

struct PhotoCropRequest {
  QByteArray photo;
  // The route's holds in full-photo coordinates; only those of photoIndex are shown and kept.
  QList<RoutePoint> holds;
  // An earlier crop of the same photo to start from; none starts from the whole photo.
  std::optional<CropRect> initial;
  // Shown under the photo instead of the default hint.
  std::optional<QString> note;
  int photoIndex = 0;
};

class PhotoCropScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kPageColour = 0xFF111418;
  static constexpr int kLoaderSize = 72;
  // Photos are shown from a copy at most this large on its longer side.
  static constexpr int kShownMaxSide = 2048;

  explicit PhotoCropScreen(PhotoCropRequest request, QWidget* parent = nullptr);
  ~PhotoCropScreen() override;

  // Pushes the screen on `navigator`; the task ends with the page.
  static platform::async::Task<std::optional<CropRect>> openOn(platform::router::Navigator* navigator,
                                                               PhotoCropRequest request);

  // The starting rectangle, normalised: a stored one may hold any four numbers.
  const CropRect& startRect() const { return start_; }
  const CropRect& cropRect() const { return rect_; }
  const std::optional<CropRect>& neededRect() const { return needed_; }
  bool isHeldBack() const { return heldBack_; }
  bool isChanged() const { return rect_ != start_; }
  bool isFailed() const { return failed_; }
  bool isReady() const { return size_.has_value() && !failed_; }
  std::optional<QSizeF> photoPixelSize() const { return size_; }
  QString hintText() const;

  // One movement of a drag on an edge, as a fraction of the shown photo on that edge's axis.
  void drag(CropSide side, double delta);
  // The back action (the back button and the system's back): leaves at once without a change,
  // else asks whether to save the crop.
  void back();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  platform::async::Task<void> load();
  platform::async::Task<void> ask();
  void close(std::optional<CropRect> result);
  void applyTexts();
  void applyState();

  QByteArray photo_;
  QList<RoutePoint> holds_;  // of the cropped photo only
  std::optional<QString> note_;
  CropRect start_;
  CropRect rect_;
  std::optional<CropRect> needed_;
  std::optional<QSizeF> size_;
  QImage shown_;
  bool heldBack_ = false;
  bool failed_ = false;
  bool asking_ = false;
  bool closed_ = false;

  QToolButton* backButton_;
  QLabel* title_;
  QToolButton* done_;
  detail::CropStage* stage_;
  core::ClimberLoader* loader_;
  QLabel* failure_;
  QLabel* hint_;
  QPointer<platform::router::Navigator> navigator_;
  platform::async::LifetimeGuard lifetime_;
};

// Opens the crop screen on the root navigator of the router that shows `context`; nothing when
// there is none.
platform::async::Task<std::optional<CropRect>> openPhotoCrop(QWidget* context, PhotoCropRequest request);

}  // namespace dorv::routes::editor

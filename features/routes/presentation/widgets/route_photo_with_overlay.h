// A route photo placed in a box with its holds drawn exactly over it, darkened as the user's photo
// look asks: the whole photo, or in focus mode everything but the surroundings of the holds.
// Used by the route page, its photo pager and the full-screen viewer.
//
// The box can be shown through a content transform (the viewer's zoom and pan): the photo's
// widgets are laid out at the transformed rectangle and the dimming and the holds are painted in
// photo space through the same transform, so they stay aligned, and vector-sharp, at every zoom.
#pragma once

#include "core/widgets/network_images.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/editor/hold_overlay_painters.h"
#include "features/routes/presentation/routes_style.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <optional>

namespace dorv::core {
class DorvCachedImage;
}

namespace dorv::routes {

// What a route photo shows and how.
struct RoutePhotoInputs {
  bool focusMode = false;  // the user's PhotoLook.focus
  QString imageUrl;
  QList<RoutePoint> holds;                     // of this photo only
  double aspectRatio = 4.0 / 3;                // width / height; 4/3 while the size is being resolved
  core::ImageFit fit = core::ImageFit::cover;  // without a focus rectangle
  std::optional<QRectF> focusRect;             // the region to fill the box with (normalised)
  double borderRadius = 0;
  bool showOverlay = true;
  double dim = 0;  // 0..1
  QColor backgroundColor;
  QColor placeholderColor;
  QColor errorColor;
};

class RoutePhotoWithOverlay final : public QWidget {
  Q_OBJECT
 public:
  // The accent of the loading indicator, whatever the theme.
  static constexpr QRgb kProgressAccent = kRouteAccent;
  static constexpr int kBrokenIconSize = 48;
  static constexpr double kMarkerRadius = 9;
  static constexpr double kFocusGrow = 1.35;

  using Inputs = RoutePhotoInputs;

  explicit RoutePhotoWithOverlay(Inputs inputs = {}, QWidget* parent = nullptr);
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }

  // How the box is shown (identity unless a zoom view drives it).
  void setContentTransform(const QTransform& transform);
  const QTransform& contentTransform() const { return transform_; }

  // Where a photo of the ratio lies in a box without a focus rectangle: covering or contained,
  // centred; a ratio that is not finite or not above 0 counts as 4/3.
  static QRectF imageRect(QSizeF box, core::ImageFit fit, double aspectRatio);
  // The photo's rectangle in the box now (before the content transform).
  QRectF photoRect() const;

  // What the overlay draws with the current inputs.
  std::optional<editor::FocusDimPainter> focusDimPainter() const;
  bool dimsWholePhoto() const;
  std::optional<editor::ReadOnlyHoldOverlayPainter> holdPainter() const;
  // How often the dimming and the holds were drawn (into the overlay's pixmap): a repaint with the
  // same inputs, transform and size draws none.
  int overlayRenders() const;
  // The photo's image view (a new one for every photo address).
  core::DorvCachedImage* imageView() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  class Overlay;
  void buildPhoto();
  void placePhoto();
  void recolourPlaceholders();

  Inputs inputs_;
  QTransform transform_;
  QPointer<QWidget> photo_;
  QPointer<core::DorvCachedImage> image_;
  Overlay* overlay_;
};

}  // namespace dorv::routes

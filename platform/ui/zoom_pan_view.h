// A view that zooms (wheel, pinch) around the pointer and pans (drag) its painted content within
// scale limits and a boundary margin. The content-to-view transform is public, so painters draw
// with it and children (holds on a photo) are placed and hit-tested through it.
#pragma once

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <vector>

namespace dorv::platform::ui {

class ZoomPanView : public QWidget {
  Q_OBJECT
 public:
  // Paints the content in content coordinates; the painter already carries the transform.
  using ContentPainter = std::function<void(QPainter& painter)>;

  explicit ZoomPanView(QWidget* parent = nullptr);

  void setContentSize(QSizeF size);
  QSizeF contentSize() const { return contentSize_; }
  void setContentPainter(ContentPainter painter);
  void setImage(QImage image);  // paints the image at its size in content coordinates

  void setScaleLimits(double minScale, double maxScale);
  double minScale() const { return minScale_; }
  double maxScale() const { return maxScale_; }
  // How far past its edges the content may be panned; infinity lifts the bounds.
  void setBoundaryMargin(double margin);
  void setPanEnabled(bool enabled) { panEnabled_ = enabled; }
  void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }

  QTransform transform() const;  // content -> view
  double scale() const { return scale_; }
  QPointF translation() const { return translation_; }
  QPointF toContent(QPointF viewPoint) const;
  QPointF toView(QPointF contentPoint) const;

  void setTransform(double scale, QPointF translation);  // kept within limits and bounds
  void reset();                                          // scale 1, no translation
  void zoomAt(QPointF viewPoint, double factor);

  // Keeps a child's centre on a content point while the transform changes (its size unscaled).
  void placeChild(QWidget* child, QPointF contentPoint);

  // Lets a drag that starts on `child` (or inside it) pan the view once the pointer moved more than
  // `slop` pixels, and a pinch on it zoom, while the child still receives every event: a tap or a
  // held press on a photo keeps working and a drag past it moves the zoomed photo.
  void panThrough(QWidget* child, double slop);

 signals:
  void transformChanged(const QTransform& transform);
  // Around every user interaction: a pan, a wheel turn (or a touchpad scroll from its start to its
  // end), a native zoom gesture and a pinch.
  void interactionStarted();
  void interactionEnded();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A two-finger touch at view positions; returns whether it was taken as a pinch.
  void pinch(QEvent::Type type, QPointF a, QPointF b);
  void endPinch();
  void apply(double scale, QPointF translation);
  QPointF clampTranslation(double scale, QPointF translation) const;
  void placeChildren();

  QSizeF contentSize_{100, 100};
  ContentPainter painter_;
  QImage image_;
  double minScale_ = 0.8;
  double maxScale_ = 2.5;
  double margin_ = 0;
  bool panEnabled_ = true;
  bool zoomEnabled_ = true;
  double scale_ = 1.0;
  QPointF translation_;
  bool panning_ = false;
  QPointF lastPos_;
  double pinchStartDistance_ = 0;
  double pinchStartScale_ = 1;
  bool pinching_ = false;
  bool touching_ = false;   // a touch on the view itself, first finger down to last up
  bool gesturing_ = false;  // a native zoom gesture or a phased wheel scroll is under way
  // A press on a pan-through child: where it went down (view coordinates) and whether it pans.
  bool childDown_ = false;
  bool childPanning_ = false;
  QPointF childDownAt_;
  struct Through {
    QPointer<QWidget> widget;
    double slop;
  };
  std::vector<Through> through_;
  struct Placed {
    QPointer<QWidget> widget;
    QPointF point;
  };
  std::vector<Placed> placed_;
};

}  // namespace dorv::platform::ui

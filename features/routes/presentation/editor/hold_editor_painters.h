// The hold editor's three layers over its zoomable photo: the holds being edited, the outlines
// hold detection found, and the lasso stroke in progress. Their canvas is the photo inside the
// zoomed view, so a length of L / z canvas pixels shows as L screen pixels at zoom z; markers are
// in canvas pixels and grow with the zoom, rings thin with its square root.
//
// Each layer repaints on every change of the editor's zoom and pan view (the editor connects its
// transformChanged signal) without a rebuild of the editor; shouldRepaint covers rebuilds.
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/holddetect/domain/hold_outline.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>

#include <memory>
#include <optional>

class QPainter;

namespace dorv::platform::ui {
class ZoomPanView;
}

namespace dorv::routes::editor::detail {

// The editor's zoom: the view's scale, limited to 1..10 (1 without a view).
double editorZoom(const platform::ui::ZoomPanView* controller);

// The holds of the current photo, the dragged one with a cross and the overlapping ones in red.
// Round markers are drawn once per look and screen size and then copied; holds outside the
// painter's clip are skipped.
struct HoldPainter {
  QList<RoutePoint> holds;
  const platform::ui::ZoomPanView* controller = nullptr;
  std::optional<int> dragged;
  // The overlapping holds while their highlight is on; null or empty when it is off.
  std::shared_ptr<const QSet<int>> overlaps;
  // Paints every hold but `skip` (the layer under a dragged hold), or only `only` (the dragged
  // hold over that layer).
  std::optional<int> skip;
  std::optional<int> only;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const HoldPainter& old) const;
};

// The outlines hold detection found on the current photo: outlines only, never filled.
struct ScanPainter {
  QList<holddetect::ScannedHold> scans;
  const platform::ui::ZoomPanView* controller = nullptr;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const ScanPainter& old) const;
};

// The lasso stroke being drawn (x0, y0, x1, y1, ... in 0..1 of the photo, or none); its painter
// repaints when the stroke changes.
class LassoStroke final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  const std::optional<QList<double>>& value() const { return value_; }
  void setValue(std::optional<QList<double>> value);
 signals:
  void changed();

 private:
  std::optional<QList<double>> value_;
};

struct StrokePainter {
  const LassoStroke* stroke = nullptr;
  const platform::ui::ZoomPanView* controller = nullptr;

  void paint(QPainter& painter, QSizeF size) const;
  // Never by comparison: the stroke's and the view's notifications repaint it.
  bool shouldRepaint(const StrokePainter&) const { return false; }
};

}  // namespace dorv::routes::editor::detail

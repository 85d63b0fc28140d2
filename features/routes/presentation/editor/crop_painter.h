// The crop screen's stage: where the photo, the crop, its edge bands and knobs lie for the space
// the stage gets, and the painter of the dimmed surround, the thirds and the crop's outline.
// Logical pixels throughout.
#pragma once

#include "features/routes/domain/photo_crop.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace dorv::routes::editor {

inline constexpr double kCropStageInset = 28;  // the least space around the photo
inline constexpr double kCropBandThickness = 30;
inline constexpr double kCropKnobSize = 36;
inline constexpr double kCropKnobInset = 26;  // knob centres inside their edge
inline constexpr QRgb kCropHeldBackColour = 0xFFFFB300;

struct CropStageGeometry {
  QRectF photo;  // the photo, fitted and centred
  QRectF crop;   // the crop on screen
};

// Fits `photoPixels` into `space` with kCropStageInset on every side (a small photo is enlarged)
// and places `rect` on it.
CropStageGeometry cropStageGeometry(QSizeF space, QSizeF photoPixels, const CropRect& rect);
// The strip centred on an edge of the crop that takes drags, as long as that edge.
QRectF cropBandRect(CropSide side, const QRectF& crop);
// A knob's centre: kCropKnobInset inside its edge at the edge's middle, never past the crop's
// centre (so the knobs of a narrow crop meet on its centre line).
QPointF cropKnobCentre(CropSide side, const QRectF& crop);

// Black at 62 % over the photo outside the crop, the rule-of-thirds lines inside it, and the
// crop's 2 px outline: amber while a drag is held back, else white.
struct CropPainter {
  QRectF photo;
  QRectF crop;
  bool heldBack = false;

  void paint(QPainter& painter) const;
  bool shouldRepaint(const CropPainter& old) const {
    return photo != old.photo || crop != old.crop || heldBack != old.heldBack;
  }
};

}  // namespace dorv::routes::editor

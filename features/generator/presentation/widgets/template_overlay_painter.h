// What the template editor draws over its photo, in screen space: the wall's sections with the
// floor and the ceiling, the reach circle with a stick climber, the holds coloured by grip, the
// start, feet and top zones with the label of the zone being edited, and the line being drawn.
// Line widths, markers and labels keep their pixel size at any zoom; positions, outlines and the
// reach circle follow the zoom through the frame's PhotoMapping.
//
//   TemplateOverlayPainter{.tpl = &t, .step = TemplateStep::holds, .mapping = canvas->mapping(),
//                          .catalogue = &l}.paint(painter, size);
//
// Built anew for each frame from the editor's state; it keeps nothing between frames but the dot
// markers, drawn once per size and colour and then copied. The canvas keeps the step's layer as a
// picture and paints only the stroke and the grabbed hold over it each frame; a change of a few
// holds repaints their pixels in the layer, anything else draws it again.
#pragma once

#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <optional>

#include "features/generator/domain/wall_template.h"
#include "features/generator/presentation/screens/template_editor_model.h"
#include "features/generator/presentation/widgets/photo_mapping.h"

class QPainter;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::generator {

struct TemplateOverlayPainter {
  const WallTemplate* tpl = nullptr;
  TemplateStep step = TemplateStep::photo;
  PhotoMapping mapping;
  const l10n::AppLocalizations* catalogue = nullptr;
  std::optional<int> grabbed;  // index in tpl->holds of the hold a long press drags
  // The grabbed hold is left out of the layer and painted over it by paintGrabbed, so that moving
  // it leaves the layer as it is.
  bool grabbedApart = false;
  ZoneEdit zone = ZoneEdit::start;
  std::optional<Polygon> stroke;  // flat normalized x, y
  bool photoOnly = false;

  // The whole overlay: the step's layer, then the stroke.
  void paint(QPainter& painter, QSizeF size) const;
  // What the step shows (sections, reach, holds, zones), without the stroke: the part a canvas may
  // keep as a picture while nothing of it changes.
  void paintLayer(QPainter& painter, QSizeF size) const;
  // The line being drawn alone, over the layer.
  void paintStroke(QPainter& painter, QSizeF size) const;
  // The grabbed hold alone, over a layer that leaves it out.
  void paintGrabbed(QPainter& painter, QSizeF size) const;
  // Brings a layer painted from `before` (with `grabbedBefore` apart) up to this template by
  // repainting only the pixels of the holds that were added, removed or changed, or that were
  // grabbed or dropped; false when it cannot (another step than the hold steps, or many holds
  // changed), and the layer must be painted anew.
  bool paintHoldChanges(QPainter& painter, QSizeF size, const WallTemplate& before,
                        std::optional<int> grabbedBefore) const;
  // The smooth closed screen path through the midpoints of the outline's edges; empty with fewer
  // than 3 points.
  QPainterPath outlinePath(const Polygon& outline) const;

  // Marker radius in screen pixels of a dot hold of `sizeClass` (clamped to 0..2).
  static double holdRadius(int sizeClass, bool grabbed);
};

// A length in metres with one decimal: a decimal point in English, a comma in every other language.
QString meters(double x);
// A wall angle rounded to whole degrees: vertical, "{n}° slab" or "{n}° overhang".
QString angleText(const l10n::AppLocalizations& l, double degrees);

}  // namespace dorv::generator

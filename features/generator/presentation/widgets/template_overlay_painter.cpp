/*
 * Turns a template and the current editor step into drawing calls on a QPainter, going from
 * normalized photo coordinates to screen pixels through the mapping. The public paint methods
 * check their inputs, save the painter, clip it to the given size and hand over to a short-lived
 * TemplateOverlayFrame, which picks the drawing by step. Holds take the same route whether the
 * layer is drawn whole, patched or topped with the grabbed hold, so the results match. Dot holds
 * are copied from a static marker table that outlives the frames and is the one piece of state
 * shared between calls. A patch is only valid on a layer already painted with the same mapping and
 * step.
 */
#include "features/generator/presentation/widgets/template_overlay_painter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/localization/app_strings.h"
#include "core/theme/app_colors.h"
#include "features/generator/presentation/generator_style.h"
#include "l10n/app_localizations.h"

namespace dorv::generator {

namespace {

constexpr QRgb kOvEasy = kTemplateEasy;
constexpr QRgb kOvMedium = kTemplateMedium;
constexpr QRgb kOvHard = kTemplateHard;
constexpr QRgb kOvPlacing = kTemplatePlacing;
constexpr QRgb kOvFeet = kTemplateFeet;
constexpr QRgb kOvFeetLine = kTemplateFeetLine;
constexpr QRgb kOvTop = kTemplateTop;
constexpr QRgb kOvReach = kTemplateReach;
constexpr QRgb kOvStartLabel = kTemplateStartLabel;
constexpr QRgb kOvFeetLabel = kTemplateFeetLabel;
constexpr QRgb kOvTopLabel = kTemplateTopLabel;
constexpr double kOvLabelOpacity = 0.95;
constexpr double kOvSectionLabelOpacity = 0.62;
// Limits the text, not the box: pill() adds 8 px of padding on each side, so a pill can be about
// 336 px wide.
constexpr double kOvPillMaxWidth = 320;
constexpr double kOvHatchGap = 12;

QColor ovGripColour(HoldGrip g) {
  switch (g) {
    case HoldGrip::easy:
      return QColor::fromRgba(kOvEasy);
    case HoldGrip::hard:
      return QColor::fromRgba(kOvHard);
    case HoldGrip::medium:
      // Medium leaves the switch and shares the final return, which also gives a value outside the
      // enum a colour.
      break;
  }
  return QColor::fromRgba(kOvMedium);
}

QPen ovRoundPen(const QColor& c, double width) {
  QPen pen(c, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// The two ends of a zone line in normalized photo coordinates.
std::pair<QPointF, QPointF> ovEndsOf(const ZoneLine& l) {
  // The meaning of left and right depends on the direction. For a vertical line they are the x at
  // the top and bottom edges of the photo, otherwise the y at its left and right edges. A
  // horizontal line with left 0.9 and right 0.8 runs from (0, 0.9) to (1, 0.8).
  if (l.vertical) return {QPointF(l.left, 0), QPointF(l.right, 1)};
  return {QPointF(0, l.left), QPointF(1, l.right)};
}

ZoneLine ovDefaultLine(double at) { return ZoneLine{.left = at, .right = at, .vertical = false, .toRight = true}; }

// Compares exactly the fields that decide how a hold is drawn. holdChanges() relies on this: a new
// field that alters the drawing must be added here, or the layer keeps the old pixels for a hold
// that changed only in that field.
bool ovSameHold(const TemplateHold& a, const TemplateHold& b) {
  return a.x == b.x && a.y == b.y && a.grip == b.grip && a.size == b.size && a.outline == b.outline;
}

// A hold's shape: a dark ring under it, the colour's fill and its stroke.
void ovPaintHoldShape(QPainter& p, const QPainterPath& shape, const QColor& colour, double s, double shadow) {
  // The order matters: the 4.6 px ring goes down first and the 2.6 px stroke covers its middle,
  // which leaves about 1 px of dark on each side to set the hold off from the photo. The fill lies
  // between the two at 0.32 of the stroke's opacity, so a faint hold with s 0.45 is filled at
  // 0.144.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, qRound(shadow * 255)), 4.6));
  p.drawPath(shape);
  QColor fillColour = colour;
  fillColour.setAlphaF(float(0.32 * s));
  p.fillPath(shape, fillColour);
  QColor strokeColour = colour;
  strokeColour.setAlphaF(float(s));
  QPen pen(strokeColour, 2.6);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.drawPath(shape);
}

// The cross on a grabbed hold.
void ovPaintCross(QPainter& p, QPointF c, double r) {
  p.setPen(QPen(Qt::white, 1.2));
  p.drawLine(c - QPointF(0.6 * r, 0), c + QPointF(0.6 * r, 0));
  p.drawLine(c - QPointF(0, 0.6 * r), c + QPointF(0, 0.6 * r));
}

// A dot hold drawn once per radius, colour, opacities, pixel ratio and quarter-pixel phase of its
// centre, so that a copy lands within an eighth of a pixel of where the shape would be drawn.
struct OvMarker {
  QPixmap pixmap;
  int half = 0;  // device pixels from the pixmap's corner to the centre's pixel, before the phase
};

// The returned reference points into a static table that may grow or be cleared on the next call,
// so use the marker before asking for another one.
const OvMarker& ovMarker(double r, QRgb colour, double s, double shadow, bool grabbed, qreal ratio, QPointF phase) {
  // Everything that alters the marker's pixels has to be part of the key. A drawing input left out
  // would make two different markers share one picture.
  struct Key {
    double r, s, shadow, ratio, px, py;
    QRgb colour;
    bool grabbed;
    bool operator==(const Key&) const = default;
  };
  static std::vector<std::pair<Key, OvMarker>> made;
  const Key key{r, s, shadow, ratio, phase.x(), phase.y(), colour, grabbed};
  for (const auto& [k, marker] : made)
    if (k == key) return marker;
  if (made.size() >= 512) made.clear();  // colours, sizes and phases are few; a full table is a stale one
  // Leaves 4 px around the radius for the outer half of the shadow ring (2.3 px) and its
  // antialiasing. With r 9 and ratio 2, half is 26 and the pixmap 54 device pixels wide; the 2
  // extra pixels make room for the centre's own pixel and the phase.
  const int half = int(std::ceil((r + 4) * ratio));
  QPixmap pixmap(2 * half + 2, 2 * half + 2);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling by hand lets the shape be drawn in logical units while the pixmap still has a ratio
    // of 1. The ratio is set on the pixmap only after drawing, as QPainter would otherwise apply
    // it a second time.
    p.scale(ratio, ratio);
    // The centre is worked out in device pixels and divided by the ratio, since the painter
    // multiplies by it again. This puts it exactly at half plus phase in the finished pixmap.
    const QPointF c = (QPointF(half, half) + phase) / ratio;
    QPainterPath shape;
    shape.addEllipse(c, r, r);
    ovPaintHoldShape(p, shape, QColor::fromRgb(colour), s, shadow);
    if (grabbed) ovPaintCross(p, c, r);
  }
  pixmap.setDevicePixelRatio(ratio);
  made.emplace_back(key, OvMarker{std::move(pixmap), half});
  return made.back().second;
}

// Everything one paint needs, so the helpers can stay free of the painter's members.
class TemplateOverlayFrame {
 public:
  // Dereferences tpl at once and keeps only references, so tpl must not be null and the painter
  // object must outlive the frame. The public methods check tpl and catalogue before they build
  // one.
  TemplateOverlayFrame(const TemplateOverlayPainter& o, QPainter& p) : o_(o), t_(*o.tpl), p_(p) {}

  void run() {
    layer();
    paintStroke();
  }

  void layer() {
    // Only the steps whose case calls holds() may dereference this. A step that gains holds here
    // needs a case in holdsOptions() too, otherwise an empty optional is read.
    const std::optional<HoldsOptions> opt = holdsOptions();
    switch (o_.step) {
      case TemplateStep::info:
      case TemplateStep::photo:
        break;
      case TemplateStep::sections:
        holds(*opt);
        sections();
        break;
      case TemplateStep::reach:
        holds(*opt);
        reach();
        break;
      case TemplateStep::zones:
        // The zone fills go under the holds so that they don't tint them, and the label goes last
        // so that no hold covers it.
        zones();
        holds(*opt);
        zoneLabel();
        break;
      case TemplateStep::holds:
      case TemplateStep::easyHolds:
      case TemplateStep::hardHolds:
        holds(*opt);
        break;
    }
  }

  // The grabbed hold alone, as the layer would draw it.
  void grabbed() {
    const std::optional<HoldsOptions> opt = holdsOptions();
    // The index may be out of range for the current template, so it is checked against the list
    // before hold() uses it to index.
    if (!opt || o_.photoOnly || !o_.grabbed || *o_.grabbed < 0 || *o_.grabbed >= t_.holds.size()) return;
    hold(*o_.grabbed, *opt);
  }

  // Repaints, on a layer drawn from `before` (with `grabbedBefore` apart), the pixels of the holds
  // that differ, in full and in order; false when too much changed for that to pay.
  bool holdChanges(const WallTemplate& before, std::optional<int> grabbedBefore) {
    static constexpr qsizetype kMaxChanged = 24;
    // The options come from the current step alone; the old ones aren't known here. The caller
    // must therefore pass a layer that was painted for the same step and mapping.
    const std::optional<HoldsOptions> opt = holdsOptions();
    if (!opt) return false;
    if (o_.photoOnly) return true;  // no hold is drawn
    const QList<TemplateHold>& a = before.holds;
    const QList<TemplateHold>& b = t_.holds;
    // Index of the hold that the new layer leaves out, empty when the grabbed hold is drawn along
    // with the others.
    const std::optional<int> loose = o_.grabbedApart ? o_.grabbed : std::nullopt;
    const qsizetype n = std::min(a.size(), b.size());
    // Strips the equal holds from both ends of the lists, and what remains between them counts as
    // changed. Deleting index 3 of 10 holds gives head 3 and tail 6, so one old hold and no new
    // one differ, although every later index has shifted.
    qsizetype head = 0;
    while (head < n && ovSameHold(a[head], b[head])) ++head;
    // Bounding the tail by n - head keeps it from counting holds already in the head, which could
    // otherwise happen when neighbouring holds are equal.
    qsizetype tail = 0;
    while (tail < n - head && ovSameHold(a[a.size() - 1 - tail], b[b.size() - 1 - tail])) ++tail;
    // The whole span counts, including equal holds inside it. Editing the first and last of 20
    // holds gives 20 + 20 = 40, so the caller is told to repaint. Nothing has been painted yet at
    // this point, so false leaves the layer as it was.
    if ((a.size() - tail - head) + (b.size() - tail - head) > kMaxChanged) return false;
    QRegion dirty;
    const auto add = [&](const TemplateHold& h) { dirty += boundsOf(h).toAlignedRect(); };
    // Old places need clearing and new places need painting, so both go into the region. A hold
    // kept apart has no pixels in the layer and is skipped.
    for (qsizetype i = head; i < a.size() - tail; ++i)
      if (!(grabbedBefore && *grabbedBefore == i)) add(a[i]);
    for (qsizetype i = head; i < b.size() - tail; ++i)
      if (!(loose && *loose == i)) add(b[i]);
    // When another hold is apart than before, the one now grabbed must vanish from the layer and
    // the one dropped must appear in it, even if neither has changed. Each index is looked up in
    // both lists, as the hold may have moved in between.
    if (grabbedBefore != loose)
      for (const std::optional<int>& index : {grabbedBefore, loose}) {
        if (!index || *index < 0) continue;
        if (*index < a.size()) add(a[*index]);
        if (*index < b.size()) add(b[*index]);
      }
    if (dirty.isEmpty()) return true;
    p_.save();
    // The old pixels have to be cleared to transparent first: the holds are partly see-through, so
    // painting over them would add up their shadows and fills. The clip confines the clearing to
    // the dirty rectangles, though the fill covers their whole bounding box.
    p_.setClipRegion(dirty, Qt::IntersectClip);
    p_.setCompositionMode(QPainter::CompositionMode_Clear);
    p_.fillRect(dirty.boundingRect(), Qt::transparent);
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect box = dirty.boundingRect();
    // Clearing also cuts into unchanged holds that overlap the region, so every hold touching it
    // is drawn again. Going through the list in order keeps the same hold on top as in a full
    // paint. The test against the bounding box is a cheap filter before the one against the
    // region.
    for (qsizetype i = 0; i < b.size(); ++i) {
      if (loose && *loose == i) continue;
      const QRect bounds = boundsOf(b[i]).toAlignedRect();
      if (bounds.intersects(box) && dirty.intersects(bounds)) hold(i, *opt);
    }
    p_.restore();
    return true;
  }

  void paintStroke() {
    // The list holds x and y in turn, so fewer than 4 numbers is less than two points and there is
    // no line to draw.
    if (!o_.stroke || o_.stroke->size() < 4) return;
    const Polygon& s = *o_.stroke;
    QPainterPath path;
    path.moveTo(at(s[0], s[1]));
    for (qsizetype i = 2; i + 1 < s.size(); i += 2) path.lineTo(at(s[i], s[i + 1]));
    p_.setBrush(Qt::NoBrush);
    p_.setPen(ovRoundPen(QColor(0, 0, 0, qRound(0.4 * 255)), 5));
    p_.drawPath(path);
    p_.setPen(ovRoundPen(QColor::fromRgba(kOvPlacing), 2.6));
    p_.drawPath(path);
    // Index of the last complete point's x: 6 numbers give 4, and a stray seventh still gives 4.
    // The thin straight line back from there to the start shows how the stroke would close.
    const qsizetype last = (s.size() / 2 - 1) * 2;
    p_.setPen(QPen(QColor::fromRgba(kOvPlacing), 1.2));
    p_.drawLine(at(s[0], s[1]), at(s[last], s[last + 1]));
  }

 private:
  // byZone overrides the colour chosen from the other options, faint lowers the opacities, placing
  // gives all holds one colour, and picking keeps the holds of that grip at full strength while
  // the rest turn pale white.
  struct HoldsOptions {
    bool byZone = false;
    bool faint = false;
    bool placing = false;
    std::optional<HoldGrip> picking;
  };

  QPointF at(double x, double y) const { return o_.mapping.toScreen(x, y); }
  QPointF at(QPointF n) const { return at(n.x(), n.y()); }

  void line(QPointF a, QPointF b, const QColor& colour, double width) {
    p_.setBrush(Qt::NoBrush);
    p_.setPen(ovRoundPen(QColor(0, 0, 0, qRound(0.45 * 255)), width + 2.5));
    p_.drawLine(a, b);
    p_.setPen(ovRoundPen(colour, width));
    p_.drawLine(a, b);
  }

  // a and b are the heights of one edge at the photo's left and right sides, c and d those of the
  // other. The corners are visited as a, b, d, c so that the outline goes round the band without
  // crossing itself.
  QPainterPath band(double a, double b, double c, double d) const {
    QPainterPath path;
    path.moveTo(at(0, a));
    path.lineTo(at(1, b));
    path.lineTo(at(1, d));
    path.lineTo(at(0, c));
    path.closeSubpath();
    return path;
  }

  QPainterPath poly(const QList<QPointF>& points) const {
    QPainterPath path;
    for (qsizetype i = 0; i < points.size(); ++i) {
      if (i == 0)
        path.moveTo(at(points[i]));
      else
        path.lineTo(at(points[i]));
    }
    if (!points.isEmpty()) path.closeSubpath();
    return path;
  }

  QPainterPath areaPath(const Polygon& flat) const {
    QList<QPointF> points;
    for (qsizetype i = 0; i + 1 < flat.size(); i += 2) points.append(QPointF(flat[i], flat[i + 1]));
    return poly(points);
  }

  void fill(const QPainterPath& path, const QColor& colour) { p_.fillPath(path, colour); }

  void areaOutline(const QPainterPath& path, const QColor& colour, double width) {
    p_.setBrush(Qt::NoBrush);
    p_.setPen(ovRoundPen(QColor(0, 0, 0, qRound(0.35 * 255)), width + 2.2));
    p_.drawPath(path);
    p_.setPen(ovRoundPen(colour, width));
    p_.drawPath(path);
  }

  void hatch(const QPainterPath& path) {
    p_.save();
    p_.setClipPath(path, Qt::IntersectClip);
    p_.fillPath(path, QColor(0, 0, 0, qRound(0.28 * 255)));
    const QRectF box = path.boundingRect();
    const double h = box.height();
    QPen pen(QColor(255, 255, 255, qRound(0.35 * 255)), 1.5);
    p_.setPen(pen);
    // Each line climbs to the right by the box's height, so the first has to start that far left
    // of the box to reach its top left corner. With left 0 and height 100 it runs from x -100 at
    // the bottom to 0 at the top. The clip cuts off whatever lies outside the path.
    for (double c = box.left() - h; c < box.right(); c += kOvHatchGap)
      p_.drawLine(QPointF(c, box.bottom()), QPointF(c + h, box.top()));
    p_.restore();
  }

  // The height of a pill of one line.
  double pillHeight(bool small) const {
    QFont font = p_.font();
    const int dpi = p_.device() ? p_.device()->logicalDpiY() : 96;
    // Must use the same size, weight and padding as pill(), because zoneLabel() places a pill by
    // this height before it is drawn. At 96 dpi the small text is 10.5 * 72 / 96 = 7.875 points.
    font.setPointSizeF((small ? 10.5 : 12.0) * 72.0 / std::max(dpi, 1));
    font.setWeight(QFont::Bold);
    return QFontMetricsF(font).height() + 8;
  }

  void pill(const QString& text, QPointF anchor, const QColor& background, bool alignLeft = false, bool small = false) {
    QFont font = p_.font();
    // 10.5 px has no whole pixel size: the same height in points of the device being painted.
    const int dpi = p_.device() ? p_.device()->logicalDpiY() : 96;
    font.setPointSizeF((small ? 10.5 : 12.0) * 72.0 / std::max(dpi, 1));
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, small ? 0.2 : 0);
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, kOvPillMaxWidth);
    const double tw = fm.horizontalAdvance(shown);
    const double th = fm.height();
    const double w = tw + 16, h = th + 8;
    // The anchor is the middle of the pill's height. Across, it is the left edge with alignLeft
    // and the centre without it.
    const double left = alignLeft ? anchor.x() : anchor.x() - w / 2;
    const QRectF box(left, anchor.y() - h / 2, w, h);
    p_.setPen(Qt::NoPen);
    p_.setBrush(background);
    p_.drawRoundedRect(box, 8, 8);
    p_.setFont(font);
    p_.setPen(Qt::white);
    // The extra pixel of width keeps rounding in the text layout from cutting off the last letter.
    p_.drawText(QRectF(left + 8, anchor.y() - th / 2, tw + 1, th), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }

  // How the step draws its holds; none where it draws none.
  std::optional<HoldsOptions> holdsOptions() const {
    switch (o_.step) {
      case TemplateStep::sections:
      case TemplateStep::reach:
        return HoldsOptions{.faint = true};
      case TemplateStep::zones:
        return HoldsOptions{.byZone = true, .faint = true};
      case TemplateStep::holds:
        return HoldsOptions{.placing = true};
      case TemplateStep::easyHolds:
        return HoldsOptions{.picking = HoldGrip::easy};
      case TemplateStep::hardHolds:
        return HoldsOptions{.picking = HoldGrip::hard};
      default:
        return std::nullopt;
    }
  }

  // Every pixel a hold may touch in the layer (its shadow ring included), grabbed or not.
  QRectF boundsOf(const TemplateHold& h) const {
    static constexpr double kInk = 4;  // half the shadow ring and the antialiasing
    if (h.outline && h.outline->size() >= 6) {
      // The outline's curve stays within its corner points.
      const Polygon& o = *h.outline;
      double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
      for (qsizetype i = 0; i + 1 < o.size(); i += 2) {
        const QPointF q = at(o[i], o[i + 1]);
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
      }
      return QRectF(left, top, right - left, bottom - top).adjusted(-kInk, -kInk, kInk, kInk);
    }
    // Uses the grabbed radius even for a hold that isn't grabbed, so one rectangle covers both
    // states. A hold of size 1 gets 9 * 1.45 + 4 = 17.05 px on each side of its centre.
    const double r = TemplateOverlayPainter::holdRadius(h.size, true) + kInk;
    const QPointF c = at(h.x, h.y);
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
  }

  void holds(const HoldsOptions& opt) {
    if (o_.photoOnly) return;
    // With grabbedApart set the grabbed hold is missing from the layer, and the caller has to draw
    // it through paintGrabbed().
    const std::optional<int> loose = o_.grabbedApart ? o_.grabbed : std::nullopt;
    for (qsizetype i = 0; i < t_.holds.size(); ++i)
      if (!(loose && *loose == i)) hold(i, opt);
  }

  void hold(qsizetype i, const HoldsOptions& opt) {
    const TemplateHold& hold = t_.holds[i];
    const bool dimmed = opt.picking && hold.grip != *opt.picking;
    QColor colour = opt.placing ? QColor::fromRgba(kOvPlacing) : dimmed ? QColor(Qt::white) : ovGripColour(hold.grip);
    // The zone colour replaces the grip colour, and the feet zone wins where a hold lies in both
    // zones. Holds outside the two keep their grip colour.
    if (opt.byZone) {
      if (t_.inFeetZone(hold.x, hold.y))
        colour = QColor::fromRgba(kOvFeet);
      else if (t_.inTopZone(hold.x, hold.y))
        colour = QColor::fromRgba(kOvTop);
    }
    const double s = dimmed ? 0.25 : opt.faint ? 0.45 : 1.0;
    const double shadow = dimmed ? 0.1 : opt.faint ? 0.18 : 0.45;
    const bool isGrabbed = o_.grabbed && *o_.grabbed == i;
    const double r = TemplateOverlayPainter::holdRadius(hold.size, isGrabbed);
    const QPointF c = at(hold.x, hold.y);
    // A copied pixmap only matches the drawn shape when the painter does no more than shift it.
    // Under scaling or rotation the marker would be resampled, so the shape is then drawn
    // directly, as are holds with an outline.
    if (!hold.outline && p_.transform().type() <= QTransform::TxTranslate) {
      // Dots of one size and colour look alike: drawn once, then copied.
      const qreal ratio = p_.device() ? p_.device()->devicePixelRatioF() : 1.0;
      const QPointF shift(p_.transform().dx(), p_.transform().dy());
      // Finds where the centre falls on the device's pixel grid, including the painter's own
      // offset, then splits it into a whole pixel and a fraction rounded to quarters. A device x
      // of 10.3 becomes pixel 10 with phase 0.25.
      const QPointF device = (c + shift) * ratio;
      const QPointF base(std::floor(device.x()), std::floor(device.y()));
      const auto quarter = [](double f) { return std::round(f * 4) / 4; };
      QPointF phase(quarter(device.x() - base.x()), quarter(device.y() - base.y()));
      QPointF corner = base;
      // A fraction of 0.875 or more rounds up to 1, which belongs to the next pixel. A device x of
      // 10.9 thus becomes pixel 11 with phase 0, which also keeps the phases to four values per
      // axis.
      if (phase.x() >= 1) phase.rx() -= 1, corner.rx() += 1;
      if (phase.y() >= 1) phase.ry() -= 1, corner.ry() += 1;
      const OvMarker& marker = ovMarker(r, colour.rgb(), s, shadow, isGrabbed, ratio, phase);
      // Goes back from device pixels to the painter's units. The shift is subtracted because the
      // painter adds it again when drawing.
      p_.drawPixmap((corner - QPointF(marker.half, marker.half)) / ratio - shift, marker.pixmap);
      return;
    }
    QPainterPath shape;
    if (hold.outline)
      shape = o_.outlinePath(*hold.outline);
    else
      shape.addEllipse(c, r, r);
    ovPaintHoldShape(p_, shape, colour, s, shadow);
    if (isGrabbed) ovPaintCross(p_, c, r);
  }

  void sections() {
    const QList<double>& b = t_.bounds;
    if (b.size() < 2) return;
    // Sections lie between neighbouring bounds, so n bounds make room for n - 1 of them. Taking
    // the smaller count keeps b[i + 1] in range when the two lists disagree.
    const qsizetype count = std::min<qsizetype>(t_.sections.size(), b.size() - 1);
    for (qsizetype i = 0; i < count; ++i)
      fill(band(b[i], b[i], b[i + 1], b[i + 1]),
           i % 2 == 0 ? QColor(255, 255, 255, qRound(0.07 * 255)) : QColor(0, 0, 0, qRound(0.14 * 255)));
    for (qsizetype i = 0; i < b.size(); ++i) {
      const bool edge = i == 0 || i == b.size() - 1;
      line(at(0, b[i]), at(1, b[i]), edge ? QColor(Qt::white) : QColor(255, 255, 255, qRound(0.9 * 255)), edge ? 3 : 2);
    }
    const QColor labelBg(0, 0, 0, qRound(kOvSectionLabelOpacity * 255));
    const QString dot = QStringLiteral("  \u00B7  ");
    for (qsizetype i = 0; i < count; ++i) {
      QPointF anchor = at(0.03, (b[i] + b[i + 1]) / 2);
      // Keeps the label at least 8 px from the left edge of the view when zooming or panning moves
      // the photo's left side out of sight.
      anchor.setX(std::max(anchor.x(), 8.0));
      const WallSection& s = t_.sections[i];
      pill(QString::number(i + 1) + dot + meters(s.length) + dot + angleText(*o_.catalogue, s.angleDeg), anchor,
           labelBg, true);
    }
    // The bounds run from the floor upwards, with y growing downwards. With bounds 0.9, 0.5 and
    // 0.1 the floor hatch covers 1 to 0.9, the ceiling hatch 0.1 to 0, and the section labels sit
    // at 0.7 and 0.3.
    hatch(band(1, 1, b.first(), b.first()));
    hatch(band(b.last(), b.last(), 0, 0));
    QPointF floor = at(0.03, b.first()), ceiling = at(0.03, b.last());
    floor.setX(std::max(floor.x(), 8.0));
    ceiling.setX(std::max(ceiling.x(), 8.0));
    pill(QStringLiteral("PODLAHA"), floor + QPointF(0, 16), labelBg, true, true);
    pill(QStringLiteral("STROP"), ceiling - QPointF(0, 16), labelBg, true, true);
  }

  void reach() {
    const QPointF c = at(t_.reach.x, t_.reach.y);
    // The reach is stored as a fraction of the photo's width and the same radius is used both
    // ways, so it stays a circle on photos of any shape. A reach of 0.2 on a width of 1000 at
    // scale 1.5 gives 300 px.
    const double r = t_.reach.r * o_.mapping.photoRect.width() * o_.mapping.scale();
    p_.setPen(Qt::NoPen);
    p_.setBrush(core::withOpacity(QColor::fromRgba(kOvReach), 0.16));
    p_.drawEllipse(c, r, r);
    p_.setBrush(Qt::NoBrush);
    p_.setPen(QPen(QColor(0, 0, 0, qRound(0.35 * 255)), 4.5));
    p_.drawEllipse(c, r, r);
    p_.setPen(QPen(QColor::fromRgba(kOvReach), 2.5));
    p_.drawEllipse(c, r, r);
    figure(c, r);
  }

  void figure(QPointF c, double r) {
    const QPointF head = c + QPointF(0, -0.34 * r);
    const QPointF neck = c + QPointF(0, -0.2 * r);
    const double ys = c.y() - 0.1 * r;
    const QPointF hips = c + QPointF(0, 0.32 * r);
    const QPointF foot1 = c + QPointF(-0.32 * r, 0.9 * r), foot2 = c + QPointF(0.32 * r, 0.9 * r);
    // Half the length of the chord 0.1 r above the centre, about 0.995 r, so that both hands land
    // exactly on the reach circle.
    const double a = std::sqrt(std::max(0.0, r * r - (0.1 * r) * (0.1 * r)));
    const QPointF hand1(c.x() - a, ys), hand2(c.x() + a, ys);
    const QPen passes[] = {ovRoundPen(QColor(0, 0, 0, qRound(0.45 * 255)), std::max(0.05 * r, 4.5)),
                           ovRoundPen(Qt::white, std::max(0.03 * r, 2.5))};
    // The whole figure is drawn dark and then white. Finishing one limb at a time would let the
    // dark edge of a later limb cut across the white of an earlier one. The minimum widths keep
    // the figure visible when the circle is small.
    for (const QPen& pen : passes) {
      p_.setPen(pen);
      p_.setBrush(Qt::NoBrush);
      p_.drawLine(neck, hips);
      p_.drawLine(hand1, hand2);
      p_.drawLine(hips, foot1);
      p_.drawLine(hips, foot2);
      p_.drawEllipse(head, 0.1 * r, 0.1 * r);
    }
    const double hr = std::max(0.035 * r, 4.0);
    p_.setPen(Qt::NoPen);
    p_.setBrush(QColor::fromRgba(kOvReach));
    p_.drawEllipse(hand1, hr, hr);
    p_.drawEllipse(hand2, hr, hr);
  }

  void zones() {
    const bool editingStart = o_.zone == ZoneEdit::start;
    const double startFill = editingStart ? 0.34 : 0.16;
    const double startWidth = editingStart ? 3 : 1.5;
    // A drawn area replaces the zone's lines, and the same goes for the feet and top zones below.
    if (t_.startArea) {
      const QPainterPath area = areaPath(*t_.startArea);
      fill(area, core::withOpacity(QColor::fromRgba(kOvEasy), startFill));
      areaOutline(area, QColor::fromRgba(kOvEasy), startWidth);
    } else {
      // The fallback heights 0.9 and 0.66 are repeated in zoneLabel(). Change them together, or
      // the label moves away from the zone that is shown.
      const ZoneLine lo = t_.startLo.value_or(ovDefaultLine(0.9));
      const ZoneLine hi = t_.startHi.value_or(ovDefaultLine(0.66));
      const auto [lo0, lo1] = ovEndsOf(lo);
      const auto [hi0, hi1] = ovEndsOf(hi);
      // The upper line is taken backwards, from hi1 to hi0, so that the four corners go round the
      // zone instead of crossing in the middle.
      fill(poly({lo0, lo1, hi1, hi0}), core::withOpacity(QColor::fromRgba(kOvEasy), startFill));
      line(at(lo0), at(lo1), QColor::fromRgba(kOvEasy), startWidth);
      line(at(hi0), at(hi1), QColor::fromRgba(kOvEasy), startWidth);
    }
    if (t_.feetArea) {
      const QPainterPath area = areaPath(*t_.feetArea);
      fill(area, core::withOpacity(QColor::fromRgba(kOvFeet), 0.38));
      areaOutline(area, QColor::fromRgba(kOvFeetLine), 3);
    } else {
      fill(poly({QPointF(0, 1), QPointF(1, 1), QPointF(1, t_.feet.right), QPointF(0, t_.feet.left)}),
           core::withOpacity(QColor::fromRgba(kOvFeet), 0.38));
      const auto [f0, f1] = ovEndsOf(t_.feet);
      line(at(f0), at(f1), QColor::fromRgba(kOvFeetLine), 3);
    }
    if (t_.topArea) {
      const QPainterPath area = areaPath(*t_.topArea);
      fill(area, core::withOpacity(QColor::fromRgba(kOvTop), 0.26));
      areaOutline(area, QColor::fromRgba(kOvTop), 3);
    } else {
      const std::array<QPointF, 4> region = t_.top.zonePolygon();
      fill(poly(QList<QPointF>(region.begin(), region.end())), core::withOpacity(QColor::fromRgba(kOvTop), 0.26));
      const auto [t0, t1] = ovEndsOf(t_.top);
      line(at(t0), at(t1), QColor::fromRgba(kOvTop), 3);
    }
  }

  // d is a distance in screen pixels, positive downwards, so the gap to the line is the same at
  // any zoom. Beside a vertical line the pill is moved sideways by 60 more, as it is wider than
  // tall: a d of -40 becomes 100 px towards the zone's side.
  QPointF labelAt(const ZoneLine& l, double d) const {
    const double mid = (l.left + l.right) / 2;
    if (!l.vertical) return at(0.5, mid) + QPointF(0, d);
    const double side = 60 + std::abs(d);
    return at(mid, 0.5) + QPointF(l.toRight ? side : -side, 0);
  }

  void zoneLabel() {
    const l10n::AppLocalizations& l = *o_.catalogue;
    // Points at the template's own optional to avoid copying the polygon. It is never null, but
    // the optional may be empty, in which case the label follows the zone's lines.
    const std::optional<Polygon>* area = o_.zone == ZoneEdit::start  ? &t_.startArea
                                         : o_.zone == ZoneEdit::feet ? &t_.feetArea
                                                                     : &t_.topArea;
    const QRgb bg = o_.zone == ZoneEdit::start ? kOvStartLabel : o_.zone == ZoneEdit::feet ? kOvFeetLabel : kOvTopLabel;
    const QColor background = core::withOpacity(QColor::fromRgba(bg), kOvLabelOpacity);
    if (area->has_value() && (*area)->size() >= 2) {
      const Polygon& pts = **area;
      double sx = 0, top = 1e300, bottom = -1e300;
      int n = 0;
      for (qsizetype i = 0; i + 1 < pts.size(); i += 2, ++n) {
        // The x values are averaged in photo coordinates and mapped afterwards, while top and
        // bottom are collected in screen pixels because the handle distances are in pixels.
        sx += pts[i];
        const double y = at(pts[i], pts[i + 1]).y();
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      const QString text = o_.zone == ZoneEdit::start  ? l.tedLabelStart()
                           : o_.zone == ZoneEdit::feet ? l.tedLabelFeet()
                                                       : l.tedLabelTop();
      // Clear of the area's handles: the move handle in its middle and the size handle beside it
      // or up to 48 px above or below it, each taking 28 px around its centre. Above the area,
      // below it when there is no room above.
      static constexpr double kHandlesReach = 48 + 28 + 6;
      const double middle = (top + bottom) / 2, h = pillHeight(true);
      const double x = at(sx / n, 0).x();
      // With an area from 200 to 300, the middle is 250 and the pill's lower edge goes to min(194,
      // 168) = 168. For an area from 40 to 140 it would be 8, too little room for a pill 22 px
      // high, so the upper edge goes below at max(146, 172) = 172.
      double y = std::min(top - 6, middle - kHandlesReach) - h / 2;
      if (y - h / 2 < 0) y = std::max(bottom + 6, middle + kHandlesReach) + h / 2;
      pill(text, QPointF(x, y), background, false, true);
      return;
    }
    switch (o_.zone) {
      case ZoneEdit::start: {
        const ZoneLine lo = t_.startLo.value_or(ovDefaultLine(0.9));
        const ZoneLine hi = t_.startHi.value_or(ovDefaultLine(0.66));
        // Takes the point 30 % along each of the two lines and the middle between them, matching
        // the 0.3 used for the other coordinate, so the label stays between slanted lines. With
        // the default lines k is (0.9 + 0.66) / 2 = 0.78.
        const double k = ((lo.left + (lo.right - lo.left) * 0.3) + (hi.left + (hi.right - hi.left) * 0.3)) / 2;
        pill(l.tedLabelStart(), lo.vertical ? at(k, 0.3) : at(0.3, k), background, false, true);
        break;
      }
      case ZoneEdit::feet:
        pill(l.tedLabelFeet(), labelAt(t_.feet, 40), background, false, true);
        break;
      case ZoneEdit::top:
        pill(t_.top.vertical ? l.tedLabelTopSide() : l.tedLabelTop(), labelAt(t_.top, -40), background, false, true);
        break;
    }
  }

  const TemplateOverlayPainter& o_;
  const WallTemplate& t_;
  QPainter& p_;
};

}  // namespace

double TemplateOverlayPainter::holdRadius(int sizeClass, bool grabbed) {
  static constexpr double kFactor[] = {0.7, 1.0, 1.6};
  // The sizes give 6.3, 9 and 14.4 px, and 9.135, 13.05 and 20.88 px when grabbed. Clamping keeps
  // an unexpected size class inside the table.
  const double r = 9 * kFactor[std::clamp(sizeClass, 0, 2)];
  return grabbed ? r * 1.45 : r;
}

QPainterPath TemplateOverlayPainter::outlinePath(const Polygon& outline) const {
  QList<QPointF> p;
  for (qsizetype i = 0; i + 1 < outline.size(); i += 2) p.append(mapping.toScreen(outline[i], outline[i + 1]));
  QPainterPath path;
  const qsizetype n = p.size();
  if (n < 3) return path;
  auto mid = [&](qsizetype i, qsizetype j) { return (p[i] + p[j]) / 2; };
  // Starts halfway along the edge from the last point to the first. Each point then serves as the
  // control point of a curve to the middle of the next edge, so neighbouring curves share a
  // tangent and the outline has no corners. The modulo brings the last curve back to the start.
  path.moveTo(mid(n - 1, 0));
  for (qsizetype i = 0; i < n; ++i) path.quadTo(p[i], mid(i, (i + 1) % n));
  path.closeSubpath();
  return path;
}

void TemplateOverlayPainter::paint(QPainter& painter, QSizeF size) const {
  if (!tpl || !catalogue || !tpl->hasPhoto()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Intersecting keeps any clip the caller has already set. The restore at the end undoes this
  // clip and also the pens, brushes and fonts that the frame's helpers leave behind.
  painter.setClipRect(QRectF(QPointF(), size), Qt::IntersectClip);
  TemplateOverlayFrame(*this, painter).run();
  painter.restore();
}

void TemplateOverlayPainter::paintLayer(QPainter& painter, QSizeF size) const {
  if (!tpl || !catalogue || !tpl->hasPhoto()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(QRectF(QPointF(), size), Qt::IntersectClip);
  TemplateOverlayFrame(*this, painter).layer();
  painter.restore();
}

void TemplateOverlayPainter::paintGrabbed(QPainter& painter, QSizeF size) const {
  if (!tpl || !catalogue || !tpl->hasPhoto()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(QRectF(QPointF(), size), Qt::IntersectClip);
  TemplateOverlayFrame(*this, painter).grabbed();
  painter.restore();
}

bool TemplateOverlayPainter::paintHoldChanges(QPainter& painter, QSizeF size, const WallTemplate& before,
                                              std::optional<int> grabbedBefore) const {
  if (!tpl || !catalogue || !tpl->hasPhoto() || !before.hasPhoto()) return false;
  // Only in these steps does the layer hold nothing but holds. In the others, clearing the pixels
  // around a hold would also wipe out sections, zones or the reach circle, which holdChanges()
  // doesn't draw again.
  if (step != TemplateStep::holds && step != TemplateStep::easyHolds && step != TemplateStep::hardHolds) return false;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(QRectF(QPointF(), size), Qt::IntersectClip);
  const bool done = TemplateOverlayFrame(*this, painter).holdChanges(before, grabbedBefore);
  painter.restore();
  return done;
}

void TemplateOverlayPainter::paintStroke(QPainter& painter, QSizeF size) const {
  if (!tpl || !catalogue || !tpl->hasPhoto()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(QRectF(QPointF(), size), Qt::IntersectClip);
  TemplateOverlayFrame(*this, painter).paintStroke();
  painter.restore();
}

QString meters(double x) {
  QString text = QString::number(x, 'f', 1);
  // QString::number() writes a point whatever the locale, so the comma has to be put in
  // afterwards: 3.5 becomes "3,5 m".
  if (core::AppStrings::locale().languageCode() != QStringLiteral("en"))
    text.replace(QLatin1Char('.'), QLatin1Char(','));
  return text + QStringLiteral(" m");
}

QString angleText(const l10n::AppLocalizations& l, double degrees) {
  // Rounding comes before the choice of wording, so -0.4 counts as vertical rather than as a slab
  // of 0 degrees. Negative angles are slabs and are passed on as positive numbers: -12.6 becomes a
  // slab of 13.
  const auto n = qint64(std::llround(degrees));
  if (n == 0) return l.tedAngleFlat();
  if (n < 0) return l.tedAngleSlab(-n);
  return l.tedAngleOverhang(n);
}

}  // namespace dorv::generator

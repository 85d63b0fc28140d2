// The template editor's zones card (the zone chooser, the line or area controls, the hold count
// with its help) and the handles that each step puts on the canvas.
#include <QAbstractButton>
#include <QLineF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_card.h"
#include "features/generator/presentation/generator_style.h"
#include "features/generator/presentation/screens/template_editor_screen.h"
#include "features/generator/presentation/screens/template_zone_edit.h"
#include "l10n/app_localizations.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon.h"

namespace dorv::generator {

using l10n::AppLocalizations;

namespace {

constexpr QRgb kZnBoundColour = kTemplateBound;
constexpr QRgb kZnReachColour = kTemplateReach;
constexpr QRgb kZnStartColour = kTemplateStart;
constexpr QRgb kZnFeetColour = kTemplateFeet;
constexpr QRgb kZnTopColour = kTemplateTop;
// Handle positions are fractions of the photo, so the section handles sit at 92 % of its width.
constexpr double kZnBoundX = 0.92;
// The handles of an area are held between 0.02 and 0.98, so they can still be grasped when the
// area reaches the photo's edge.
constexpr double kZnAreaEdge = 0.02;
// Closer than this on screen, the size handle moves 48 px away from the move handle.
constexpr double kZnHandlesApart = 44;
constexpr double kZnSizeHandleShift = 48;
// From this height downwards the size handle is moved up the screen instead of down, where there
// would be too little room.
constexpr double kZnLowArea = 0.85;

QColor znColourOf(ZoneEdit zone) {
  return QColor::fromRgba(zone == ZoneEdit::start  ? kZnStartColour
                          : zone == ZoneEdit::feet ? kZnFeetColour
                                                   : kZnTopColour);
}

// The hint style of the editor's panels: 13 px, line height 1.35, the secondary text colour.
QLabel* znHint(const QString& name, const QString& text, const core::AppColors& c) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPixelSize(13);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, c.textSecondary);
  l->setPalette(pal);
  return l;
}

platform::ui::SegmentedButtons* znSelector(const QString& name, const QList<platform::ui::SegmentedButtons::Segment>& s,
                                           int selected, const core::AppColors& c) {
  // The colours are those of the moment; a change between light and dark reaches the selector
  // because updateZonesTop builds the card anew. Callers connect selectionChanged after this
  // returns, so setting the first selection here doesn't reach their handlers.
  auto* selector = new platform::ui::SegmentedButtons;
  selector->setObjectName(name);
  selector->setColours(generatorControlColours(c));
  selector->setSegments(s);
  selector->setSelection({selected});
  // The segments share the width evenly: each gets the room of the widest label.
  const QFontMetrics fm(selector->font());
  int widest = 0;
  for (const platform::ui::SegmentedButtons::Segment& segment : s)
    widest = std::max(widest,
                      fm.horizontalAdvance(segment.label) + 40 + (segment.icon.isNull() ? 0 : segment.icon.size() + 6));
  selector->setFixedSize(widest * int(s.size()), selector->sizeHint().height());
  return selector;
}

// An outlined button of the zones card: an icon and a label in the accent, muted while disabled.
class ZoneButton final : public QAbstractButton {
 public:
  ZoneButton(const QString& name, const QString& text, const QString& icon, QWidget* parent = nullptr)
      : QAbstractButton(parent), icon_(icon) {
    setObjectName(name);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    // Maximum lets the button shrink below its hint but not grow past it, so it doesn't stretch
    // across the row; a shortened button cuts its label in paintEvent.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24 + 26, 38}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    const QColor fg = isEnabled() ? c.accent : c.textSecondary;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(isEnabled() ? c.accent : c.border, 1));
    p.setBrush(isDown() ? c.accent.lighter(190) : QColor(Qt::transparent));
    p.drawRoundedRect(r, 12, 12);
    platform::ui::Icon(icon_, 18, fg).paint(p, QRectF(10, (height() - 18) / 2.0, 18, 18));
    p.setPen(fg);
    p.setFont(font());
    // The text begins 6 px after the icon, which ends at 28, and leaves 10 px at the right. For an
    // 80 px label the hint is 130 px, which gives this box 86 px, enough to show it uncut.
    const QRectF textRect(34, 0, width() - 44, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
    if (hasFocus()) platform::ui::paintFocusRing(p, r, 12, fg);
  }

 private:
  QString icon_;
};

}  // namespace

// ---- The zones card ----

void TemplateEditorScreen::updateZonesTop() {
  // Brings the card in line with the model and can be called after any change: it shows or hides
  // the holder and builds a new card only if something the card displays has changed.
  if (!zonesTop_ || !model_ || !model_->loaded()) return;
  const WallTemplate& t = model_->current();
  const bool shown = model_->step() == TemplateStep::zones && t.hasPhoto();
  zonesTop_->setVisible(shown);
  if (!shown) {
    // Forgetting the key makes the next showing build the card again, whatever changed while it
    // was hidden.
    zonesKey_.clear();
    return;
  }
  const ZoneEdit zone = model_->zone();
  // The key gathers the values the card is built from. A new value used by zonesTop() or its rows
  // has to be added here, or the card would go on showing the old one. The bars keep neighbours
  // apart: 1 and 12 would otherwise read the same as 11 and 2.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                          .arg(int(zone))
                          .arg(editable_)
                          .arg(model_->isArea(zone))
                          .arg(model_->redrawArea())
                          .arg(TemplateZoneEdit::areaOf(t, zone).has_value())
                          .arg(TemplateZoneEdit::isVertical(t, zone))
                          .arg(t.top.toRight)
                          .arg(TemplateZoneEdit::holdsIn(t, zone))
                          .arg(core::AppColorsX::isDark(this));
  if (key == zonesKey_) return;
  zonesKey_ = key;
  auto* layout = static_cast<QVBoxLayout*>(zonesTop_->layout());
  // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
  // old card is hidden at once but deleted later: if a click on one of its buttons led here, that
  // button is still sending its signal and must outlive the call.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QWidget* card = zonesTop();
  layout->addWidget(card);
  // A child added to a parent that is already visible isn't visible straight away, so it is shown
  // explicitly.
  card->show();
}

// Stacks the zone chooser, one row of controls for the current zone, and a last line with the hold
// count and help. It uses the model without checking it, which relies on the checks at the top of
// updateZonesTop. Without editing rights the row of controls is left out, but the zones can still
// be chosen and read.
QWidget* TemplateEditorScreen::zonesTop() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  const ZoneEdit zone = model_->zone();
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(zoneChooser(), 0, Qt::AlignLeft);
  if (editable_) {
    // An area comes first, whatever the zone. A feet line has no orientation to choose, so feet
    // gets only the button that switches to an area; start and top get the orientation row, which
    // contains that button too.
    if (model_->isArea(zone))
      v->addWidget(areaRow());
    else if (zone == ZoneEdit::feet)
      v->addWidget(areaOption(), 0, Qt::AlignLeft);
    else
      v->addWidget(orientationRow());
  }
  auto* tail = new QHBoxLayout;
  tail->setSpacing(6);
  tail->addWidget(znHint(QStringLiteral("tedZoneTail"), l.tedZoneTail(TemplateZoneEdit::holdsIn(t, zone)), c), 1);
  const QString help = zone == ZoneEdit::start  ? l.tedZoneHelpStart()
                       : zone == ZoneEdit::feet ? l.tedZoneHelpFeet()
                       : t.top.vertical         ? l.tedZoneHelpTopSide()
                                                : l.tedZoneHelpTop();
  auto* dot = new core::InfoDot(help);
  dot->setObjectName(QStringLiteral("tedZoneHelp"));
  tail->addWidget(dot, 0, Qt::AlignTop);
  v->addLayout(tail);
  auto* card = new core::DorvCard(box);
  card->setObjectName(QStringLiteral("tedZonesCard"));
  card->setPadding(QMargins(14, 10, 14, 10));
  return card;
}

QWidget* TemplateEditorScreen::zoneChooser() {
  const AppLocalizations& l = core::l10nOf(this);
  // The selector's index is cast to and from ZoneEdit, so the segments must stay in the order of
  // the enum's values; swapping two labels would make a click select the wrong zone.
  auto* zones =
      znSelector(QStringLiteral("tedZoneSelector"), {{l.holdStart(), {}}, {l.optStartFeet(), {}}, {l.compTops(), {}}},
                 int(model_->zone()), core::AppColorsX::col(this));
  connect(zones, &platform::ui::SegmentedButtons::selectionChanged, this, [this](const QSet<int>& selection) {
    if (!selection.isEmpty()) chooseZone(ZoneEdit(*selection.begin()));
  });
  return zones;
}

void TemplateEditorScreen::chooseZone(ZoneEdit zone) {
  // Choosing the zone already shown stops here, so it doesn't disturb a stroke in progress.
  if (!model_ || zone == model_->zone()) return;
  // The stroke is reset before the zone changes, so that one begun for the old zone isn't carried
  // into the new one. The buttons in areaRow keep the same order.
  if (canvas_) canvas_->resetStroke();
  model_->setZone(zone);
}

QWidget* TemplateEditorScreen::orientationRow() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  const ZoneEdit zone = model_->zone();
  // The row displays the model's state and doesn't alter itself: a click only calls the model, and
  // updateZonesTop then replaces the row, because orientation and side are part of its key.
  const bool vertical = TemplateZoneEdit::isVertical(t, zone);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tedOrientationRow"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* h = new QHBoxLayout;
  h->setSpacing(8);
  auto* orientation = znSelector(QStringLiteral("tedOrientation"),
                                 {{l.tedHorizontal(), platform::ui::Icon(QStringLiteral("horizontal_rule"), 18)},
                                  {l.tedVertical(), platform::ui::Icon(QStringLiteral("more_vert"), 18)}},
                                 vertical ? 1 : 0, c);
  connect(orientation, &platform::ui::SegmentedButtons::selectionChanged, this, [this](const QSet<int>& selection) {
    // Index 1 is the vertical segment, as in the initial selection above. An empty selection is
    // ignored, so the line keeps its orientation.
    if (!selection.isEmpty() && model_) model_->setVertical(*selection.begin() == 1);
  });
  h->addWidget(orientation);
  h->addWidget(areaOption());
  h->addStretch(1);
  v->addLayout(h);
  // A side exists only for a vertical top line, so this second selector appears and disappears
  // with the orientation.
  if (zone == ZoneEdit::top && t.top.vertical) {
    auto* side = znSelector(QStringLiteral("tedTopSide"), {{l.tedTopLeft(), {}}, {l.tedTopRight(), {}}},
                            t.top.toRight ? 1 : 0, c);
    connect(side, &platform::ui::SegmentedButtons::selectionChanged, this, [this](const QSet<int>& selection) {
      if (!selection.isEmpty() && model_) model_->setTopSide(*selection.begin() == 1);
    });
    v->addWidget(side, 0, Qt::AlignLeft);
  }
  return box;
}

// Used both on its own for feet and inside orientationRow. The click names no zone; the model
// applies it to the one it holds as current.
QWidget* TemplateEditorScreen::areaOption() {
  auto* area =
      new ZoneButton(QStringLiteral("tedAreaOption"), core::l10nOf(this).tedAreaOption(), QStringLiteral("gesture"));
  connect(area, &QAbstractButton::clicked, this, [this] {
    if (model_) model_->chooseArea();
  });
  return area;
}

QWidget* TemplateEditorScreen::areaRow() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  // Read once so that button and help text agree: while an area is being drawn the redraw button
  // is disabled and the help explains drawing, afterwards it explains editing.
  const bool drawing = model_->areaDrawing();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tedAreaRow"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  auto* h = new QHBoxLayout;
  h->setSpacing(8);
  auto* line = new ZoneButton(QStringLiteral("tedLineOption"), l.tedLineOption(), QStringLiteral("horizontal_rule"));
  connect(line, &QAbstractButton::clicked, this, [this] {
    if (!model_) return;
    if (canvas_) canvas_->resetStroke();
    model_->chooseLine();
  });
  h->addWidget(line);
  auto* again = new ZoneButton(QStringLiteral("tedAreaRedraw"), l.tedAreaRedraw(), QStringLiteral("gesture"));
  again->setEnabled(!drawing);
  connect(again, &QAbstractButton::clicked, this, [this] {
    if (!model_) return;
    if (canvas_) canvas_->resetStroke();
    model_->drawAgain();
  });
  h->addWidget(again);
  h->addStretch(1);
  v->addLayout(h);
  v->addWidget(znHint(QStringLiteral("tedAreaHelp"), drawing ? l.tedAreaDrawHelp() : l.tedAreaEditHelp(), c));
  return box;
}

// ---- Handles ----

void TemplateEditorScreen::updateHandles() {
  // The list is replaced as a whole. Handles carry the positions and indices of the moment they
  // were built, so this has to run again after the model changes. The canvas must exist here,
  // since areaHandles asks it for its mapping.
  if (!canvas_ || !model_ || !model_->loaded()) return;
  canvas_->setHandles(stepHandles());
}

// Makes three handles along a line. The drag callback receives the handle's index and the one
// coordinate that matters across the line: dragging the middle handle of a horizontal line to
// (0.4, 0.7) calls drag(1, 0.7), while on a vertical line it would be drag(1, 0.4).
QList<TemplateHandleSpec> TemplateEditorScreen::lineHandles(const QString& name, const ZoneLine& line, QColor colour,
                                                            std::function<void(int, double)> drag) const {
  QList<TemplateHandleSpec> out;
  for (int i = 0; i < 3; ++i) {
    const bool middle = i == 1;
    const bool vertical = line.vertical;
    // The middle handle is larger and bears an arrow in the direction the line can move: sideways
    // for a vertical line, up and down for a horizontal one. The lambda copies what it needs,
    // because `line` and the loop's variables are gone by the time of a drag.
    out.append({name + QString::number(i), TemplateZoneEdit::pointAt(line, TemplateZoneEdit::kHandleAt[size_t(i)]),
                colour, middle ? (vertical ? QStringLiteral("swap_horiz") : QStringLiteral("swap_vert")) : QString(),
                middle ? 28.0 : 22.0, [drag, i, vertical](QPointF p) { drag(i, vertical ? p.x() : p.y()); }});
  }
  return out;
}

QList<TemplateHandleSpec> TemplateEditorScreen::areaHandles(QColor colour) const {
  const std::optional<Polygon>& area = TemplateZoneEdit::areaOf(model_->current(), model_->zone());
  // With no area there is nothing to hold on to, so the list is empty.
  if (!area) return {};
  const TemplateZoneEdit::AreaStats s = TemplateZoneEdit::areaStats(*area);
  const double lo = kZnAreaEdge, hi = 1 - kZnAreaEdge;
  const QPointF centre(std::clamp(s.cx, lo, hi), std::clamp(s.cy, lo, hi));
  // With s.cx at 0.5 and s.hw at 0.2 the size handle sits at 0.7; with s.cx at 0.9 the sum of 1.1
  // is held at 0.98.
  QPointF size(std::clamp(s.cx + s.hw, lo, hi), std::clamp(s.cy, lo, hi));
  const PhotoMapping mapping = canvas_->mapping();
  const QPointF centreOnScreen = mapping.toScreen(centre.x(), centre.y());
  const QPointF sizeOnScreen = mapping.toScreen(size.x(), size.y());
  // The distance is measured on screen, not in fractions of the photo, because whether two handles
  // overlap depends on how large the photo is shown.
  if (QLineF(centreOnScreen, sizeOnScreen).length() < kZnHandlesApart) {
    const double shift = s.cy >= kZnLowArea ? -kZnSizeHandleShift : kZnSizeHandleShift;
    // The shift is in screen pixels, so it is added there and converted back. At a height of 0.9
    // the handle moves 48 px up, at 0.5 it moves 48 px down. Only the height is taken over, and it
    // is clamped again because the shift may have passed the edge.
    const QPointF moved = mapping.toNormalized(sizeOnScreen + QPointF(0, shift));
    size.setY(std::clamp(moved.y(), lo, hi));
  }
  // The callbacks keep the points at which the handles are shown, after clamping, so the model
  // gets the handle's own position as reference along with the pointer's.
  const double hx = size.x();
  return {{QStringLiteral("tedAreaMove"), centre, colour, QStringLiteral("open_with"), 30,
           [this, centre](QPointF p) { model_->moveArea(p, centre); }},
          {QStringLiteral("tedAreaSize"), size, colour, QStringLiteral("open_in_full"), 26,
           [this, hx](QPointF p) { model_->scaleArea(p, hx); }}};
}

// Returns the handles for the current step; the empty list for a read-only template or one without
// a photo makes updateHandles remove those on the canvas.
QList<TemplateHandleSpec> TemplateEditorScreen::stepHandles() const {
  if (!editable_ || !model_->current().hasPhoto()) return {};
  const WallTemplate& t = model_->current();
  QList<TemplateHandleSpec> out;
  switch (model_->step()) {
    case TemplateStep::sections:
      // One handle per bound, with its index in both name and callback. Only the height of the
      // pointer is passed on, so a handle keeps its place at 92 % of the width. After bounds are
      // added or removed the indices are stale until the handles are rebuilt.
      for (int i = 0; i < t.bounds.size(); ++i)
        out.append({QStringLiteral("tedBoundHandle%1").arg(i), QPointF(kZnBoundX, t.bounds[i]),
                    QColor::fromRgba(kZnBoundColour), QStringLiteral("unfold_more"), 26,
                    [this, i](QPointF p) { model_->dragBound(i, p.y()); }});
      break;
    case TemplateStep::reach:
      out.append({QStringLiteral("tedReachCentre"), QPointF(t.reach.x, t.reach.y), QColor::fromRgba(kZnReachColour),
                  QStringLiteral("open_with"), 30, [this](QPointF p) { model_->moveReach(p); }});
      // Placed level with the centre handle at the sum of t.reach.x and t.reach.r: 0.5 and 0.3
      // give 0.8. The whole point is passed to the model, not just its x.
      out.append({QStringLiteral("tedReachRadius"), QPointF(t.reach.x + t.reach.r, t.reach.y),
                  QColor::fromRgba(kZnReachColour), QStringLiteral("swap_horiz"), 26,
                  [this](QPointF p) { model_->dragReachEdge(p); }});
      break;
    case TemplateStep::zones: {
      const ZoneEdit zone = model_->zone();
      const QColor colour = znColourOf(zone);
      if (model_->isArea(zone)) {
        // While the area is being drawn there are no handles, which leaves the canvas free for the
        // stroke.
        if (!model_->areaDrawing()) out = areaHandles(colour);
        break;
      }
      if (zone == ZoneEdit::start) {
        // The start zone has two lines and so gets six handles. The flag passed to dragStart tells
        // them apart: true for `hi`, false for `lo`.
        const auto [lo, hi] = TemplateZoneEdit::startLines(t);
        out = lineHandles(QStringLiteral("tedStartHiHandle"), hi, colour,
                          [this](int i, double c) { model_->dragStart(true, i, c); });
        out += lineHandles(QStringLiteral("tedStartLoHandle"), lo, colour,
                           [this](int i, double c) { model_->dragStart(false, i, c); });
      } else {
        // Feet and top have a single line each and share this branch; the captured flag tells
        // dragZone which one is moved.
        const bool feet = zone == ZoneEdit::feet;
        out =
            lineHandles(feet ? QStringLiteral("tedFeetHandle") : QStringLiteral("tedTopHandle"), feet ? t.feet : t.top,
                        colour, [this, feet](int i, double c) { model_->dragZone(feet, i, c); });
      }
      break;
    }
    // The remaining steps have nothing to drag, so `out` stays empty.
    default:
      break;
  }
  return out;
}

}  // namespace dorv::generator

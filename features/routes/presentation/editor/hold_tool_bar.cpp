/*
 * Lays out a row of hold tools (a detection button, lasso, three marker sizes and a loupe) and
 * shows which is chosen. The bar keeps no selection of its own: the owner passes a new Params,
 * apply() pushes it into the tiles, and taps go back through the callbacks in Params. A resize
 * also runs apply(), which ends in placeRow(), where positions are worked out by hand. A layout
 * request from a tile reaches placeRow() directly through Row.
 */
#include "features/routes/presentation/editor/hold_tool_bar.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "core/widgets/progress_indicator.h"
#include "features/routes/domain/hold_marks.h"
#include "features/routes/presentation/editor/hold_detection.h"
#include "features/routes/presentation/editor/hold_type_labels.h"
#include "features/routes/presentation/editor/route_names_provider.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"
#include "features/routes/presentation/editor/hold_tool_kit.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dorv::routes::editor {

using core::AppColors;
using core::AppColorsX;
using core::withOpacity;

// ---- HoldToolBar ----

// The tiles' parent, placed by hand: a tile asking for another size (the detection tile showing
// once the module answers) has the bar place the row again.
class HoldToolBar::Row final : public QWidget {
 public:
  Row(QWidget* parent, std::function<void()> onLayoutRequest)
      : QWidget(parent), onLayoutRequest_(std::move(onLayoutRequest)) {}

 protected:
  bool event(QEvent* event) override {
    // The row has no QLayout, so a tile's changed size hint moves nothing unless it is caught
    // here.
    if (event->type() == QEvent::LayoutRequest && onLayoutRequest_) onLayoutRequest_();
    return QWidget::event(event);
  }

 private:
  std::function<void()> onLayoutRequest_;
};

HoldToolBar::HoldToolBar(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("holdToolBar"));
  row_ = new Row(this, [this] { placeRow(); });
  detect_ = new HoldDetectToolButton(params_.controller, !params_.boxed, row_);
  // The painters capture the bar and read params_ when they paint, so a new selection needs a
  // repaint and no new glyph.
  auto makeGlyphTile = [this](holdkit::Glyph::Painter painter, const char* name) {
    auto* tile = new HoldToolTile(new holdkit::Glyph(std::move(painter)), {}, row_);
    tile->tapTarget()->setObjectName(QString::fromLatin1(name));
    return tile;
  };
  lasso_ = makeGlyphTile(
      [this](QPainter& p, const QRectF& r, double unit) {
        const AppColors c = AppColorsX::col(this);
        holdkit::paintIcon(p, r, QStringLiteral("gesture"), holdkit::kToolIcon * unit,
                           params_.tool.lasso ? c.accent : c.textSecondary);
      },
      "holdToolLasso");
  const char* sizeNames[3] = {"holdToolSizeSmall", "holdToolSizeMedium", "holdToolSizeLarge"};
  for (int i = 0; i < 3; ++i) {
    const HoldMarkerSize size = holdkit::sizesInOrder()[i];
    sizes_[i] = makeGlyphTile(
        [this, size](QPainter& p, const QRectF& r, double unit) {
          const bool chosen = params_.tool.sizeTileSelected(size);
          holdkit::paintDot(p, r, holdkit::sizeDot(size) * unit,
                            chosen ? holdkit::kBlue : AppColorsX::col(this).textSecondary);
        },
        sizeNames[i]);
  }
  loupe_ = makeGlyphTile(
      [this](QPainter& p, const QRectF& r, double unit) {
        const AppColors c = AppColorsX::col(this);
        const bool loupe = params_.tool.loupe();
        holdkit::paintIcon(p, r, QStringLiteral("zoom_in"), holdkit::kToolIcon * unit,
                           loupe ? c.accent : c.textSecondary);
      },
      "holdToolLoupe");
  // Tooltips are handed to the tiles as finished strings, so a language change has to run apply()
  // again to replace them.
  core::onLanguageChange(this, [this] { apply(); });
  apply();
}

void HoldToolBar::setParams(Params params) {
  params_ = std::move(params);
  apply();
}

// sizes_ is filled in the order of sizesInOrder(), so the index in that list is the tile's index.
// The size must be in the list, as indexOf gives -1 otherwise.
HoldToolTile* HoldToolBar::sizeTile(HoldMarkerSize size) const { return sizes_[holdkit::sizesInOrder().indexOf(size)]; }

void HoldToolBar::apply() {
  detect_->setController(params_.controller);
  detect_->setFilled(!params_.boxed);
  const auto& l = core::l10nOf(this);
  const bool filled = !params_.boxed;
  const bool loupe = params_.tool.loupe();
  const int side = std::max(1, int(std::lround(HoldToolTile::kSide * fitScale())));

  const auto tileParams = [filled, side](bool selected, std::optional<QString> tooltip, std::function<void()> onTap) {
    HoldToolTile::Params p;
    p.selected = selected;
    p.filled = filled;
    p.side = side;
    p.tooltip = std::move(tooltip);
    p.onTap = std::move(onTap);
    return p;
  };
  // The callback is looked up at the tap and copied before the call: it may lead to setParams(),
  // which replaces params_ and would destroy the function while it runs.
  lasso_->setParams(tileParams(params_.tool.lasso, l.holdToolLasso(), [this] {
    if (auto f = params_.onLasso) f();
  }));
  for (int i = 0; i < 3; ++i) {
    const HoldMarkerSize size = holdkit::sizesInOrder()[i];
    sizes_[i]->setParams(tileParams(params_.tool.sizeTileSelected(size), std::nullopt, [this, size] {
      if (auto f = params_.onSize) f(size);
    }));
  }
  loupe_->setParams(tileParams(loupe, l.holdToolLoupe(), [this] {
    if (auto f = params_.onLoupe) f();
  }));
  // The glyph colours come from the bar's params_, which the tiles don't know, so each tile and
  // its content is repainted explicitly.
  for (HoldToolTile* t : {lasso_, sizes_[0], sizes_[1], sizes_[2], loupe_}) {
    t->update();
    t->content()->update();
  }
  updateGeometry();
  // Placed directly as well, because updateGeometry() brings no resize event when the bar's size
  // stays the same.
  placeRow();
  update();
}

// Only a packed bar shrinks, and it never grows past its natural size: with a hint of 300 and a
// width of 240 the scale is 0.8, at 360 it stays 1. Before the first layout, with no width, it is
// 1.
double HoldToolBar::fitScale() const {
  if (params_.spread || width() <= 0) return 1;
  const double natural = sizeHint().width();
  return std::min(1.0, width() / natural);
}

QSize HoldToolBar::sizeHint() const {
  int w = 0;
  w += detect_->isVisibleTo(row_) ? detect_->sizeHint().width() : 0;
  w += 5 * (HoldToolTile::kSide + 2 * HoldToolTile::kMargin);
  return {w + 2 * kInset, HoldToolTile::kSide + 2 * kInset};
}

// A packed bar accepts a third of its natural size because fitScale() shrinks its tiles to match;
// a spread bar keeps scale 1 and so asks for its full size.
QSize HoldToolBar::minimumSizeHint() const {
  if (params_.spread) return sizeHint();
  return {sizeHint().width() / 3, sizeHint().height() / 3};
}

void HoldToolBar::placeRow() {
  const double scale = fitScale();
  // Sides, margins and insets shrink together and round down, so a packed bar never cuts a tile.
  const int side = std::max(1, int(std::floor(HoldToolTile::kSide * scale)));
  const int margin = scale < 1 ? int(std::floor(HoldToolTile::kMargin * scale)) : HoldToolTile::kMargin;
  QList<QWidget*> tiles;
  // Without a width hint the detection button takes no slot, so the lasso moves to the front and
  // the gaps are shared among the remaining tiles.
  if (detect_->sizeHint().width() > 0) tiles.append(detect_);
  tiles.append(lasso_);
  for (HoldToolTile* t : sizes_) tiles.append(t);
  tiles.append(loupe_);
  const int inset = int(std::floor(kInset * scale));
  // The row covers the whole bar, so positions in the row and in the bar are the same.
  row_->setGeometry(rect());
  const int natural = int(tiles.size()) * (side + 2 * margin);
  const int available = width() - 2 * inset;
  double x = inset;
  double gap = 0;
  // The spare width is split between neighbours, none at the ends: six slots of 40 in 403 leave
  // 163, a gap of 32.6.
  if (params_.spread && tiles.size() > 1) gap = std::max(0.0, double(available - natural) / (tiles.size() - 1));
  for (QWidget* t : tiles) {
    const int w = side + 2 * margin;
    if (t == detect_) {
      if (HoldToolTile* tile = detect_->tile()) {
        // apply() gives the detection button no side, so its tile gets it here. The other params
        // are copied back unchanged, and an equal side skips the call, as layout requests also
        // lead here.
        HoldToolTile::Params p = tile->params();
        if (p.side != side) {
          p.side = side;
          tile->setParams(p);
        }
      }
      detect_->setFixedSize(w, side);
    }
    // x stays fractional and only the placed position is rounded, so errors don't add up: with
    // slots of 40, a gap of 32.6 and no inset, tiles start at 0, 73 and 145.
    t->setGeometry(int(std::lround(x)), inset, w, side);
    x += w + gap;
  }
  if (detect_->sizeHint().width() == 0) detect_->setGeometry(0, 0, 0, 0);
}

// The tiles' side depends on the width through fitScale(), so moving them is not enough and their
// params are set again.
void HoldToolBar::resizeEvent(QResizeEvent*) { apply(); }

void HoldToolBar::paintEvent(QPaintEvent*) {
  // Without the box the bar paints no card, and apply() marks the tiles as filled instead.
  if (!params_.boxed) return;
  QPainter p(this);
  const AppColors c = AppColorsX::col(this);
  holdkit::paintFace(p, rect(), holdkit::kCardRadius, {c.card, c.border, 1});
}

}  // namespace dorv::routes::editor

/*
 * Three rows of chips for choosing a hold's type, its size and the photo being edited. A chip
 * holds its own value and a pointer to its chooser, and compares the two whenever it paints, so
 * the selection lives in the chooser's params alone. A tap just calls the chooser's callback; the
 * highlight moves when the owner answers with setParams, which repaints the chips. Chip sizes do
 * not depend on the selection, so choosing another value never shifts the row.
 */
#include "features/routes/presentation/editor/hold_choosers.h"

#include "core/theme/app_colors.h"
#include "features/routes/domain/hold_marks.h"
#include "features/routes/presentation/editor/hold_type_labels.h"
#include "features/routes/domain/hold_colours.h"
#include "features/routes/presentation/editor/hold_tool_kit.h"
#include "core/localization/language_change.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/scroll_view.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorv::routes::editor {

using core::AppColors;
using core::AppColorsX;
using core::withOpacity;

// The order here is the order of the chips on screen. A type missing from this list gets no chip,
// and chip() then returns null for it.
const QList<HoldType>& holdTypesInOrder() {
  static const QList<HoldType> types{HoldType::start, HoldType::movement, HoldType::top,
                                     HoldType::feet,  HoldType::zone,     HoldType::forbidden};
  return types;
}

QString holdSizeLetter(HoldMarkerSize size) {
  switch (size) {
    case HoldMarkerSize::small:
      return QStringLiteral("S");
    case HoldMarkerSize::large:
      return QStringLiteral("L");
    // Medium leaves the switch and shares the final return, which also gives the function a result
    // for a value outside the enum.
    case HoldMarkerSize::medium:
      break;
  }
  return QStringLiteral("M");
}

// ---- HoldTypeSelector ----

class HoldTypeSelector::Chip final : public holdkit::TweenChip {
 public:
  // The base class is constructed before owner_ and type_ are set, so the tap callback, which
  // reads both, must not run during construction.
  Chip(HoldTypeSelector* owner, HoldType type)
      : holdkit::TweenChip(holdkit::kTypeChipRadius, QStringLiteral("holdTypeChip_") + holdTypeName(type),
                           [this] {
                             // Called through a copy, because the handler may call setParams and
                             // replace the stored function while it runs.
                             if (auto f = owner_->params().onChanged) f(type_);
                           }),
        owner_(owner),
        type_(type) {}
  // Measured in bold although an unselected label is painted in medium weight, so the chip keeps
  // its width when it is selected. The label is localised, so the result changes with the
  // language.
  QSize chipSize() const {
    const QString label = HoldTypeX::localizedLabel(type_, owner_);
    const QFontMetricsF m(holdkit::pixelFont(holdkit::kLabelPixels, QFont::Bold));
    const double w =
        2 * holdkit::kTypeChipPadX + holdkit::kTypeDot + holdkit::kTypeDotGap + m.horizontalAdvance(label) + 2;
    const double h = 2 * holdkit::kTypeChipPadY + std::max<double>(holdkit::kTypeDot, m.height()) + 4;
    return {int(std::ceil(w)), int(std::ceil(h))};
  }
  void relayout() { setChipSize(chipSize()); }
  HoldType type() const { return type_; }

 protected:
  void paintChip(QPainter& p, const QRectF& rect, holdkit::Tween& tween) override {
    const HoldTypeSelector::Params& params = owner_->params();
    const bool selected = params.type == type_;
    const AppColors c = AppColorsX::col(this);
    const QColor colour = holdTypeColour(type_);
    holdkit::Tween::Look look;
    if (selected) {
      // With filled set, both states are based on the card colour; otherwise the background behind
      // the chip shows through.
      look.fill = params.filled ? holdkit::over(withOpacity(colour, 0.15), c.card) : withOpacity(colour, 0.15);
      look.outline = colour;
      look.width = 2;
    } else {
      look.fill = params.filled ? c.card : QColor(Qt::transparent);
      look.outline = c.border;
      look.width = 1;
    }
    // The wanted look is set at each paint from the current params, so a repaint is all a chip
    // needs to follow a new selection. The face is painted from tween.current(), not from the look
    // itself.
    tween.retarget(look);
    holdkit::paintFace(p, rect, holdkit::kTypeChipRadius, tween.current());
    const QRectF dot(holdkit::kTypeChipPadX, (rect.height() - holdkit::kTypeDot) / 2.0, holdkit::kTypeDot,
                     holdkit::kTypeDot);
    p.setBrush(withOpacity(colour, 0.55));
    p.setPen(QPen(colour, 1.5));
    // The inset is half of the 1.5 px pen, which keeps the ring within the dot's measured size.
    p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
    p.setFont(holdkit::pixelFont(holdkit::kLabelPixels, selected ? QFont::Bold : QFont::Medium));
    p.setPen(selected ? colour : c.textSecondary);
    const QRectF text(dot.right() + holdkit::kTypeDotGap, 0,
                      rect.width() - dot.right() - holdkit::kTypeDotGap - holdkit::kTypeChipPadX + 2, rect.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, HoldTypeX::localizedLabel(type_, owner_));
  }

 private:
  HoldTypeSelector* owner_;
  HoldType type_;
};

HoldTypeSelector::HoldTypeSelector(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("holdTypeSelector"));
  // The chips must exist before build, which places them in whichever layout the params ask for.
  for (HoldType type : holdTypesInOrder()) chips_.append(new Chip(this, type));
  build();
  // Label widths differ between languages: the chips are measured again first, then the layout
  // drops its cached sizes, and last the parent is told that the hint may have changed.
  core::onLanguageChange(this, [this] {
    for (Chip* chip : chips_) chip->relayout();
    if (body_ && body_->layout()) body_->layout()->invalidate();
    updateGeometry();
  });
}

// Chooses one of three layouts: lines that wrap, a plain row at its natural width when filled is
// set, or a strip that scrolls sideways. Wrapping wins if both flags are set. strip_ is assigned
// in the last case alone, and the size hints use it to tell the cases apart.
void HoldTypeSelector::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  body_ = new QWidget;
  if (params_.wrapping) {
    auto* flow = new platform::ui::FlowLayout(body_, 0, holdkit::kChipGap);
    flow->setContentsMargins(0, 0, 0, 0);
    for (Chip* chip : chips_) {
      // The gap after a chip is the right margin of its slot, so the last chip in a line carries
      // one too; minimumSizeHint adds the same gap.
      auto* slot = new QWidget;
      auto* box = new QHBoxLayout(slot);
      box->setContentsMargins(0, 0, holdkit::kChipGap, 0);
      box->addWidget(chip);
      flow->addWidget(slot);
    }
    outer->addWidget(body_);
  } else {
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(holdkit::kChipGap);
    for (Chip* chip : chips_) row->addWidget(chip, 0, Qt::AlignVCenter);
    if (params_.filled) {
      row->addStretch(0);
      outer->addWidget(body_, 0, Qt::AlignLeft);
    } else {
      // The stretch takes up spare width, so a strip wider than its chips keeps them at the left.
      row->addStretch(1);
      strip_ = new platform::ui::ScrollView(Qt::Horizontal);
      strip_->setObjectName(QStringLiteral("holdTypeStrip"));
      strip_->setWidget(body_);
      strip_->setFixedHeight(kStripHeight);
      outer->addWidget(strip_);
    }
  }
  // The constructor of a type chip sets no size, so the chips get their first one here.
  for (Chip* chip : chips_) chip->relayout();
}

void HoldTypeSelector::setParams(Params params) {
  // The layout is chosen once: the owners never switch a chooser between layouts.
  params.wrapping = params_.wrapping;
  params.filled = params_.filled;
  params_ = std::move(params);
  // A repaint is enough, as neither the chip sizes nor the layout depend on what may change here.
  for (Chip* chip : chips_) chip->child()->update();
}

QWidget* HoldTypeSelector::chip(HoldType type) const {
  for (Chip* c : chips_)
    if (c->type() == type) return c;
  return nullptr;
}

bool HoldTypeSelector::hasHeightForWidth() const { return params_.wrapping; }

// In the wrapping layout a narrower width needs more lines and so more height, which the flow
// layout works out. The other layouts have one height for any width.
int HoldTypeSelector::heightForWidth(int width) const {
  if (params_.wrapping && body_ && body_->layout()) return body_->layout()->heightForWidth(width);
  return sizeHint().height();
}

QSize HoldTypeSelector::sizeHint() const {
  if (strip_) return {strip_->sizeHint().width(), kStripHeight};
  if (body_ && body_->layout()) return body_->layout()->sizeHint();
  return {0, 0};
}

// A strip can shrink to no width because it scrolls. The wrapping layout asks for room for its
// first chip and the gap after it, and the plain row for its full size.
QSize HoldTypeSelector::minimumSizeHint() const {
  if (strip_) return {0, kStripHeight};
  if (params_.wrapping && !chips_.isEmpty())
    return {chips_.front()->width() + holdkit::kChipGap, chips_.front()->height()};
  return sizeHint();
}

// ---- HoldSizeSelector ----

class HoldSizeSelector::Chip final : public holdkit::TweenChip {
 public:
  // The size can be fixed once, because the letter is not localised. The dot is scaled by the
  // hold's size factor, so a factor of 1.5 would give a 12 px dot and a chip that much wider. As
  // with the types, bold is measured to cover both weights.
  Chip(HoldSizeSelector* owner, HoldMarkerSize size)
      : holdkit::TweenChip(holdkit::kSizeChipRadius, QStringLiteral("holdSizeChip_") + holdMarkerSizeName(size),
                           [this] {
                             if (auto f = owner_->params().onChanged) f(size_);
                           }),
        owner_(owner),
        size_(size) {
    const QFontMetricsF m(holdkit::pixelFont(holdkit::kLabelPixels, QFont::Bold));
    const double dot = 8 * holdSizeFactor(size_);
    setChipSize(QSize(int(std::ceil(2 * holdkit::kSizeChipPadX + dot + holdkit::kSizeDotGap +
                                    m.horizontalAdvance(holdSizeLetter(size_)) + 2)),
                      int(std::ceil(2 * holdkit::kSizeChipPadY + m.height() + 2))));
  }
  HoldMarkerSize size() const { return size_; }

 protected:
  void paintChip(QPainter& p, const QRectF& rect, holdkit::Tween& tween) override {
    const bool chosen = owner_->params().size == size_;
    const AppColors c = AppColorsX::col(this);
    tween.retarget(chosen ? holdkit::Tween::Look{withOpacity(holdkit::kBlue, 0.12), holdkit::kBlue, 2}
                          : holdkit::Tween::Look{QColor(Qt::transparent), c.border, 1});
    holdkit::paintFace(p, rect, holdkit::kSizeChipRadius, tween.current());
    // Must match the dot in the constructor, or the letter would no longer fit the measured width.
    const double d = 8 * holdSizeFactor(size_);
    const QRectF dot(holdkit::kSizeChipPadX, (rect.height() - d) / 2.0, d, d);
    p.setBrush(withOpacity(holdkit::kBlue, 0.45));
    p.setPen(QPen(holdkit::kBlue, 1.5));
    p.drawEllipse(dot);
    p.setFont(holdkit::pixelFont(holdkit::kLabelPixels, chosen ? QFont::Bold : QFont::Medium));
    p.setPen(chosen ? c.accent : c.textSecondary);
    p.drawText(QRectF(dot.right() + holdkit::kSizeDotGap, 0, rect.width(), rect.height()),
               Qt::AlignVCenter | Qt::AlignLeft, holdSizeLetter(size_));
  }

 private:
  HoldSizeSelector* owner_;
  HoldMarkerSize size_;
};

// This chooser has one layout, a scrolling strip as high as that of the types.
HoldSizeSelector::HoldSizeSelector(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("holdSizeSelector"));
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(holdkit::kChipGap);
  for (HoldMarkerSize size : holdkit::sizesInOrder()) {
    auto* chip = new Chip(this, size);
    chips_.append(chip);
    row->addWidget(chip, 0, Qt::AlignVCenter);
  }
  row->addStretch(1);
  auto* strip = new platform::ui::ScrollView(Qt::Horizontal);
  strip->setWidget(body);
  strip->setFixedHeight(HoldTypeSelector::kStripHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(strip);
}

void HoldSizeSelector::setParams(Params params) {
  params_ = std::move(params);
  for (Chip* chip : chips_) chip->child()->update();
}

QWidget* HoldSizeSelector::chip(HoldMarkerSize size) const {
  for (Chip* c : chips_)
    if (c->size() == size) return c;
  return nullptr;
}

// The width is a fixed preference, not the sum of the chips; in less room than the chips need, the
// strip scrolls.
QSize HoldSizeSelector::sizeHint() const { return {200, HoldTypeSelector::kStripHeight}; }

// ---- HoldPhotoRow ----

class HoldPhotoRow::Chip final : public holdkit::TweenChip {
 public:
  // The index counts from 0, in the callback and in the object name too, while the label counts
  // from 1: index 9 shows 10 and gets a wider chip. Both states are painted in bold, so this
  // measure fits either.
  Chip(HoldPhotoRow* owner, int index)
      : holdkit::TweenChip(holdkit::kPhotoChipRadius, QStringLiteral("holdPhotoChip_%1").arg(index),
                           [this] {
                             if (auto f = owner_->params().onSelect) f(index_);
                           }),
        owner_(owner),
        index_(index) {
    const QFontMetricsF m(holdkit::pixelFont(holdkit::kPhotoLabelPixels, QFont::Bold));
    setChipSize(QSize(int(std::ceil(2 * holdkit::kPhotoChipPadX + m.horizontalAdvance(QString::number(index + 1)))),
                      int(std::ceil(2 * holdkit::kPhotoChipPadY + m.height()))));
  }

 protected:
  void paintChip(QPainter& p, const QRectF& rect, holdkit::Tween& tween) override {
    const bool selected = owner_->params().selected == index_;
    const AppColors c = AppColorsX::col(this);
    const QColor fill = selected ? holdkit::kBlue : c.border;
    // Outline and fill share one colour and the width is 0, so the tween carries just the fill,
    // and the chip is painted here without paintFace.
    tween.retarget({fill, fill, 0});
    p.setPen(Qt::NoPen);
    p.setBrush(tween.current().fill);
    p.drawRoundedRect(rect, holdkit::kPhotoChipRadius, holdkit::kPhotoChipRadius);
    p.setFont(holdkit::pixelFont(holdkit::kPhotoLabelPixels, QFont::Bold));
    p.setPen(selected ? QColor(Qt::white) : c.textSecondary);
    p.drawText(rect, Qt::AlignCenter, QString::number(index_ + 1));
  }

 private:
  HoldPhotoRow* owner_;
  int index_;
};

HoldPhotoRow::HoldPhotoRow(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("holdPhotoRow"));
  scroll_ = new platform::ui::ScrollView(Qt::Horizontal, this);
  strip_ = new QWidget;
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(holdkit::kChipGap);
  // This stretch stays at the end for good; rebuild inserts the chips before it.
  row->addStretch(1);
  scroll_->setWidget(strip_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(scroll_);
  rebuild();
  // Run after rebuild, when the chips already match the count, so they are not built twice. It
  // adds what rebuild leaves out: the controller connection, the top gap and the visibility.
  setParams(params_);
}

void HoldPhotoRow::setParams(Params params) {
  // Compared before params_ is replaced, as the old count is needed. The second test catches chips
  // that are present for a single photo or absent for several.
  const bool countChanged = params.count != params_.count || chips_.isEmpty() != (params.count <= 1);
  // Drops the link to the former controller, so its changes no longer repaint this row; without a
  // new controller the row stays unconnected.
  QObject::disconnect(connection_);
  params_ = std::move(params);
  if (params_.controller)
    connection_ = connect(params_.controller, &PhotoRouteEditorController::changed, this, [this] {
      for (Chip* chip : chips_) chip->child()->update();
    });
  if (countChanged || chips_.size() != (params_.count > 1 ? params_.count : 0)) rebuild();
  for (Chip* chip : chips_) chip->child()->update();
  static_cast<QVBoxLayout*>(layout())->setContentsMargins(0, params_.topGap, 0, 0);
  // With one photo or none there is nothing to choose, so the row hides itself. It shows itself
  // again once the count reaches two.
  setVisible(params_.count > 1);
  updateGeometry();
}

void HoldPhotoRow::rebuild() {
  // Later, not now: the owner may hand in a new count from a chip's own tap.
  for (Chip* chip : chips_) {
    chip->hide();
    chip->deleteLater();
  }
  chips_.clear();
  // Must come before the front chip is read below, since there is none in this case.
  if (params_.count <= 1) return;
  auto* row = static_cast<QHBoxLayout*>(strip_->layout());
  for (int i = 0; i < params_.count; ++i) {
    auto* chip = new Chip(this, i);
    chips_.append(chip);
    // The old chips stay in the layout until they are deleted, hidden and taking no room.
    // Inserting from position 0 puts the new ones in order before them and before the stretch.
    row->insertWidget(i, chip, 0, Qt::AlignVCenter);
  }
  scroll_->setFixedHeight(chips_.front()->height() + 4);
}

// An index outside the row gives null, as does any index when there are no chips.
QWidget* HoldPhotoRow::chip(int index) const { return chips_.value(index); }
int HoldPhotoRow::chipCount() const { return int(chips_.size()); }

// Matches the hidden state with an empty size. Otherwise the height is the gap plus the strip: a
// gap of 10 over chips 28 high gives 10 + 32 = 42.
QSize HoldPhotoRow::sizeHint() const {
  if (params_.count <= 1) return {0, 0};
  return {strip_->sizeHint().width(), params_.topGap + scroll_->height()};
}

}  // namespace dorv::routes::editor

/*
 * Shows how far hold detection has got and how many holds overlap, as two cards that paint
 * themselves and a column that fills them. The column listens to the editor controller; on each
 * change it hands fresh params to the cards that apply and hides the others. A card's setParams
 * stores the values and asks for a new layout and a repaint. Heights are computed from the wrapped
 * text with the same constants that painting uses, so the two have to change together. A tap on
 * the overlap card goes back to the controller.
 */
#include "features/routes/presentation/editor/hold_editor_status.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/progress_indicator.h"
#include "features/routes/domain/hold_colours.h"
#include "features/routes/presentation/editor/hold_tool_kit.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorv::routes::editor {

using core::AppColors;
using core::AppColorsX;
using core::withOpacity;

// ---- ScanStatusCard ----

namespace {
constexpr int kCardPadX = 12;
constexpr int kCardPadY = 10;
constexpr int kCheckIcon = 18;
constexpr int kLineGap = 10;
constexpr int kStatusLinePixels = 13;
constexpr int kTimePixels = 12;
constexpr int kBarGap = 8;
constexpr int kBarHeight = 4;
}  // namespace

namespace {

// Tabular figures: every digit in a cell as wide as the widest digit, so that the running time
// does not shake while it counts (the font feature itself is not reachable from this toolkit).
double digitCell(const QFont& font) {
  const QFontMetricsF m(font);
  double cell = 0;
  for (char d = '0'; d <= '9'; ++d) cell = std::max(cell, m.horizontalAdvance(QChar(d)));
  return cell;
}

// Must measure as drawTabular draws, or the time would not fit its place. In "12.3 s" the three
// digits take a cell each and the other characters their own width.
double tabularWidth(const QFont& font, const QString& text) {
  const QFontMetricsF m(font);
  const double cell = digitCell(font);
  double w = 0;
  for (QChar ch : text) w += ch.isDigit() ? cell : m.horizontalAdvance(ch);
  return w;
}

void drawTabular(QPainter& p, const QFont& font, const QRectF& rect, const QString& text) {
  const QFontMetricsF m(font);
  const double cell = digitCell(font);
  double x = rect.left();
  for (QChar ch : text) {
    const double w = ch.isDigit() ? cell : m.horizontalAdvance(ch);
    p.drawText(QRectF(x, rect.top(), w, rect.height()), Qt::AlignVCenter | Qt::AlignHCenter, QString(ch));
    x += w;
  }
}

}  // namespace

ScanStatusCard::ScanStatusCard(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("scanStatusCard"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* spinner = new core::CircularProgressIndicator(holdkit::kSpinner, 2, holdkit::kBlue, this);
  spinner->setObjectName(QStringLiteral("scanStatusSpinner"));
  spinner->move(kCardPadX, kCardPadY + 1);
  // Passing a copy through setParams gives the spinner its first visibility.
  setParams(params_);
}

void ScanStatusCard::setParams(Params params) {
  params_ = std::move(params);
  if (auto* spinner = findChild<core::CircularProgressIndicator*>()) spinner->setVisible(running());
  updateGeometry();
  update();
}

// A stage text wins over a done text; with neither the line is empty.
QString ScanStatusCard::lineText() const {
  if (params_.stageText) return *params_.stageText;
  return params_.doneText.value_or(QString());
}

QString ScanStatusCard::elapsedText() const {
  if (!running()) return {};
  return QString::number(params_.elapsed, 'f', 1) + QStringLiteral(" s");
}

bool ScanStatusCard::progressShown() const { return running(); }

// Mirrors the widths of paintEvent. When not running, a width of 300 leaves 300 - 24 - 18 - 10 =
// 248 for the text; a running card also gives up the time's width plus 8, and grows by 12 for the
// bar. The floor of 20 keeps a usable wrapping width in a very narrow card.
int ScanStatusCard::heightForWidth(int width) const {
  const QFontMetricsF m(holdkit::pixelFont(kStatusLinePixels, QFont::DemiBold));
  const double lead = running() ? holdkit::kSpinner : kCheckIcon;
  const double textWidth = std::max(
      20.0, width - 2 * kCardPadX - lead - kLineGap -
                (running() ? tabularWidth(holdkit::pixelFont(kTimePixels, QFont::Normal), elapsedText()) + 8 : 0));
  const QRectF text = m.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, lineText());
  double h = std::max(lead, text.height());
  if (running()) h += kBarGap + kBarHeight;
  return int(std::ceil(h + 2 * kCardPadY));
}

QSize ScanStatusCard::sizeHint() const { return {300, heightForWidth(300)}; }

void ScanStatusCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  holdkit::paintFace(p, rect(), holdkit::kCardRadius,
                     {withOpacity(holdkit::kBlue, 0.08), withOpacity(holdkit::kBlue, 0.25), 1});
  const double lead = running() ? holdkit::kSpinner : kCheckIcon;
  if (!running())
    holdkit::paintIcon(p, QRectF(kCardPadX, kCardPadY, kCheckIcon, kCheckIcon), QStringLiteral("check_circle"),
                       kCheckIcon, c.accent);
  const QFont timeFont = holdkit::pixelFont(kTimePixels, QFont::Normal);
  // The right edge left for the text; the time, when shown, moves it inward.
  double right = width() - kCardPadX;
  if (running()) {
    p.setFont(timeFont);
    p.setPen(c.textSecondary);
    const double tw = tabularWidth(timeFont, elapsedText());
    drawTabular(p, timeFont, QRectF(right - tw, kCardPadY, tw, lead), elapsedText());
    right -= tw + 8;
  }
  p.setFont(holdkit::pixelFont(kStatusLinePixels, QFont::DemiBold));
  p.setPen(c.text);
  const double textLeft = kCardPadX + lead + kLineGap;
  // Keeps the vertically centred text clear of the bar at the bottom.
  const double barSpace = running() ? kBarGap + kBarHeight : 0;
  p.drawText(QRectF(textLeft, kCardPadY, right - textLeft, height() - 2 * kCardPadY - barSpace),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, lineText());
  if (running()) {
    const QRectF bar(kCardPadX, height() - kCardPadY - kBarHeight, width() - 2 * kCardPadX, kBarHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(holdkit::kBlue, 0.15));
    p.drawRoundedRect(bar, kBarHeight / 2.0, kBarHeight / 2.0);
    QRectF done = bar;
    // Progress above 1 would draw past the track, hence the clamp. At width 300 the track is 276
    // wide, so 0.4 fills 110.4.
    done.setWidth(bar.width() * std::clamp(params_.progress, 0.0, 1.0));
    p.setBrush(holdkit::kBlue);
    if (done.width() > 0) p.drawRoundedRect(done, kBarHeight / 2.0, kBarHeight / 2.0);
  }
}

// ---- OverlapNoteChip ----

namespace {
constexpr int kNotePadX = 12;
constexpr int kNotePadY = 9;
constexpr int kNoteIcon = 18;
constexpr int kNoteGap = 9;
constexpr int kNotePixels = 13;
}  // namespace

// The tween is found again by its object name, so the name here and the look-ups must agree. The
// first params are stored directly, so a new chip does not animate.
OverlapNoteChip::OverlapNoteChip(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("overlapNoteChip"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* tween = new platform::ui::Animation(this);
  tween->setObjectName(QStringLiteral("overlapFill"));
  connect(tween, &platform::ui::Animation::valueChanged, this, [this](double) { update(); });
  core::onLanguageChange(this, [this] {
    updateGeometry();
    update();
  });
}

void OverlapNoteChip::setParams(Params params) {
  // Compared before the old params are overwritten; updates that change only the count start no
  // animation.
  const bool flip = params.highlighted != params_.highlighted;
  params_ = std::move(params);
  if (flip)
    if (auto* tween = findChild<platform::ui::Animation*>(QStringLiteral("overlapFill")))
      tween->start(params_.highlighted ? 0 : 1, params_.highlighted ? 1 : 0, holdkit::kOverlapAnimationMs);
  updateGeometry();
  update();
}

QString OverlapNoteChip::text() const { return core::l10nOf(this).holdOverlapNote(params_.count); }

int OverlapNoteChip::heightForWidth(int width) const {
  QFont font = holdkit::pixelFont(kNotePixels, QFont::DemiBold);
  const QFontMetricsF m(font);
  const double w = std::max(20.0, double(width - 2 * kNotePadX - kNoteIcon - kNoteGap));
  const QRectF r = m.boundingRect(QRectF(0, 0, w, 10000), Qt::TextWordWrap, text());
  const int lines = std::max(1, int(std::lround(r.height() / m.height())));
  const double textHeight = lines * kNotePixels * 1.3;
  return int(std::ceil(std::max<double>(kNoteIcon, textHeight) + 2 * kNotePadY));
}

QSize OverlapNoteChip::sizeHint() const { return {300, heightForWidth(300)}; }

void OverlapNoteChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  const QColor red = QColor::fromRgba(kOverlapRgb);
  auto* tween = findChild<platform::ui::Animation*>(QStringLiteral("overlapFill"));
  // Once the tween stops, the flag alone decides the fill. Only the fill blends, while border and
  // icon change at once.
  const double t = tween && tween->isRunning() ? tween->value() : (params_.highlighted ? 1 : 0);
  const QColor fill = holdkit::lerp(c.card, withOpacity(red, 0.10), t);
  holdkit::paintFace(p, rect(), holdkit::kCardRadius, {fill, params_.highlighted ? red : c.border, 1});
  holdkit::paintIcon(p, QRectF(kNotePadX, (height() - kNoteIcon) / 2.0, kNoteIcon, kNoteIcon), QStringLiteral("layers"),
                     kNoteIcon, params_.highlighted ? red : c.textSecondary);
  p.setFont(holdkit::pixelFont(kNotePixels, QFont::DemiBold));
  p.setPen(c.text);
  const double left = kNotePadX + kNoteIcon + kNoteGap;
  p.drawText(QRectF(left, kNotePadY, width() - left - kNotePadX, height() - 2 * kNotePadY),
             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
  if (hasFocus())
    platform::ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), holdkit::kCardRadius, c.accent);
}

void OverlapNoteChip::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the chip cancels the tap. The callback is copied first because it may lead
  // to setParams, which would otherwise replace the function while it runs.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    if (auto f = params_.onTap) f();
}

void OverlapNoteChip::keyPressEvent(QKeyEvent* event) {
  if (platform::ui::isActivationKey(event)) {
    if (auto f = params_.onTap) f();
    return;
  }
  // Other keys go to the base class, which ignores them so that they can reach a parent.
  QWidget::keyPressEvent(event);
}

// ---- HoldEditorStatus ----

HoldEditorStatus::HoldEditorStatus(PhotoRouteEditorController* controller, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("holdEditorStatus"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, holdkit::kStatusGap, 0, 0);
  column_->setSpacing(0);
  card_ = new ScanStatusCard({}, this);
  // The gap is a widget of its own rather than layout spacing, so that it can be hidden when only
  // one card shows.
  gap_ = new QWidget(this);
  gap_->setFixedHeight(holdkit::kStatusInnerGap);
  note_ = new OverlapNoteChip({}, this);
  column_->addWidget(card_);
  column_->addWidget(gap_);
  column_->addWidget(note_);
  setController(controller);
}

void HoldEditorStatus::setController(PhotoRouteEditorController* controller) {
  // A null controller passes this test even when nothing changes, so the constructor's call still
  // reaches sync and hides everything.
  if (controller_ == controller && controller) return;
  // Without this the previous controller would go on triggering sync.
  QObject::disconnect(connection_);
  controller_ = controller;
  if (controller_) connection_ = connect(controller_, &PhotoRouteEditorController::changed, this, [this] { sync(); });
  sync();
}

void HoldEditorStatus::sync() {
  PhotoRouteEditorController* c = controller_;
  const bool scan = c && (c->stageText() || c->doneText());
  const bool overlaps = c && c->overlapCount() > 0;
  // A hidden card keeps its last params, since only a card about to show is refreshed.
  if (scan) card_->setParams({c->stageText(), c->doneText(), c->progress(), c->elapsed()});
  if (overlaps) {
    // The callback lives in the chip and may outlast the controller; the guarded pointer then
    // turns a tap into nothing.
    QPointer<PhotoRouteEditorController> target = c;
    note_->setParams({c->overlapCount(), c->overlapsShown(), [target] {
                        if (target) target->toggleOverlaps();
                      }});
  }
  card_->setVisible(scan);
  note_->setVisible(overlaps);
  gap_->setVisible(scan && overlaps);
  // Hiding the whole widget also removes its top margin from the parent's layout.
  setVisible(scan || overlaps);
  updateGeometry();
}

}  // namespace dorv::routes::editor

/*
 * Draws a two-part pill with a sliding marker and lets the user pick the grade scale. A tap only
 * writes the scale to gradeScaleProvider; refresh reads it back, updates the selected index and
 * starts the slide, whose steps repaint the widget. The tab widgets take taps and keys, while
 * paintEvent draws their texts. Index 0 is Font and 1 is V in the tabs, the texts and the slide
 * value alike.
 */
#include "core/widgets/grade_scale_toggle.h"

#include "core/grade/grade_scale_provider.h"
#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/interaction.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;

namespace {

constexpr int kTabWidth = 52;
constexpr int kHeight = 34;
constexpr int kInfoWidth = 30;

const char* const kTabTexts[2] = {"Font", "V"};

}  // namespace

GradeScaleToggle::GradeScaleToggle(bool withInfo, QWidget* parent)
    : ConsumerWidget(parent), withInfo_(withInfo), slide_(new ui::Animation(this)) {
  setObjectName(QStringLiteral("gradeScaleToggle"));
  connect(slide_, &ui::Animation::valueChanged, this, qOverload<>(&QWidget::update));
  for (int i = 0; i < 2; ++i) {
    const GradeScale scale = i == 0 ? GradeScale::font : GradeScale::v;
    // The detector has no child, and the visible text is painted by the toggle, so the accessible
    // name is set by hand.
    auto* tab = new KeyTapDetector(
        nullptr,
        [this, scale] {
          // Without a container the tap does nothing.
          if (auto* c = widgetRef().container()) c->notifier(gradeScaleProvider).set(scale);
        },
        this);
    tab->setObjectName(i == 0 ? QStringLiteral("gradeScaleFont") : QStringLiteral("gradeScaleV"));
    tab->setAccessibleName(QString::fromLatin1(kTabTexts[i]));
    tab->setRingRadius(kHeight / 2.0);
    tab->setGeometry(tabRect(i));
    tabs_[i] = tab;
  }
  if (withInfo_) {
    auto* info = new QToolButton(this);
    info->setObjectName(QStringLiteral("gradeScaleInfo"));
    info->setAutoRaise(true);
    info->setCursor(Qt::PointingHandCursor);
    info->setIcon(ui::Icon(QStringLiteral("info_outline"), 20, AppColorsX::col(this).textMuted).toQIcon());
    // x = 2 * 52 + 4 = 108 and y = (34 - 26) / 2 = 4, so the button ends at 134 within the full
    // width of 138.
    info->setGeometry(2 * kTabWidth + 4, (kHeight - 26) / 2, 26, 26);
    connect(info, &QToolButton::clicked, this,
            [this] { showExplanation(this, l10nOf(this).gradeScaleTitle(), l10nOf(this).gradeScaleInfo()); });
  }
  // withInfo_ is already set here, so the size is final: 106 x 34 without the info button, 138 x
  // 34 with it.
  setFixedSize(sizeHint());
}

QSize GradeScaleToggle::sizeHint() const { return {2 * kTabWidth + 2 + (withInfo_ ? kInfoWidth + 2 : 0), kHeight}; }

// Leaves 1 px around for the pill's border: tab 0 spans x 1 to 53, tab 1 spans 53 to 105.
QRect GradeScaleToggle::tabRect(int index) const { return {1 + index * kTabWidth, 1, kTabWidth, kHeight - 2}; }

void GradeScaleToggle::refresh(platform::state::WidgetRef& ref) {
  const int selected = ref.watch(gradeScaleProvider) == GradeScale::v ? 1 : 0;
  const bool first = refreshCount() <= 1;
  for (int i = 0; i < 2; ++i) {
    tabs_[i]->setAccessibleDescription(i == selected ? QStringLiteral("selected") : QString());
  }
  // A refresh that brings no change must not restart the slide. The first one goes on even when
  // Font, the initial index, is selected.
  if (selected == selected_ && !first) return;
  if (first) {
    // Puts the marker in place at once, so a toggle that opens on V doesn't slide there from Font.
    slide_->start(selected, selected, 0);
  } else {
    // Starts from the current value: a switch back at 0.4 runs from 0.4 to 0 without a jump.
    slide_->start(slide_->value(), selected, kSwitchMs, QEasingCurve::OutCubic);
  }
  selected_ = selected;
  update();
}

void GradeScaleToggle::paintEvent(QPaintEvent*) {
  const AppTheme theme = AppTheme::at(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel offset lets the 1 px border fill whole pixels.
  const QRectF pill(0.5, 0.5, 2 * kTabWidth + 1, kHeight - 1);
  p.setPen(QPen(theme.colors.border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  const double t = slide_->value();
  // The marker moves by one tab width over the slide: x is 1 at t = 0, 27 at 0.5 and 53 at 1.
  const QRectF fill = QRectF(tabRect(0)).translated(t * kTabWidth, 0);
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(theme.colors.accent, 0.14));
  p.drawRoundedRect(fill.adjusted(2, 2, -2, -2), (fill.height() - 4) / 2, (fill.height() - 4) / 2);
  for (int i = 0; i < 2; ++i) {
    const bool on = i == selected_;
    TextStyle style =
        theme.labelLarge.withWeight(on ? 700 : 500).withColour(on ? theme.colors.accent : theme.colors.textMuted);
    p.setFont(style.font());
    p.setPen(style.colour);
    p.drawText(tabRect(i), Qt::AlignCenter, QString::fromLatin1(kTabTexts[i]));
  }
}

}  // namespace dorv::core

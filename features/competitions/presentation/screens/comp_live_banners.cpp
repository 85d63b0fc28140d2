/*
 * Builds the stand-alone widgets that the live scoring screen puts around its content: tinted
 * message boxes and a centred waiting view. Both boxes share one base that paints the rounded
 * background and owns the row layout, while the derived class supplies colour, icon, text and any
 * button. Texts go in through core::bindText as functions of the localization rather than finished
 * strings, and label colours are passed as theme roles. The factories return widgets without a
 * parent, so the caller has to place them in a layout or give them a parent.
 */
#include "features/competitions/presentation/screens/comp_live_banners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"

namespace dorv::competitions {

namespace {

// The colour is passed as a pointer to a member of AppColors, a role instead of a fixed value, and
// word wrap lets long translations grow downwards.
QLabel* plainLabel(int pixelSize, QFont::Weight weight, QColor core::AppColors::*role) {
  QLabel* label = core::themedLabel(pixelSize, weight, role);
  label->setWordWrap(true);
  return label;
}

// A full-width box with a tinted fill and outline (16 px side margin, 10 px above).
class TintedBanner : public QWidget {
 public:
  TintedBanner(QRgb colour, double fill, double outline) : colour_(colour), fill_(fill), outline_(outline) {
    // The outer margin and the inner padding together.
    row_ = new QHBoxLayout(this);
    // The layout has to repeat the margins that paintEvent leaves free: 16 outside plus 12 inside
    // gives 28 px at the sides, and 10 plus 10 gives 20 px at the top. The bottom has inner
    // padding only, because the box reaches the widget's lower edge.
    row_->setContentsMargins(16 + 12, 10 + 10, 16 + 12, 10);
    row_->setSpacing(10);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = QColor::fromRgba(colour_);
    // The extra half pixel centres the 1 px outline on a pixel row or column, which keeps it
    // sharp. In a widget 300 px wide the box runs from 16.5 to 283.5, so the left stroke fills
    // exactly column 16.
    const QRectF box = QRectF(rect()).adjusted(16.5, 10.5, -16.5, -0.5);
    p.setPen(QPen(core::withOpacity(c, outline_), 1));
    p.setBrush(core::withOpacity(c, fill_));
    p.drawRoundedRect(box, 12, 12);
  }

  QHBoxLayout* row_;

 private:
  QRgb colour_;
  double fill_, outline_;
};

// An information line: an amber icon and the text.
class InfoBanner final : public TintedBanner {
 public:
  InfoBanner(const QString& objectName, const QString& icon, core::LocalText text)
      : TintedBanner(kCompAmber, 0.12, 0.28) {
    setObjectName(objectName);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row_->addWidget(new core::MaterialIcon(icon, 16, QColor::fromRgba(kCompAmber)), 0, Qt::AlignTop);
    QLabel* label = plainLabel(12, QFont::DemiBold, &core::AppColors::textSecondary);
    label->setObjectName(objectName + QStringLiteral("Text"));
    core::bindText(label, std::move(text));
    row_->addWidget(label, 1);
  }
};

// The red line that says results could not be sent, with a button that sends again.
class SyncProblemBanner final : public TintedBanner {
 public:
  explicit SyncProblemBanner(std::function<void()> retry) : TintedBanner(kCompRed, 0.10, 0.35) {
    setObjectName(QStringLiteral("compLiveSyncProblem"));
    // Tighter margins than the base's, since the button brings its own padding. Only the content
    // moves; the painted box keeps its place because paintEvent uses its own fixed numbers.
    row_->setContentsMargins(16 + 12, 10 + 4, 16 + 4, 4);
    row_->addWidget(new core::MaterialIcon(QStringLiteral("sync_problem"), 18, QColor::fromRgba(kCompRed)));
    QLabel* label = plainLabel(12, QFont::DemiBold, &core::AppColors::text);
    label->setObjectName(QStringLiteral("compLiveSyncProblemText"));
    core::bindText(label, [](const l10n::AppLocalizations& l) { return l.compSyncProblemBanner(); });
    row_->addWidget(label, 1);
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("compLiveSyncRetry"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    core::bindText(button, [](const l10n::AppLocalizations& l) { return l.compSyncRetry(); });
    // The accent colour is written into the style sheet as text, so the whole sheet has to be set
    // again when the theme changes.
    core::onThemeChange(button, [button] {
      button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 10px; "
                                           "font-weight: 600; background: transparent; }")
                                .arg(core::AppColorsX::col(button).accent.name()));
    });
    // The button is also the connection's context, so the stored callback goes away with it. The
    // callback is called unchecked and must not be empty.
    connect(button, &QPushButton::clicked, button, [retry = std::move(retry)] { retry(); });
    row_->addWidget(button);
  }
};

}  // namespace

QWidget* infoBanner(const QString& objectName, const QString& icon, core::LocalText text) {
  return new InfoBanner(objectName, icon, std::move(text));
}

QWidget* syncProblemBanner(std::function<void()> retry) { return new SyncProblemBanner(std::move(retry)); }

// The centred hourglass over a text.
QWidget* waitingView(const QString& objectName, core::LocalText text) {
  auto* view = new QWidget;
  view->setObjectName(objectName);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(14);
  // This stretch and the equal one after the label share the spare height, which centres the icon
  // and text vertically.
  column->addStretch(1);
  auto* icon = new core::MaterialIcon(QStringLiteral("hourglass_empty"), 44,
                                      core::withOpacity(QColor::fromRgba(kCompBlue), 0.35));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  QLabel* label = plainLabel(15, QFont::DemiBold, &core::AppColors::textSecondary);
  label->setObjectName(objectName + QStringLiteral("Text"));
  label->setAlignment(Qt::AlignCenter);
  core::bindText(label, std::move(text));
  column->addWidget(label);
  column->addStretch(1);
  return view;
}

}  // namespace dorv::competitions

/*
 * Keeps a line edit and its controller in step and animates the room the field takes in the layout
 * around it. Typing goes from the field into the controller's query; the controller's change
 * signal comes back into sync, which corrects the text and starts the animations. The widget's
 * height is the row's full height times an openness from 0 to 1, so the row itself is not
 * squeezed, only cut off by the widget's bounds.
 */
#include "features/walls/presentation/widgets/route_search_bar.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>

#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_note.h"
#include "features/walls/presentation/widgets/route_search_controller.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"

namespace dorv::walls {

namespace {
constexpr int kBottomGap = 8;
}

RouteSearchBar::RouteSearchBar(RouteSearchController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("routeSearchBar"));
  row_ = new QWidget(this);
  auto* layout = new QHBoxLayout(row_);
  const int side = int(std::round(wallSide(this)));
  layout->setContentsMargins(side, 0, side, kBottomGap);
  field_ = new QLineEdit(row_);
  field_->setObjectName(QStringLiteral("routeSearchField"));
  field_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  core::dorvSearchDecoration(field_, QString());
  trailing_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
  trailing_->setObjectName(QStringLiteral("routeSearchTrailing"));
  layout->addWidget(field_);
  fade_ = new QGraphicsOpacityEffect(field_);
  fade_->setOpacity(1);
  field_->setGraphicsEffect(fade_);

  field_->setText(controller_->query());
  controller_->attachField(field_);
  // textEdited fires for the user's edits but not for setText, so the text that sync writes into
  // the field does not come back as a new query.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_->setQuery(text); });
  connect(trailing_, &QAction::triggered, this, [this] {
    if (controller_->query().isEmpty()) {
      controller_->hide();
    } else {
      controller_->clear();
    }
  });
  core::onLanguageChange(this, [this] {
    field_->setPlaceholderText(core::l10nOf(this).wallSearchHint());
    updateTrailing();
  });
  core::onThemeChange(this, [this] {
    trailing_->setIcon(
        platform::ui::Icon(QStringLiteral("close"), 18, core::AppColorsX::col(this).textMuted).toQIcon());
  });

  size_ = new platform::ui::Animation(this);
  connect(size_, &platform::ui::Animation::valueChanged, this, [this](double v) {
    openness_ = v;
    // Makes the parent layout ask for the height again at every animation step; without it the bar
    // would keep its old size.
    updateGeometry();
  });
  fadeIn_ = new platform::ui::Animation(this);
  connect(fadeIn_, &platform::ui::Animation::valueChanged, this, [this](double v) { fade_->setOpacity(v); });
  connect(controller_, &RouteSearchController::changed, this, [this] { sync(true); });
  sync(false);
}

int RouteSearchBar::fullHeight() const { return row_->sizeHint().height(); }

// A row 56 high at openness 0.5 gives 28. The bottom gap belongs to the row, so it shrinks away
// too when the bar closes.
int RouteSearchBar::heightForWidth(int) const { return int(std::round(fullHeight() * openness_)); }

QSize RouteSearchBar::sizeHint() const { return QSize(row_->sizeHint().width(), heightForWidth(width())); }

void RouteSearchBar::resizeEvent(QResizeEvent*) {
  // Anchored at the top: a growing bar uncovers the field from its top edge down.
  row_->setGeometry(0, 0, width(), fullHeight());
}

void RouteSearchBar::updateTrailing() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QString tip = controller_->query().isEmpty() ? l.wallSearchClose() : l.wallSearchClear();
  trailing_->setToolTip(tip);
  trailing_->setText(tip);
}

void RouteSearchBar::sync(bool animate) {
  updateTrailing();
  // setText moves the cursor to the end, so it is skipped when the texts agree, as they do after
  // typing in the middle of a query.
  if (field_->text() != controller_->query()) field_->setText(controller_->query());
  const bool visible = controller_->visible();
  if (visible == shown_ && (animate || openness_ == (visible ? 1.0 : 0.0))) return;
  shown_ = visible;
  // A disabled widget cannot take the focus, so the field is enabled here, before the callback of
  // showAndFocus runs.
  field_->setEnabled(visible);
  if (!animate) {
    openness_ = visible ? 1 : 0;
    fade_->setOpacity(1);
    updateGeometry();
    return;
  }
  // Starts from the present openness, so reversing at 0.4 goes on from 0.4 without a jump.
  size_->start(openness_, visible ? 1 : 0, kSizeMs, QEasingCurve::InOutCubic);
  if (visible) fadeIn_->start(0, 1, kFadeMs, QEasingCurve::OutQuad);
}

}  // namespace dorv::walls

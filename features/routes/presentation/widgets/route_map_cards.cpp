/*
 * Builds two cards around a map image: one shows a given start position and can open something
 * when tapped, the other collects a start by touch and saves it. In the second card a touch runs
 * place, which stores the spot, and the button runs save, which starts the coroutine runSave. Each
 * of these steps ends in applyState, which derives the button's look from spot_ and saving_ alone.
 * The coroutine tests a lifetime token before it touches the card again.
 */
#include "features/routes/presentation/widgets/route_map_cards.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/routes/presentation/widgets/route_page_kit.h"
#include "features/routes/presentation/routes_style.h"
#include "l10n/app_localizations.h"
#include "platform/ui/blur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorv::routes {

// opens_ is read from onOpen here because the body later moves onOpen into the card, after which
// the parameter no longer tells whether an action was given.
RouteMapCard::RouteMapCard(const QString& imageUrl, double x, double y, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), opens_(static_cast<bool>(onOpen)) {
  setObjectName(QStringLiteral("routeMapCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 12, 12, 8);
  QLabel* title =
      pages::themedLabel(QStringLiteral("routeMapCardTitle"), [](const core::AppTheme& t) { return t.titleMedium; });
  title->setWordWrap(true);
  row->addWidget(title, 1);
  if (opens_) {
    auto* open = new core::MaterialIcon(QStringLiteral("open_in_full"), 18, QColor());
    open->setObjectName(QStringLiteral("routeMapCardOpen"));
    core::onThemeChange(open, [open] { open->setColor(core::AppColorsX::col(open).textMuted); });
    row->addWidget(open, 0, Qt::AlignVCenter);
  }
  column->addWidget(header);
  image_ = new editor::RouteMapPositionImage(imageUrl, x, y);
  image_->setCornerRadii(0, 16);
  column->addWidget(image_);
  auto* card = new core::DorvCard(inner);
  // No padding, so the map reaches the card's edges; the header row brings its own margins
  // instead.
  card->setPadding(QMargins());
  if (opens_) {
    card->setOnTap(std::move(onOpen));
    card->setCursor(Qt::PointingHandCursor);
  }
  outer->addWidget(card);
  core::onLanguageChange(this, [title] { title->setText(core::l10nOf(title).route_start_position_on_wall()); });
}

// ---------------------------------------------------------------------------------------------

MarkOnMapCard::MarkOnMapCard(const QString& imageUrl, OnSave onSave, QWidget* parent)
    : QWidget(parent), onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("markOnMapCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  QLabel* title =
      pages::themedLabel(QStringLiteral("markOnMapTitle"), [](const core::AppTheme& t) { return t.titleMedium; });
  title->setWordWrap(true);
  QLabel* hint =
      pages::themedLabel(QStringLiteral("markOnMapHint"), [](const core::AppTheme& t) { return t.bodySmall; });
  hint->setWordWrap(true);
  column->addWidget(title);
  column->addWidget(hint);
  column->addSpacing(6);
  // The image starts without a position. Its callback runs place, which hands the coordinates back
  // to the image through setPosition.
  image_ = new editor::RouteMapPositionImage(imageUrl, std::nullopt, std::nullopt,
                                             [this](double x, double y) { place(x, y); });
  image_->setCornerRadii(12, 12);
  column->addWidget(image_);
  save_ = core::makeThemedFilledButton(QString(), QString(), 12, 20, 10, nullptr, QStringLiteral("markOnMapSave"));
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  auto* saveRow = new QHBoxLayout;
  saveRow->setContentsMargins(0, 6, 0, 0);
  saveRow->addStretch(1);
  saveRow->addWidget(save_);
  column->addLayout(saveRow);
  auto* card = new core::DorvCard(inner);
  card->setPadding(QMargins(16, 16, 16, 16));
  outer->addWidget(card);
  core::onLanguageChange(this, [this, title, hint] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    title->setText(l.routeMarkOnMap());
    hint->setText(l.routeMapTapStart());
    save_->setText(l.commonSave());
  });
  // spot_ is still empty here, so this hides the button until the first spot is placed.
  applyState();
}

// A save may still be waiting in onSave_; ending the lifetime makes its token false, so runSave
// returns without using the destroyed card.
MarkOnMapCard::~MarkOnMapCard() { lifetime_.end(); }

// Also accepted while a save runs: runSave holds its own copy of the earlier spot, and the button
// stays disabled until that save ends.
void MarkOnMapCard::place(double x, double y) {
  spot_ = QPointF(x, y);
  image_->setPosition(x, y);
  applyState();
}

void MarkOnMapCard::save() {
  if (!spot_ || saving_ || !onSave_) return;
  // Set before the coroutine starts: should runSave finish before detach returns, its reset to
  // false has to come last, or the button would stay disabled.
  saving_ = true;
  applyState();
  platform::async::detach(runSave(*spot_));
}

platform::async::Task<void> MarkOnMapCard::runSave(QPointF spot) {
  const platform::async::AliveToken alive = lifetime_.token();
  try {
    co_await onSave_(spot.x(), spot.y());
  } catch (...) {
    // The save action tells the user how it went; the card only becomes usable again.
  }
  // Must stand before any member access, since the card can be destroyed during the wait.
  if (!alive) co_return;
  saving_ = false;
  applyState();
}

void MarkOnMapCard::applyState() {
  // spot_ is kept after a save, so the button stays visible and the same spot can be sent again.
  save_->setVisible(spot_.has_value());
  save_->setEnabled(!saving_);
}

}  // namespace dorv::routes

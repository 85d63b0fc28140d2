/*
 * Builds the row that leads to the share sheet and keeps its look in step with the signed-in user,
 * their record of this route and the wall. The constructor only lays out the widgets and stays
 * hidden. refresh() reads the providers, stores the result in unlocked_, attempts_ and wallName_,
 * then calls applyLook() and shows the card. applyLook() turns that stored state into icons,
 * colours, texts and the tap handler, so a theme or language change can call it alone, without
 * reading the providers again. open() hands the same stored values to the sheet.
 */
#include "features/routes/presentation/share/route_post_card.h"

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace dorv::routes {

// The share or lock icon on a rounded tile of the brand blue.
class RoutePostCard::IconTile final : public QWidget {
 public:
  explicit IconTile(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("routePostCardIcon"));
    setFixedSize(kIconTile, kIconTile);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    icon = new core::MaterialIcon(QStringLiteral("lock"), kIconSize, QColor(), this);
    layout->addWidget(icon, 0, Qt::AlignCenter);
  }
  void setTint(double opacity) {
    tint_ = opacity;
    update();
  }
  core::MaterialIcon* icon;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(QColor::fromRgba(core::kBrandBlue), tint_));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }

 private:
  double tint_ = kLockedTint;
};

RoutePostCard::RoutePostCard(ClimbingRoute route, QWidget* parent) : ConsumerWidget(parent), route_(std::move(route)) {
  setObjectName(QStringLiteral("routePostCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Created without a parent, since it is handed to the DorvCard further down once its row is
  // filled.
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  tile_ = new IconTile(content);
  row->addWidget(tile_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  // The title's colour says whether the card is locked: set with the state, not by the theme alone.
  title_ = core::makeLabel(QString(), 15, QFont::DemiBold, core::AppColorsX::col(this).text, content,
                           Qt::AlignLeft | Qt::AlignVCenter);
  title_->setObjectName(QStringLiteral("routePostCardTitle"));
  title_->setWordWrap(true);
  hint_ = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
  hint_->setObjectName(QStringLiteral("routePostCardHint"));
  hint_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(hint_);
  row->addLayout(texts, 1);
  download_ = new core::MaterialIcon(QStringLiteral("download"), 22, QColor(), content);
  download_->setObjectName(QStringLiteral("routePostCardDownload"));
  row->addWidget(download_, 0, Qt::AlignVCenter);
  card_ = new core::DorvCard(content);
  card_->setObjectName(QStringLiteral("routePostCardTap"));
  card_->setPadding(QMargins(16, 14, 16, 14));
  outer->addWidget(card_);
  core::onThemeChange(this, [this] { applyLook(); });
  core::onLanguageChange(this, [this] { applyLook(); });
  // Hidden until refresh() has found a signed-in user, so no half-filled card appears.
  hide();
}

void RoutePostCard::refresh(platform::state::WidgetRef& ref) {
  // Without a container no provider can be read, so the card keeps the state it has.
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  // Locking as well as hiding makes open() refuse until another user's record has been read.
  if (!user) {
    unlocked_ = false;
    hide();
    return;
  }
  // The climber's own record of this route.
  bool sent = false;
  int attempts = 0;
  const auto stat = ref.watch(ascents::routeStatProvider(route_.id));
  // Two things can be absent here: the value itself, as while it loads, and a record inside it.
  // Both leave the route unsent with 0 attempts, so the card shows locked.
  if (const std::optional<RouteStat>* mine = stat.valueOrNull(); mine && *mine) {
    sent = (*mine)->sent;
    // A negative count is raised to 0, so -2 becomes 0, which the picture words as a flash.
    attempts = int(std::max<qint64>(0, (*mine)->attempts));
  }
  QString wallName;
  if (!route_.wallId.isEmpty()) {
    const auto wall = ref.watch(walls::wallByIdProvider(route_.wallId));
    // The name stays empty when the route has no wall, the wall has not arrived or it does not
    // exist. The sheet then gets an empty wall name.
    if (const auto* known = wall.valueOrNull(); known && known->has_value())
      wallName = core::CensorContext::censor(this, (*known)->name.trimmed());
  }
  // The state must be stored before applyLook(), which reads unlocked_ to choose between the two
  // looks.
  unlocked_ = sent;
  attempts_ = attempts;
  wallName_ = wallName;
  applyLook();
  show();
}

void RoutePostCard::applyLook() {
  const core::AppColors c = core::AppColorsX::col(this);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  tile_->setTint(unlocked_ ? kSentTint : kLockedTint);
  tile_->icon->setText(unlocked_ ? QStringLiteral("share") : QStringLiteral("lock"));
  tile_->icon->setColor(unlocked_ ? c.accent : c.textMuted);
  QPalette tp = title_->palette();
  tp.setColor(QPalette::WindowText, unlocked_ ? c.text : c.textMuted);
  title_->setPalette(tp);
  core::setLabelText(title_, l.routePostTitle());
  core::setLabelText(hint_, unlocked_ ? l.routePostHintUnlocked() : l.routePostHintLocked());
  download_->setColor(c.accent);
  download_->setVisible(unlocked_);
  // The handler is replaced on each call, so a card that becomes locked again loses the tap it
  // had.
  if (unlocked_)
    card_->setOnTap([this] { open(); });
  else
    card_->setOnTap({});
}

void RoutePostCard::open() {
  if (!unlocked_) return;
  showRoutePostSheet(this, attempts_, wallName_, route_, services_);
}

}  // namespace dorv::routes

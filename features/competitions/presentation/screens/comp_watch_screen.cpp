/*
 * Shows the leaderboard of one competition to a viewer who need not take part, with a banner above
 * it and a button to the join gate below. Refresh watches the competition and the signed-in user
 * and moves a PageStack between loading, error, missing and ranking. The stack's state name
 * decides whether a page has to be built again. Once built, the ranking page stays for as long as
 * the viewer is the same, so its texts follow language changes by themselves while the bar title
 * is renewed on each refresh.
 */
#include "features/competitions/presentation/screens/comp_watch_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/widgets/comp_leaderboard_view.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"

namespace dorv::competitions {

namespace {

// The full-width box tinted with the accent blue that tells a spectator what this page is.
class GuestBanner final : public QWidget {
 public:
  GuestBanner() {
    setObjectName(QStringLiteral("compWatchBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    // Starts with an invalid colour; the theme handler below supplies the accent.
    auto* eye = new core::MaterialIcon(QStringLiteral("visibility"), 20, QColor());
    row->addWidget(eye);
    auto* text = new QLabel;
    // Plain text keeps the label from interpreting anything in the string as markup. The label for
    // a missing competition does the same.
    text->setObjectName(QStringLiteral("compWatchBannerText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    QFont f = text->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    text->setFont(f);
    row->addWidget(text, 1);
    core::onLanguageChange(text, [text] { text->setText(core::l10nOf(text).compWatchBanner()); });
    core::followTextColour(text, &core::AppColors::text);
    // The icon takes its colour from the theme, and the update repaints the box behind it.
    core::onThemeChange(this, [this, eye] {
      eye->setColor(core::AppColorsX::col(this).accent);
      update();
    });
  }

 protected:
  // Draws the tint by hand with 12 percent opacity, so the page background shows through, and
  // without a pen, so the rounded corners have no outline.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(QColor::fromRgba(kCompBlue), 0.12));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
  }
};

}  // namespace

CompWatchScreen::CompWatchScreen(QString compId, QWidget* parent) : ConsumerWidget(parent), compId_(std::move(compId)) {
  setObjectName(QStringLiteral("compWatchScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::FrostedAppBar;
  bar_->setObjectName(QStringLiteral("compWatchBar"));
  bar_->setBackFallback(QStringLiteral("/home"));
  // A neutral title until refresh knows the competition's name.
  bar_->setTitle(core::l10nOf(this).navCompPanel());
  column->addWidget(bar_);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  pages_->showBody(QStringLiteral("loading"), core::centredLoader());
  // The title falls back to a localized text while there is no name, and only refresh sets it
  // again.
  core::onLanguageChange(this, [this] { widgetRef().scheduleRefresh(); });
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

QString CompWatchScreen::state() const { return pages_->state(); }

void CompWatchScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto comp = ref.watch(competitionByIdProvider(compId_));
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  // A signed-out viewer is allowed and simply has an empty uid, unlike on the live screen, where a
  // missing uid leads to the notice.
  const QString uid = user ? user->uid : QString();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const std::optional<CompetitionEntity>* found = comp.valueOrNull();
  // Both levels are checked: found is null before a value arrives, and the optional is empty when
  // there is no such competition. The name goes through the censor before display.
  bar_->setTitle(found && *found ? core::CensorContext::censor(this, (*found)->name) : l.navCompPanel());
  // Without a value the page is an error or a loader. The retry invalidates the provider, so that
  // the competition is loaded again.
  if (!found) {
    if (comp.hasError()) {
      pages_->showBody(QStringLiteral("error"), new core::AsyncErrorView(comp.error(), [this] {
                         if (platform::state::ProviderContainer* c = widgetRef().container())
                           c->invalidate(competitionByIdProvider(compId_));
                       }));
    } else if (pages_->state() != QStringLiteral("loading")) {
      pages_->showBody(QStringLiteral("loading"), core::centredLoader());
    }
    return;
  }
  if (!*found) {
    if (pages_->state() == QStringLiteral("missing")) return;
    auto* text = new QLabel(l.compLeaderboardEmpty());
    text->setObjectName(QStringLiteral("compWatchMissing"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    core::followTextColour(text, &core::AppColors::text);
    pages_->showBody(QStringLiteral("missing"), text);
    return;
  }
  // The body stands while the viewer stays; the ranking view follows the leaderboard itself.
  if (pages_->state() == QStringLiteral("ranking") && shownUid_ == uid) return;
  shownUid_ = uid;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bannerRow = new QVBoxLayout;
  // One side padding serves the banner and the button, so their edges line up. It is read when the
  // page is built.
  const int side = int(core::contentSidePadding(this));
  bannerRow->setContentsMargins(side, 12, side, 4);
  bannerRow->addWidget(new GuestBanner);
  column->addLayout(bannerRow);
  // Spectators see what the leaderboard holds: no competition, so no freeze on this device.
  column->addWidget(new CompLeaderboardView(std::nullopt, compId_, uid, 100), 1);
  auto* join = new core::DorvSoftButton(l.compWatchJoin(), QStringLiteral("emoji_events"));
  join->setObjectName(QStringLiteral("compWatchJoin"));
  join->setFullWidth(true);
  // The gate is pushed here rather than put in place of this page, as the live screen does when it
  // sends a climber there.
  join->setOnPressed([this] {
    if (platform::router::Router* router = platform::router::Router::of(this))
      router->push(core::compGateLocation(compId_));
  });
  // Needed because the early return above keeps this button across refreshes; the text given at
  // construction would otherwise stay in the old language.
  core::onLanguageChange(join, [join] { join->setText(core::l10nOf(join).compWatchJoin()); });
  auto* joinRow = new QVBoxLayout;
  joinRow->setContentsMargins(side, 8, side, 16);
  joinRow->addWidget(join);
  column->addLayout(joinRow);
  pages_->showBody(QStringLiteral("ranking"), body);
}

}  // namespace dorv::competitions

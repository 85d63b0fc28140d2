/*
 * Shows one wall, or one sector of it, under a collapsing photo header with a lazily built list of
 * its routes. Everything starts in refresh, which watches the walls and the signed-in user and
 * picks one of four states: loading, error, missing or wall. The wall page is built once, when the
 * wall is first found, and later refreshes only update it, so scroll position and search survive
 * new data. The list holds the page's own top section as item 0 and the rows of WallRouteList
 * after it; syncItems keeps the two in step. The header's buttons have no layout and are
 * positioned by placeChrome.
 */
#include "features/walls/presentation/screens/wall_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/navigation/safe_navigation.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/content_menu_button.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/page_peek_hint.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/presentation/generator_tried.h"
#include "features/map/presentation/wall_routes_map.h"
#include "features/outdoor/domain/outdoor_pieces.h"
#include "features/walls/presentation/providers/favorites.h"
#include "features/walls/presentation/widgets/google_place_link_sheet.h"
#include "features/walls/presentation/widgets/route_search_bar.h"
#include "features/walls/presentation/widgets/route_search_controller.h"
#include "features/walls/presentation/screens/wall_photo_viewer_screen.h"
#include "features/walls/presentation/widgets/wall_route_list.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "features/walls/presentation/walls_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/task.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/shared_element.h"
#include "platform/state/provider_container.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/collapsing_header.h"
#include "platform/ui/icon.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/page_view.h"
#include "platform/ui/text.h"

namespace dorv::walls {

namespace {

// Side of the header buttons; placeChrome computes their positions from the same value, so size
// and placement change together.
constexpr int kChrome = 40;

// 40 x 40 dark translucent rounded box with a white icon: the header's buttons over the photo.
QPushButton* chromeButton(const QString& name, const QString& icon, double rotation = 0) {
  auto* button = new QPushButton;
  button->setObjectName(name);
  button->setFixedSize(kChrome, kChrome);
  button->setCursor(Qt::PointingHandCursor);
  button->setFlat(true);
  button->setIcon(platform::ui::Icon(icon, 22, Qt::white, rotation).toQIcon());
  button->setIconSize(QSize(22, 22));
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: rgba(0,0,0,97); border: none; border-radius: 12px; }"
                     "QPushButton:focus { border: 2px solid white; }"
                     "QPushButton:disabled { background: rgba(0,0,0,60); }"));
  return button;
}

// Wall "a1" gives "wall-a1", and its sector "s2" gives "wall-a1-s2", so the picture of a sector is
// never paired with that of the whole wall.
QString heroTag(const QString& wallId, const std::optional<WallSector>& sector) {
  return sector ? QStringLiteral("wall-%1-%2").arg(wallId, sector->id) : QStringLiteral("wall-") + wallId;
}

}  // namespace

// Sets up only the loading figure; the wall page needs data and is made by refresh. The search
// controller is created here because both the top section and the route list are handed it later.
WallDetailScreen::WallDetailScreen(QString wallId, std::optional<QString> tag, std::optional<QString> sector,
                                   QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), tag_(std::move(tag)), sectorQuery_(std::move(sector)) {
  setObjectName(QStringLiteral("wallDetailScreen"));
  setAutoFillBackground(true);
  controller_ = new RouteSearchController(this);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  auto* loading = new QWidget;
  auto* column = new QVBoxLayout(loading);
  column->addStretch(1);
  column->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
  column->addStretch(1);
  stack_->addWidget(loading);
  state_ = QStringLiteral("loading");
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
  connect(&core::MacActions::instance(), &core::MacActions::findChanged, this, [this] { onFindRequested(); });
}

WallDetailScreen::~WallDetailScreen() { lifetime_.end(); }

// Runs again whenever a watched provider changes, so every path through it must cope with being
// repeated.
void WallDetailScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto walls = ref.watch(allWallsProvider);
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  signedIn_ = user.has_value();
  // An error takes over the screen only while no wall page exists; after that a failed reload
  // leaves the page standing. The retry button invalidates the provider, which leads to a new load
  // and another refresh.
  if (walls.hasError() && !page_) {
    auto* body = new core::AsyncErrorView(walls.error(), [this] {
      if (platform::state::ProviderContainer* c = widgetRef().container()) c->invalidate(allWallsProvider);
    });
    showPlainPage(QStringLiteral("error"), body);
    return;
  }
  const QList<WallEntity>* all = walls.valueOrNull();
  if (!all) return;  // the loading figure stays
  const WallEntity* found = nullptr;
  for (const WallEntity& w : *all)
    if (w.id == wallId_) {
      found = &w;
      break;
    }
  if (!found) {
    // Already showing the message, so it is not built again on each refresh. A wall page built
    // earlier stays in the stack underneath and comes back if the wall reappears.
    if (state_ == QStringLiteral("missing")) return;
    auto* text = new QLabel;
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("wallNotFound"));
    text->setAlignment(Qt::AlignCenter);
    core::followTextColour(text, &core::AppColors::textSecondary);
    // The label is its own context, so the listener ends together with it when the plain page is
    // replaced.
    core::onLanguageChange(text, [text] { text->setText(core::l10nOf(text).wallNotFound()); });
    showPlainPage(QStringLiteral("missing"), text);
    return;
  }
  // While signed out the favourite provider is not watched at all and the pin counts as unset.
  pinned_ = signedIn_ && ref.watch(isWallFavoriteProvider(wallId_));
  const WallSector* sector = found->sectorById(sectorQuery_);
  if (!page_) {
    build(*found, sector);
  } else {
    // Compared before wall_ is overwritten below. The new wall is stored in any case, but the
    // header, the list and the top section are redone only if one of these fields differs, because
    // rebuilding item 0 replaces the search field the user may be typing in.
    const bool changed =
        !(found->id == wall_.id && found->name == wall_.name && found->photoUrls == wall_.photoUrls &&
          found->imageUrl == wall_.imageUrl && found->communityImageUrl == wall_.communityImageUrl &&
          found->autoImageUrl == wall_.autoImageUrl && found->location == wall_.location && found->rock == wall_.rock &&
          found->mapImageUrl == wall_.mapImageUrl && found->competitionId == wall_.competitionId &&
          found->sectors.size() == wall_.sectors.size());
    wall_ = *found;
    // The sector is copied, since the pointer leads into the provider's list and must not be kept
    // beyond this call.
    sector_ = sector ? std::optional<WallSector>(*sector) : std::nullopt;
    if (changed) {
      hero_->setWall(wall_, sector_);
      list_->setWall(wall_);
      // If item 0 is scrolled out and not built there is nothing to refresh: the builder reads
      // wall_ when it makes the item next time.
      if (scroll_->itemWidget(0)) scroll_->refreshItem(0);
    }
  }
  // Reached from loading, error or missing; an already visible page skips the switch.
  if (state_ != QStringLiteral("wall")) {
    stack_->setCurrentWidget(page_);
    state_ = QStringLiteral("wall");
  }
  const bool topo = wall_.mapImageUrl && !wall_.mapImageUrl->isEmpty();
  // Depends on the map image alone; placeChrome, called last, hides the button again if the header
  // is collapsed.
  topo_->setVisible(topo);
  hero_->setTitleInset(heroTitleInset(topo));
  pin_->setEnabled(signedIn_);
  pin_->setIcon(platform::ui::Icon(QStringLiteral("push_pin"), 22,
                                   pinned_ ? QColor::fromRgba(kWallPinnedBlue) : QColor(Qt::white), 0.35)
                    .toQIcon());
  pin_->setProperty("pinned", pinned_);
  placeChrome();
}

// Takes over the body and puts it under an app bar of its own, because the wall page with its back
// button may not exist yet. The page shown before is removed with deleteLater, so it stays valid
// until control returns to the event loop, even if the call began in one of its own buttons.
void WallDetailScreen::showPlainPage(const QString& state, QWidget* body) {
  if (plain_) {
    stack_->removeWidget(plain_);
    plain_->deleteLater();
  }
  plain_ = new QWidget;
  auto* column = new QVBoxLayout(plain_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setBackFallback(QStringLiteral("/walls"));
  column->addWidget(bar);
  column->addWidget(body, 1);
  stack_->addWidget(plain_);
  stack_->setCurrentWidget(plain_);
  state_ = state;
}

// Called by refresh only while page_ is null. The order matters: the header's widgets come before
// the signal that places them, and the scroll area before the route list whose items it shows.
void WallDetailScreen::build(const WallEntity& wall, const WallSector* sector) {
  wall_ = wall;
  sector_ = sector ? std::optional<WallSector>(*sector) : std::nullopt;
  page_ = new platform::ui::CollapsingHeader(kExpandedHeader, kCollapsedHeader);
  page_->setObjectName(QStringLiteral("wallPage"));

  headerStack_ = new QWidget;
  headerStack_->setObjectName(QStringLiteral("wallHeader"));
  hero_ = new WallHeroContent(
      wall_, sector_, [this] { backToArea(); }, headerStack_);
  platform::router::setSharedElementTag(hero_, heroTag(wallId_, sector_));
  back_ = chromeButton(QStringLiteral("wallBack"), QStringLiteral("arrow_back"));
  back_->setParent(headerStack_);
  // A page opened directly by its address has nothing beneath it to return to, so the list of
  // walls serves as the way out.
  connect(back_, &QPushButton::clicked, this,
          [this] { core::SafeNavigation::popOrGo(this, QStringLiteral("/walls")); });
  pin_ = chromeButton(QStringLiteral("wallPin"), QStringLiteral("push_pin"), 0.35);
  pin_->setParent(headerStack_);
  connect(pin_, &QPushButton::clicked, this, [this] { togglePin(); });
  topo_ = chromeButton(QStringLiteral("wallTopo"), QStringLiteral("map"));
  topo_->setParent(headerStack_);
  connect(topo_, &QPushButton::clicked, this, [this] { platform::async::detach(map::showWallMapViewer(this, wall_)); });
  info_ = chromeButton(QStringLiteral("wallInfo"), QStringLiteral("info"));
  info_->setParent(headerStack_);
  connect(info_, &QPushButton::clicked, this, [this] { openInfo(); });
  core::onLanguageChange(headerStack_, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    back_->setToolTip(l.commonBack());
    back_->setAccessibleName(l.commonBack());
    pin_->setToolTip(l.wallPinTooltip());
    pin_->setAccessibleName(l.wallPinTooltip());
    topo_->setToolTip(l.wallMap());
    topo_->setAccessibleName(l.wallMap());
    info_->setToolTip(l.wallInfoButton());
    info_->setAccessibleName(l.wallInfoButton());
  });
  page_->setHeader(headerStack_);
  // Buttons and hero are placed by hand, so each change of the header has to run placeChrome
  // again.
  connect(page_, &platform::ui::CollapsingHeader::headerChanged, this, [this] { placeChrome(); });

  scroll_ = new platform::ui::LazyList;
  scroll_->setObjectName(QStringLiteral("wallScroll"));
  scroll_->setTrailingPadding(kBottomSpace);
  scroll_->setEstimatedItemExtent(140);
  scroll_->setCacheExtent(600);
  // Safe to set before list_ exists, because no item is asked for until syncItems gives the list a
  // count, and that happens after list_ is made.
  scroll_->setBuilder([this](int index) { return buildItem(index); });
  connect(scroll_, &platform::ui::Scrollable::scrollNotification, controller_,
          [this](const platform::ui::ScrollNotification& n) { controller_->onScroll(n); });
  page_->setBody(scroll_);
  stack_->addWidget(page_);

  list_ = new WallRouteList(this, wallId_, wall_, sector_ ? std::optional<QString>(sector_->id) : std::nullopt, tag_,
                            controller_);
  connect(list_, &WallRouteList::itemsChanged, this, [this] { syncItems(); });
  // The signal was connected after the list was constructed, so whatever the list already holds is
  // taken over by this first call.
  syncItems();
}

// One row is added for the top section: 10 list items give a count of 11. The built range is read
// before the count changes, then its rows are refreshed from 1 on and only as far as they still
// exist. With rows 0 to 6 built, a list shrinking to 3 items has a count of 4 and refreshes rows 1
// to 3. A negative first index means nothing is built, and the loop does not run.
void WallDetailScreen::syncItems() {
  if (!scroll_) return;
  const int count = 1 + int(list_->items().size());
  const int first = scroll_->firstBuiltIndex();
  const int last = scroll_->lastBuiltIndex();
  scroll_->setItemCount(count);
  // The page's own section (search field included) stays; the list's items are built again.
  for (int i = std::max(1, first); first >= 0 && i <= std::min(last, count - 1); ++i) scroll_->refreshItem(i);
}

// Row 0 belongs to the page, so row 1 is item 0 of the route list. Refreshes and counts elsewhere
// rely on this shift by one.
QWidget* WallDetailScreen::buildItem(int index) {
  if (index == 0) return buildTop();
  return list_->buildItem(index - 1);
}

// The amber pill of a wall made from a competition: dark brown ink on a pale amber pill in the
// light look, pale amber on brown in the dark.
QWidget* WallDetailScreen::buildCompetitionPill(int side) {
  auto* label = overPhotoLabel(13, QFont::DemiBold);
  label->setObjectName(QStringLiteral("wallCompetitionLabel"));
  // The name passes through the profanity setting here, so the label and the tooltip both show the
  // censored form.
  const QString text = core::l10nOf(this).wallFromCompetitionNamed(core::CensorContext::censor(this, wall_.name));
  auto* pill = new QWidget;
  pill->setObjectName(QStringLiteral("wallCompetitionPill"));
  pill->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(10, 6, 12, 6);
  row->setSpacing(6);
  auto* trophy = new core::MaterialIcon(QStringLiteral("emoji_events"), 16, QColor(0xB4, 0x53, 0x09));
  row->addWidget(trophy);
  // The 60 covers the pill's own parts, 10 + 12 margins, 16 icon and 6 spacing, with 16 to spare.
  // A page 400 wide with sides of 16 leaves 400 - 32 - 60 = 308 for the text; a very narrow page
  // still gets 60. The tooltip keeps the text uncut.
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(60, width() - 2 * side - 60)));
  label->setToolTip(core::plainToolTip(text));
  row->addWidget(label, 1);
  core::onThemeChange(pill, [pill, label, trophy] {
    // The look is read from the background's lightness, below 128 counting as dark, and text and
    // trophy then share one ink.
    const bool dark = core::AppColorsX::col(pill).background.lightness() < 128;
    const QColor ink = dark ? QColor(0xFD, 0xE6, 0x8A) : QColor(0x78, 0x35, 0x0F);
    pill->setStyleSheet(QStringLiteral("QWidget#wallCompetitionPill { background: %1; border-radius: 12px; }")
                            .arg(dark ? QStringLiteral("rgba(245,158,11,46)") : QStringLiteral("rgba(245,158,11,56)")));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ink);
    label->setPalette(pal);
    trophy->setColor(ink);
  });
  // The holder fills the row's width and carries the side margins, so the pill can stay as wide as
  // its text and sit at the left.
  auto* holder = new QWidget;
  auto* h = new QHBoxLayout(holder);
  h->setContentsMargins(side, 0, side, 0);
  h->addWidget(pill, 0, Qt::AlignLeft);
  return holder;
}

// Builds item 0 and may run many times, after a change of the wall or when the list needs the item
// again. Nothing that must last is kept in these widgets: the search lives in controller_, which
// the new search bar is given again.
QWidget* WallDetailScreen::buildTop() {
  auto* top = new QWidget;
  top->setObjectName(QStringLiteral("wallPageTop"));
  auto* column = new QVBoxLayout(top);
  column->setContentsMargins(0, 12, 0, 8);
  column->setSpacing(8);
  const int side = int(std::round(wallSide(this)));
  if (wall_.competitionId) column->addWidget(buildCompetitionPill(side));
  column->addWidget(new RouteSearchBar(controller_));

  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(side, 0, side, 0);
  row->setSpacing(8);
  // The title gives way (cut with an ellipsis) before the buttons do.
  auto* title = new platform::ui::TextView;
  title->setObjectName(QStringLiteral("wallRoutesTitle"));
  title->setPixelSize(20);
  title->setWeight(QFont::ExtraBold);
  title->setMaxLines(1);
  title->setMinimumWidth(24);
  // Ignored makes the layout disregard the width the text would like, so the title can shrink to
  // the minimum of 24 while the buttons keep their size.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  core::onThemeChange(title, [title] { title->setColour(core::AppColorsX::col(title).text); });
  row->addWidget(title, 1);

  auto* search = new QPushButton;
  search->setObjectName(QStringLiteral("wallSearchButton"));
  search->setFlat(true);
  search->setCursor(Qt::PointingHandCursor);
  search->setFixedSize(40, 40);
  core::onThemeChange(search, [search] {
    search->setIcon(platform::ui::Icon(QStringLiteral("search"), 24, core::AppColorsX::col(search).text).toQIcon());
    search->setIconSize(QSize(24, 24));
  });
  connect(search, &QPushButton::clicked, this, [this] {
    // The controller, not the button, knows whether the search is open, so the toggle stays right
    // when the search was opened by the find command.
    if (controller_->visible()) {
      controller_->hide();
    } else {
      controller_->showAndFocus();
    }
  });
  row->addWidget(search);

  QPushButton* create =
      core::makeThemedFilledButton(QStringLiteral("add"), QString(), 12, 14, 8, header, QStringLiteral("wallNewRoute"));
  create->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(create, &QPushButton::clicked, this, [this] {
    platform::router::Router* router = platform::router::Router::of(this);
    if (!router) return;
    // A page opened on a sector passes its id along, so the new route starts from that sector; a
    // whole wall passes none.
    router->push(core::addRouteLocation(wallId_, sector_ ? std::optional<QString>(sector_->id) : std::nullopt));
  });
  row->addWidget(create);

  auto* generator = new QPushButton;
  generator->setObjectName(QStringLiteral("wallGenerator"));
  generator->setFixedSize(40, 40);
  generator->setCursor(Qt::PointingHandCursor);
  core::onThemeChange(generator, [generator] {
    const core::AppColors c = core::AppColorsX::col(generator);
    QColor tonal = c.accent;
    // The translucent tint needs the HexArgb form below, since the plain name of a colour leaves
    // out its alpha.
    tonal.setAlphaF(0.16);
    generator->setIcon(platform::ui::Icon(QStringLiteral("auto_awesome"), 22, c.accent).toQIcon());
    generator->setIconSize(QSize(22, 22));
    generator->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 20px; }"
                                            "QPushButton:focus { border: 2px solid %2; }")
                                 .arg(tonal.name(QColor::HexArgb), c.accent.name()));
  });
  connect(generator, &QPushButton::clicked, this, [this] {
    // Noted before the router is looked up, so the click counts even if no page can be pushed.
    home::markGeneratorTried(widgetRef().container());
    if (platform::router::Router* router = platform::router::Router::of(this))
      router->push(core::wallGeneratorLocation(wallId_));
  });
  row->addWidget(generator);
  column->addWidget(header);
  // The captured widgets are all descendants of top, which is also the listener's context, so none
  // of them is used after the item is thrown away.
  core::onLanguageChange(top, [this, title, search, create, generator] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    title->setText(l.wallRoutesTitle());
    search->setToolTip(l.wallSearchHint());
    search->setAccessibleName(l.wallSearchHint());
    create->setText(l.routeCreate());
    generator->setToolTip(l.genTitle());
    generator->setAccessibleName(l.genTitle());
  });
  return top;
}

// Runs after each refresh of the wall, each header change and each resize, and does nothing until
// the header exists. In a header of 400 x 300, back sits at (8, 8), pin at (352, 8), info at (352,
// 248) and topo one button and a gap of 8 further left, at (304, 248).
void WallDetailScreen::placeChrome() {
  if (!headerStack_) return;
  const QRect all = headerStack_->rect();
  hero_->setGeometry(all);
  back_->move(8, 8);
  pin_->move(all.width() - kChrome - 8, 8);
  // Topo and info sit over the header's bottom right corner and fade away as it collapses.
  int x = all.width() - 8 - kChrome;
  info_->move(x, all.height() - 12 - kChrome);
  x -= kChrome + 8;
  topo_->move(x, all.height() - 12 - kChrome);
  // Visibility switches in one step: at a progress of 0.59 the two lower buttons show, at 0.6 they
  // are hidden. Topo needs a map image as well, the same condition as in refresh.
  const bool expanded = page_->collapseProgress() < 0.6;
  info_->setVisible(expanded);
  topo_->setVisible(expanded && wall_.mapImageUrl && !wall_.mapImageUrl->isEmpty());
  // The hero covers the whole header, so the buttons must lie above it to be seen and to receive
  // clicks.
  for (QWidget* w : {static_cast<QWidget*>(back_), static_cast<QWidget*>(pin_), static_cast<QWidget*>(topo_),
                     static_cast<QWidget*>(info_)})
    w->raise();
}

void WallDetailScreen::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Resizes also arrive before the wall is loaded, when there is no route list yet.
  if (list_) list_->relayout();
  placeChrome();
}

// Passes on the pinned state the user currently sees and does not touch the icon; that changes in
// refresh, when the favourite provider reports the new value. Signed-out users and a missing
// database end the call quietly.
void WallDetailScreen::togglePin() {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c || !signedIn_) return;
  const auto user = c->read(auth::currentUserProvider);
  platform::docdb::Database* db = c->read(core::databaseProvider);
  if (!user || !db) return;
  platform::async::detach(
      toggleWallFavorite(*db, user->uid, wallId_, pinned_, wall_.coverPhotoUrl(), wall_.name, this));
}

void WallDetailScreen::openInfo() {
  if (platform::router::Router* router = platform::router::Router::of(this))
    router->push(core::wallInfoLocation(wallId_), wall_);
}

void WallDetailScreen::backToArea() {
  platform::router::Router* router = platform::router::Router::of(this);
  if (!router) return;
  // If the page was opened from its area, going back uncovers that area just as it was left.
  // Otherwise this page is replaced by the wall without a sector, so the sector page does not stay
  // behind in the history.
  if (router->currentState().queryParameter(QStringLiteral("from")) == QStringLiteral("area") && router->canPop()) {
    router->pop();
    return;
  }
  router->pushReplacement(core::wallLocation(wallId_));
}

// The find command comes from one shared object and reaches every wall page still alive, including
// those covered by others. Only a page that shows its wall and is the top page, or lies inside it,
// opens its search. Without a router the position cannot be checked and the search opens anyway.
void WallDetailScreen::onFindRequested() {
  if (state_ != QStringLiteral("wall")) return;
  platform::router::Router* router = platform::router::Router::of(this);
  if (router) {
    QWidget* top = router->rootNavigator()->topPage();
    if (!top || !(top == this || top->isAncestorOf(this))) return;
  }
  controller_->showAndFocus();
}

}  // namespace dorv::walls

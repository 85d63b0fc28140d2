/*
 * Fills the photo header of a wall or sector page with a swipeable pager, a shade with page dots,
 * two chevrons and a text block. refresh() merges the wall's photos with place photos into
 * photos_, has rebuildPager() fit the pager when the list changed, then updateChrome() brings
 * texts, dots and chevrons in line with index_. A photo that fails to load goes into failed_ after
 * the frame and triggers another refresh, which drops it and may ask for one more place photo. The
 * children sit in no layout, so place() positions and stacks them after a resize or a change of
 * content.
 */
#include "features/walls/presentation/screens/wall_hero_content.h"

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

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/navigation/safe_navigation.h"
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

// This bounds only how many place photos are requested. A wall with seven photos of its own still
// shows all seven.
constexpr int kMaxHeroPhotos = 5;

// The header's stand-in for a missing or failed photo: the brand blue with a mountain.
class HeroPlaceholder final : public QWidget {
 public:
  HeroPlaceholder() { setObjectName(QStringLiteral("wallHeroPlaceholder")); }

 protected:
  // The icon takes half the height up to 96 px, so a 280 px header draws it at 96 and a 100 px one
  // at 50.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor tint = QColor::fromRgba(kWallAccent);
    tint.setAlphaF(0.85);
    p.fillRect(rect(), tint);
    const int size = std::min(96, height() / 2);
    platform::ui::Icon(QStringLiteral("landscape"), size, QColor(255, 255, 255, 150))
        .paint(p, QRectF((width() - size) / 2.0, (height() - size) / 2.0, size, size));
  }
};

// The button comes back without a parent, so the caller has to give it one. The 18 px radius is
// half the fixed 36 px side, which makes it round; change both together.
QPushButton* chevronButton(const QString& name, const QString& icon) {
  auto* button = new QPushButton;
  button->setObjectName(name);
  button->setFixedSize(36, 36);
  button->setCursor(Qt::PointingHandCursor);
  button->setFlat(true);
  button->setIcon(platform::ui::Icon(icon, 24, Qt::white).toQIcon());
  button->setIconSize(QSize(24, 24));
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: rgba(0,0,0,90); border: none; border-radius: 18px; }"
                     "QPushButton:focus { border: 2px solid white; }"));
  return button;
}

}  // namespace

// Plain text format makes a name that contains markup show literally instead of being rendered.
QLabel* overPhotoLabel(int pixelSize, QFont::Weight weight) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(pal);
  return label;
}

// Two usable photos of the wall leave room for three place photos; five or more leave none, since
// the clamp stops the result from going negative.
int placePhotosWanted(int ownPhotos) { return std::clamp(kMaxHeroPhotos - ownPhotos, 0, kMaxHeroPhotos); }

// Own photos come first in their given order, then place photos. Empty own URLs, failed URLs and
// repeats are left out, so a URL appears at most once among the candidates.
HeroPhotos heroPhotos(const QStringList& ownPhotos, const QList<GooglePlacePhoto>& placePhotos,
                      const QSet<QString>& failed) {
  HeroPhotos out;
  QSet<QString> seen;
  for (const QString& url : ownPhotos) {
    if (url.isEmpty() || failed.contains(url) || seen.contains(url)) continue;
    seen.insert(url);
    out.candidates.append(url);
  }
  for (const GooglePlacePhoto& photo : placePhotos) {
    // The credit is stored before the skip below, so a place photo whose URL is also one of the
    // wall's own keeps its author's credit.
    out.credits.insert(photo.photoUri, photo.authorName);
    if (failed.contains(photo.photoUri) || seen.contains(photo.photoUri)) continue;
    seen.insert(photo.photoUri);
    out.candidates.append(photo.photoUri);
  }
  return out;
}

// The result is the width kept free to the right of the text block. In a 400 px header, place()
// leaves 316 px for text with an inset of 68 and 268 px with 116.
int heroTitleInset(bool topoShown) { return topoShown ? 116 : 68; }

// The shade, the page dots and nothing that takes a pointer.
class WallHeroContent::Overlay final : public QWidget {
 public:
  // The overlay covers the whole header and is raised above the pager, so without the mouse
  // transparency it would swallow the swipes and taps meant for the photos.
  explicit Overlay(WallHeroContent* hero) : QWidget(hero), hero_(hero) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One short bar per photo on a dark pill near the top, the current one longer and brighter.
    dots_ = new platform::ui::PageIndicator(this);
    dots_->setObjectName(QStringLiteral("wallHeroDots"));
    dots_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dots_->setFocusPolicy(Qt::NoFocus);
    dots_->setDotSize(4, 4);
    dots_->setActiveDotWidth(8);
    dots_->setColours(QColor(255, 255, 255, int(255 * 0.85)), QColor(255, 255, 255, int(255 * 0.40)));
    dots_->setBackdrop(QColor(0, 0, 0, 90), 8, 5);
    dots_->setChangeDuration(200, QEasingCurve::InOutQuad);
    dots_->hide();
  }
  // The count is read from the hero, so photos_ must be up to date before this call. The dots are
  // placed last because their size hint can change with the count, and a single photo shows none.
  void setCurrent(int index) {
    const int count = int(hero_->candidates().size());
    if (dots_->count() != count) {
      dots_->setCount(count);
      dots_->setPage(index);
    }
    dots_->setVisible(count >= 2);
    if (dots_->page() != index) dots_->setPage(index);
    placeDots();
  }
  platform::ui::PageIndicator* dots() const { return dots_; }

 protected:
  void resizeEvent(QResizeEvent*) override { placeDots(); }
  // The shade runs from clear at the top to about 54 percent black at the bottom, where the white
  // texts lie.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, int(255 * 0.54)));
    p.fillRect(rect(), shade);
  }

 private:
  void placeDots() {
    const QSize s = dots_->sizeHint();
    dots_->setGeometry((width() - s.width()) / 2, 12, s.width(), s.height());
  }
  WallHeroContent* hero_;
  platform::ui::PageIndicator* dots_;
};

WallHeroContent::WallHeroContent(WallEntity wall, std::optional<WallSector> sector, std::function<void()> backToArea,
                                 QWidget* parent)
    : ConsumerWidget(parent), wall_(std::move(wall)), sector_(std::move(sector)), backToArea_(std::move(backToArea)) {
  setObjectName(QStringLiteral("wallHero"));
  controller_ = new platform::ui::PageController(this);
  pager_ = new platform::ui::PageView(Qt::Horizontal);
  pager_->setObjectName(QStringLiteral("wallHeroPager"));
  // Pages are built on demand from whatever photos_ holds at that moment. An index outside the
  // list yields an empty widget instead of reading past the end.
  pager_->setBuilder([this](int index) -> QWidget* {
    if (index < 0 || index >= photos_.candidates.size()) return new QWidget;
    const QString url = photos_.candidates[index];
    // The URL is captured by value because photos_ may have changed by the time the image fails.
    // The alive token stops a late failure from reaching a destroyed header; the placeholder is
    // returned either way.
    auto* image = new core::DorvCachedImage(
        url, [] { return new QWidget; },
        [this, alive = lifetime_.token(), url]() -> QWidget* {
          if (alive) photoFailed(url);
          return new HeroPlaceholder;
        },
        core::kDecodeAtBoxWidth);
    auto* tap = new core::KeyTapDetector(image, [this, index] { openFullscreen(index); });
    tap->setObjectName(QStringLiteral("wallHeroPhoto_%1").arg(index));
    tap->setAccessibleName(wall_.name);
    return tap;
  });
  controller_->attach(pager_);
  peek_ = new core::PagePeekHint(controller_, pager_, this);
  // Code here sets index_ before it jumps the pager, so the resulting signal finds the same page
  // and returns without a second updateChrome().
  connect(pager_, &platform::ui::PageView::currentPageChanged, this, [this](int page) {
    if (page == index_) return;
    index_ = page;
    updateChrome();
  });
  placeholder_ = new HeroPlaceholder;
  placeholder_->setParent(this);
  overlay_ = new Overlay(this);

  previous_ = chevronButton(QStringLiteral("wallHeroPrevious"), QStringLiteral("chevron_left"));
  previous_->setParent(this);
  next_ = chevronButton(QStringLiteral("wallHeroNext"), QStringLiteral("chevron_right"));
  next_->setParent(this);
  connect(previous_, &QPushButton::clicked, this, [this] { goToPage(index_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { goToPage(index_ + 1); });

  text_ = new QWidget(this);
  text_->setObjectName(QStringLiteral("wallHeroText"));
  auto* column = new QVBoxLayout(text_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  if (sector_) {
    // The crumb back to the whole wall.
    auto* crumbRow = new QWidget;
    auto* row = new QHBoxLayout(crumbRow);
    row->setContentsMargins(10, 4, 8, 4);
    row->setSpacing(4);
    row->addWidget(new core::MaterialIcon(QStringLiteral("landscape"), 16, Qt::white));
    QLabel* name = overPhotoLabel(13, QFont::Bold);
    name->setText(core::CensorContext::censor(this, wall_.name));
    row->addWidget(name);
    row->addWidget(new core::MaterialIcon(QStringLiteral("chevron_right"), 16, Qt::white));
    crumbRow->setStyleSheet(QStringLiteral("background: rgba(0,0,0,100); border-radius: 12px;"));
    crumbRow->setAttribute(Qt::WA_StyledBackground);
    auto* crumb = new core::KeyTapDetector(crumbRow, [this] {
      if (backToArea_) backToArea_();
    });
    crumb->setObjectName(QStringLiteral("wallAreaCrumb"));
    crumb_ = crumb;
    column->addWidget(crumb, 0, Qt::AlignLeft);
  }
  title_ = overPhotoLabel(28, QFont::ExtraBold);
  title_->setObjectName(QStringLiteral("wallHeroTitle"));
  title_->setWordWrap(true);
  column->addWidget(title_);
  subtitleRow_ = new QWidget;
  auto* sub = new QHBoxLayout(subtitleRow_);
  sub->setContentsMargins(0, 0, 0, 0);
  sub->setSpacing(4);
  sub->addWidget(new core::MaterialIcon(QStringLiteral("location_on"), 16, QColor(255, 255, 255, 220)));
  subtitle_ = overPhotoLabel(14, QFont::Medium);
  subtitle_->setObjectName(QStringLiteral("wallHeroSubtitle"));
  subtitle_->setMinimumWidth(0);
  sub->addWidget(subtitle_, 1);
  column->addWidget(subtitleRow_);
  // On a wall page swipes and taps go through the texts to the photos; a sector page's crumb takes them.
  if (!sector_) text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The rock label in the subtitle is localized, so a language change has to rebuild the texts.
  core::onLanguageChange(this, [this] { updateChrome(); });
  // This has to follow the creation of the children, since it ends in place(), which touches the
  // hint, overlay, chevrons and text block. With no photos yet, it shows the placeholder until a
  // refresh finds some.
  rebuildPager();
}

// A sector page uses the sector's cover alone and does not fall back to the wall's photos when
// there is none.
QStringList WallHeroContent::ownPhotos() const {
  if (sector_) {
    const std::optional<QString> cover = wall_.sectorCoverUrl(*sector_);
    return cover ? QStringList{*cover} : QStringList{};
  }
  return wall_.coverPhotoCandidates();
}

// The id and the photo count are compared before the move, because wall_ is overwritten right
// after. photos_ still holds the old list until the scheduled refresh runs.
void WallHeroContent::setWall(WallEntity wall, std::optional<WallSector> sector) {
  const bool sameWall = wall.id == wall_.id;
  const qsizetype oldCount = wall_.coverPhotoCandidates().size();
  wall_ = std::move(wall);
  sector_ = std::move(sector);
  const platform::async::AliveToken alive = lifetime_.token();
  if (!sameWall) {
    // Failures are remembered per wall, so another wall starts with an empty set and at its first
    // photo.
    failed_.clear();
    index_ = 0;
    platform::async::frameHooks().addPostFrameCallback([this, alive] {
      if (alive && controller_->isAttached()) controller_->jumpToPage(0);
    });
  } else if (wall_.coverPhotoCandidates().size() != oldCount) {
    // Photos were added or removed: keep the current page inside the photos that remain.
    platform::async::frameHooks().addPostFrameCallback([this, alive] {
      if (!alive || !controller_->isAttached()) return;
      const int count = int(photos_.candidates.size());
      if (count == 0) {
        index_ = 0;
      } else if (index_ >= count) {
        // If page 4 was showing and three photos remain, index_ becomes 2. It is set before the
        // jump so that the page signal is ignored and updateChrome() below does the update.
        index_ = count - 1;
        controller_->jumpToPage(index_);
      }
      updateChrome();
    });
  }
  scheduleRefresh();
}

void WallHeroContent::setTitleInset(int inset) {
  titleInset_ = inset;
  place();
}

// An empty result means no credit: the wall's own photos normally have no entry in the credits,
// and value() gives an empty string for a missing key or index.
QString WallHeroContent::currentCredit() const {
  if (photos_.candidates.isEmpty()) return {};
  return photos_.credits.value(photos_.candidates.value(index_));
}

// Only a whole wall asks for place photos; a sector page keeps to its own cover.
void WallHeroContent::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  QList<GooglePlacePhoto> place;
  if (!sector_) {
    QStringList own = ownPhotos();
    own.removeDuplicates();
    // Only distinct photos that have not failed are counted. With three own photos of which one
    // failed, n is 2 and three place photos are wanted instead of two.
    int n = 0;
    for (const QString& url : own)
      if (!url.isEmpty() && !failed_.contains(url)) ++n;
    const int wanted = placePhotosWanted(n);
    if (wanted > 0) {
      const auto photos = ref.watch(wallResolvedPlacePhotosProvider(WallPlaceQuery::of(wall_, wanted)));
      // An error or a value that is not there yet leaves the place list empty, so the wall's own
      // photos show without waiting.
      if (!photos.hasError())
        if (const QList<GooglePlacePhoto>* value = photos.valueOrNull()) place = value->mid(0, wanted);
    }
  }
  const HeroPhotos next = heroPhotos(ownPhotos(), place, failed_);
  // Only the URLs are compared: a changed credit needs new texts from updateChrome() but no new
  // pages. photos_ is assigned before rebuildPager() because that method and the page builder read
  // it.
  const bool changed = next.candidates != photos_.candidates;
  photos_ = next;
  if (changed) rebuildPager();
  updateChrome();
}

// The position is kept rather than the photo. If the last of four pages is showing and one photo
// drops out, index_ goes from 3 to 2 and the pager jumps there.
void WallHeroContent::rebuildPager() {
  const int count = int(photos_.candidates.size());
  index_ = count == 0 ? 0 : std::clamp(index_, 0, count - 1);
  pager_->setPageCount(count);
  pager_->setUserScrollable(count >= 2);
  peek_->setPageCount(count);
  peek_->setVisible(count > 0);
  placeholder_->setVisible(count == 0);
  if (count > 0 && pager_->currentPage() != index_) pager_->jumpToPage(index_);
  place();
}

// The index is clamped again since this also runs outside a rebuild, from page changes, language
// changes and post-frame callbacks.
void WallHeroContent::updateChrome() {
  const int count = int(photos_.candidates.size());
  index_ = count == 0 ? 0 : std::clamp(index_, 0, count - 1);
  overlay_->setCurrent(index_);
  overlay_->update();
  previous_->setVisible(count >= 2 && index_ > 0);
  next_->setVisible(count >= 2 && index_ < count - 1);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QString title = sector_ ? sector_->name : wall_.name;
  title_->setText(core::CensorContext::censor(this, title));
  QString subtitle;
  const QString rock = wall_.rock && !wall_.rock->isEmpty() ? outdoor::rockLabel(l, *wall_.rock) : QString();
  if (sector_) {
    subtitle = rock;
  } else {
    QStringList parts;
    if (wall_.location && !wall_.location->isEmpty()) parts << *wall_.location;
    if (!rock.isEmpty()) parts << rock;
    subtitle = parts.join(QStringLiteral(" · "));
  }
  subtitle = core::CensorContext::censor(this, subtitle);
  // The 40 px cover the 16 px left margin, the 16 px icon, the 4 px gap and 4 px to spare. At
  // width 400 and inset 68 the text gets 292 px; the tooltip keeps the full text.
  subtitle_->setText(
      subtitle_->fontMetrics().elidedText(subtitle, Qt::ElideRight, std::max(40, width() - titleInset_ - 40)));
  subtitle_->setToolTip(core::plainToolTip(subtitle));
  subtitleRow_->setVisible(!subtitle.isEmpty());
  const QString credit = currentCredit();
  if (credit_) {
    credit_->deleteLater();
    credit_ = nullptr;
  }
  if (!credit.isEmpty()) {
    credit_ = new GooglePhotoCredit(credit);
    credit_->setObjectName(QStringLiteral("wallHeroCredit"));
    // The credit goes above the title, but below the crumb when there is one.
    static_cast<QVBoxLayout*>(text_->layout())->insertWidget(crumb_ ? 1 : 0, credit_, 0, Qt::AlignLeft);
  }
  // Placing comes last because a wrapped title, a hidden subtitle or a credit changes the height
  // of the text block.
  place();
}

// index_ is left alone here; it follows through currentPageChanged as the pager moves.
void WallHeroContent::goToPage(int index) {
  const int count = int(photos_.candidates.size());
  if (!controller_->isAttached() || count <= 1) return;
  controller_->animateToPage(std::clamp(index, 0, count - 1), kPageMs, QEasingCurve::OutCubic);
}

// The call comes from the image's error builder, while that page is still in use, so the list
// changes only after the frame. Evicting the URL drops the loader's entry for it.
void WallHeroContent::photoFailed(const QString& url) {
  core::imageLoaderOf(this)->evict(QUrl(url));
  const platform::async::AliveToken alive = lifetime_.token();
  platform::async::frameHooks().addPostFrameCallback([this, alive, url] {
    // The same URL can fail more than once before the pager is rebuilt; only the first report
    // schedules a refresh.
    if (!alive || failed_.contains(url)) return;
    failed_.insert(url);
    scheduleRefresh();
  });
  // Asking for a frame keeps the callback from waiting until something else causes one.
  platform::async::frameHooks().scheduleFrame();
}

void WallHeroContent::openFullscreen(int index) {
  const int count = int(photos_.candidates.size());
  if (count == 0) return;
  auto* menu =
      new core::ContentMenuButton(core::ReportTarget::wall, QStringLiteral("walls/") + wall_.id, wall_.creatorId);
  menu->setIconColour(core::AppColorsX::col(this).textSecondary);
  menu->setMetrics(44, 44, 22);
  // The index was captured when the page was built and the list may have shrunk since, hence the
  // clamp.
  WallPhotoViewerScreen* viewer = WallPhotoViewerScreen::open(this, photos_.candidates, std::clamp(index, 0, count - 1),
                                                              wall_.name, photos_.credits, {menu});
  // Without a viewer nobody takes over the menu button, so it is deleted here.
  if (!viewer) {
    delete menu;
    return;
  }
  // The viewer may already be gone when the menu action finishes, so the callback holds a guarded
  // pointer. A result of none leaves the viewer open.
  QPointer<WallPhotoViewerScreen> guarded(viewer);
  menu->setAfterAction([guarded](core::ContentMenuResult result) {
    if (result != core::ContentMenuResult::none && guarded) guarded->close();
  });
}

void WallHeroContent::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  place();
}

// This dark fill is what shows while a photo loads, because the loading widget is an empty one.
void WallHeroContent::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x10, 0x14, 0x1c));
}

// The raise order matters: the shade lies over the photos, and the chevrons and texts lie over the
// shade.
void WallHeroContent::place() {
  const QRect all = rect();
  peek_->setGeometry(all);
  placeholder_->setGeometry(all);
  overlay_->setGeometry(all);
  overlay_->raise();
  // The chevrons sit midway in the band between the collapsed bar and the text block.
  const int bandTop = WallDetailScreen::kCollapsedHeader;
  // At a height of 280 the band runs from 56 to 208, which puts the 36 px chevrons at y 114. The
  // max keeps the band from turning upside down once the header is lower than 128 px.
  const int bandBottom = std::max(bandTop, height() - 72);
  const int y = (bandTop + bandBottom) / 2 - previous_->height() / 2;
  previous_->move(8, y);
  next_->move(width() - next_->width() - 8, y);
  previous_->raise();
  next_->raise();
  const int textWidth = std::max(0, width() - 16 - titleInset_);
  // The title wraps, so the height depends on the width. The layout reports no positive value when
  // it has no height for a width, and then the size hint is used.
  const int textHeight = text_->layout()->heightForWidth(textWidth) > 0 ? text_->layout()->heightForWidth(textWidth)
                                                                        : text_->sizeHint().height();
  // The block is anchored 16 px above the bottom edge. If it is 90 px high, it starts at 174 in a
  // 280 px header and at 44 in a 150 px one, where it is hidden.
  const int textTop = height() - 16 - textHeight;
  text_->setGeometry(16, textTop, textWidth, textHeight);
  text_->raise();
  // Once the header has shrunk so far that the block would reach the collapsed bar, the bar would
  // cut the title and the location would run under the back button: the block leaves instead.
  text_->setVisible(textTop >= WallDetailScreen::kCollapsedHeader);
}

}  // namespace dorv::walls

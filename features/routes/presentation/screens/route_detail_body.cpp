/*
 * Shows one route as a page: a bar with menu, QR and edit buttons above a scroll view whose
 * sections are placed by hand in one or two columns. The constructor builds the fixed section
 * containers once, and the rebuild methods empty and refill them from route_. New route data comes
 * in through setRoute(), while the user, administrator mode, favourite state and wall come in
 * through refresh(), which also updates the map card and the bar buttons. photoIndex_ is shared by
 * the number chips and the photo pager. Callbacks that may outlive the page check a token of
 * lifetime_, which the destructor ends.
 */
#include "features/routes/presentation/screens/route_detail_body.h"

#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/admin_provider.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/utils/route_tag_utils.h"
#include "core/utils/time_ago.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/badges.h"
#include "core/widgets/content_menu_button.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/map/presentation/wall_routes_map.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/routes/domain/edit_route_result.h"
#include "features/routes/presentation/screens/route_detail_chips.h"
#include "features/routes/presentation/screens/route_detail_layout.h"
#include "features/routes/presentation/widgets/route_map_cards.h"
#include "features/routes/presentation/widgets/route_page_kit.h"
#include "features/routes/presentation/widgets/attempts_panel.h"
#include "features/routes/presentation/widgets/route_comments_section.h"
#include "features/routes/presentation/widgets/route_community_stats_card.h"
#include "features/routes/presentation/routes_style.h"
#include "features/routes/presentation/widgets/tappable_grade.h"
#include "features/routes/presentation/widgets/route_photo_pager.h"
#include "features/routes/presentation/share/route_post_card.h"
#include "features/routes/presentation/share/route_qr_sheet.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/widgets/route_fullscreen_photo_viewer.h"
#include "features/walls/presentation/providers/favorites.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/animated.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/note_host.h"
#include "platform/ui/scroll_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorv::routes {

namespace {

constexpr int kTopBar = 56;
// Added above each visible section, the first included, so a hidden section leaves no double gap.
constexpr int kSectionGap = 12;
// Added once below the lowest section, in both arrangements.
constexpr int kEndSpace = 100;
constexpr int kColumnsTop = 8;

// Empties a layout: its widgets go (later, as a handler of theirs may be running), nested layouts
// with their widgets.
void clearLayout(QLayout* layout) {
  // takeAt() hands the item over to the caller, so each branch has to delete it; the loop ends
  // when the layout returns null.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once because deleteLater() waits for the event loop; until then the old widget
      // would still show beside its replacement.
      w->hide();
      w->deleteLater();
      delete item;
    } else if (QLayout* inner = item->layout()) {
      clearLayout(inner);
      // A nested layout is its own layout item, so `inner` and `item` are the same object and must
      // be deleted once.
      delete inner;
    } else {
      delete item;
    }
  }
}

// A round icon button of the top bar.
QPushButton* barButton(const QString& name, const QString& icon, QColor core::AppColors::*colour) {
  auto* button = new QPushButton(icon);
  button->setObjectName(name);
  button->setFont(core::materialIconFont(22));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(44, 44);
  // The colour is passed as a pointer to a member of AppColors, not as a value, so the callback
  // looks it up again in the colours then in force.
  core::onThemeChange(button, [button, colour] {
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg((core::AppColorsX::col(button).*colour).name()));
  });
  return button;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The sections in one column, or from 1100 px the photos on the left and the rest on the right.

class RouteDetailBody::Sections final : public QWidget {
 public:
  explicit Sections(RouteDetailBody* body) : body_(body) { setObjectName(QStringLiteral("routeSections")); }
  void setSections(QList<QWidget*> sections) {
    sections_ = std::move(sections);
    // The sections become plain children without a QLayout; their geometry comes from place()
    // alone.
    for (QWidget* w : sections_) w->setParent(this);
    relayout();
  }
  // Asks with the same arguments as place(), so the answer matches the arrangement on screen.
  // Change both together.
  bool twoColumns() const { return usesTwoColumns(body_->windowWidth(), int(sections_.size()) + 2); }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of place() that moves nothing. Rounding up keeps a fractional height from cutting
  // off the last pixel.
  int heightForWidth(int width) const override { return int(std::ceil(place(width, false))); }
  QSize sizeHint() const override { return {width(), heightForWidth(width())}; }
  void relayout() {
    place(width(), true);
    // Tells the surrounding scroll view that the needed height may have changed; placing the
    // children alone would leave its range as it was.
    updateGeometry();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }
  bool event(QEvent* event) override {
    // With no QLayout here, Qt posts LayoutRequest to this widget when a child's size hint
    // changes, for example when comments grow. Without this the sections below would keep their
    // old positions.
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
  }

 private:
  static int heightOf(QWidget* w, int width) {
    // The order matters: wrapped text needs its height for the actual width, a fixed height comes
    // next, and the size hint is the last resort.
    if (w->hasHeightForWidth()) return w->heightForWidth(width);
    if (w->minimumHeight() == w->maximumHeight()) return w->minimumHeight();
    return w->sizeHint().height();
  }
  // Places the sections (when `apply`) and gives the height they need.
  double place(int width, bool apply) const {
    // The window's width chooses the arrangement and the side padding, while `width` is the space
    // being divided, so the two must not be swapped.
    const double W = body_->windowWidth();
    double bottom = 0;
    if (!usesTwoColumns(W, int(sections_.size()) + 2)) {
      const double side = core::contentSidePadding(W, kRouteContentMaxWidth);
      // Never negative: a width of 20 with 16 on either side would give -12 and becomes 0.
      const int inner = std::max(0, int(std::round(width - 2 * side)));
      double y = 0;
      for (QWidget* w : sections_) {
        // isHidden() is true only for sections not meant to be shown. isVisible() would also be
        // false for the others before the page itself is shown, and nothing would be placed.
        if (w->isHidden()) continue;
        // Two visible sections 200 and 100 high lie at y = 12 and y = 224; the bottom is 324, and
        // with kEndSpace the height returned is 424.
        y += kSectionGap;
        const int h = heightOf(w, inner);
        if (apply) w->setGeometry(int(std::round(side)), int(std::round(y)), inner, h);
        y += h;
      }
      bottom = y;
    } else {
      const TwoColumnWidths cols = twoColumnWidths(width);
      // Centres the pair of columns together with the gap between them.
      const double x0 = (width - cols.total()) / 2;
      const double top = kColumnsTop;
      double left = top, right = top;
      bool first = true;
      for (QWidget* w : sections_) {
        if (w->isHidden()) continue;
        // The first visible section takes the left column and the later ones stack on the right,
        // so the order given to setSections() decides what stands on the left.
        const bool inLeft = first;
        first = false;
        double& y = inLeft ? left : right;
        const int cw = int(std::round(inLeft ? cols.left : cols.right));
        y += kSectionGap;
        const int h = heightOf(w, cw);
        if (apply) w->setGeometry(int(std::round(inLeft ? x0 : x0 + cols.left + cols.gap)), int(std::round(y)), cw, h);
        y += h;
      }
      // The taller column sets the height. A left section of 500 ends at 8 + 12 + 500 = 520, two
      // right ones of 200 end at 432, so the result is 520 + 100 = 620.
      bottom = std::max(left, right);
    }
    return bottom + kEndSpace;
  }

  RouteDetailBody* body_;
  QList<QWidget*> sections_;
};

// The order of construction matters: barTitle_ and sections_ must exist before buildSections(),
// which sets the title text and lays the sections out, and the language and theme callbacks come
// last because they use the buttons and the section containers.
RouteDetailBody::RouteDetailBody(QString wallId, ClimbingRoute route, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), route_(std::move(route)) {
  setObjectName(QStringLiteral("routeDetailBody"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  bar_ = new core::FrostedAppBar(QString(), this);
  bar_->setObjectName(QStringLiteral("routeDetailBar"));
  bar_->setToolbarHeight(kTopBar);
  bar_->setBackFallback(QStringLiteral("/walls"));
  barTitle_ =
      pages::themedLabel(QStringLiteral("routeBarTitle"), [](const core::AppTheme& t) { return t.titleMedium; });
  // Starts fully transparent; setTitleVisible() fades it in once the page is scrolled far enough.
  barTitleFade_ = new platform::ui::AnimatedOpacity(barTitle_, 0);
  bar_->setTitleWidget(barTitleFade_);
  menuSlot_ = new QWidget;
  auto* menuRow = new QHBoxLayout(menuSlot_);
  menuRow->setContentsMargins(0, 0, 0, 0);
  auto* menu = new core::ContentMenuButton(core::ReportTarget::route,
                                           core::WallSpacePaths::routeDoc(wallId_, route_.id), route_.creatorId);
  menu->setObjectName(QStringLiteral("routeContentMenu"));
  menu->setMetrics(44, 44, 22);
  // Any outcome other than `none` closes the page, as far as the router allows it; a menu merely
  // dismissed leaves it open.
  menu->setAfterAction([this](core::ContentMenuResult result) {
    if (result == core::ContentMenuResult::none) return;
    if (platform::router::Router* router = platform::router::Router::of(this)) router->maybePop();
  });
  menuRow->addWidget(menu);
  auto* qr = barButton(QStringLiteral("routeQrButton"), QStringLiteral("qr_code_2"), &core::AppColors::textSecondary);
  // Reads route_ at the moment of the click, so a name or grade brought by a later setRoute()
  // reaches the QR sheet.
  connect(qr, &QPushButton::clicked, this,
          [this] { showRouteQrSheet(this, wallId_, route_.id, route_.name, core::gradeLabel(this, route_.grade)); });
  qrButton_ = qr;
  auto* edit = barButton(QStringLiteral("routeEditButton"), QStringLiteral("edit"), &core::AppColors::accent);
  connect(edit, &QPushButton::clicked, this, [this] {
    platform::router::Router* router = platform::router::Router::of(this);
    if (!router) return;
    // The edit page may return its answer after this widget is gone, so the callback holds a token
    // and tests it before touching `this`.
    const platform::async::AliveToken alive = lifetime_.token();
    // The route travels along as a copy, so the edit page has the data without reading it first.
    router->push(core::routeEditLocation({wallId_, route_.id}), std::any(route_),
                 [this, alive](const std::any& result) {
                   if (!alive) return;
                   // The pointer form of any_cast gives null for an empty or foreign result
                   // instead of throwing, so going back without an answer changes nothing. Only
                   // `deleted` leaves this page, for the wall; `saved` stays on it.
                   const auto* answer = std::any_cast<EditRouteResult>(&result);
                   if (answer && *answer == EditRouteResult::deleted)
                     core::SafeNavigation::popOrGo(this, core::wallLocation(wallId_));
                 });
  });
  editButton_ = edit;
  bar_->setActions({menuSlot_, qrButton_, editButton_});
  root->addWidget(bar_);

  scroll_ = new platform::ui::ScrollView(Qt::Vertical);
  scroll_->setObjectName(QStringLiteral("routeDetailScroll"));
  sections_ = new Sections(this);
  scroll_->setWidget(sections_);
  connect(scroll_, &platform::ui::Scrollable::scrollNotification, this,
          [this](const platform::ui::ScrollNotification& n) {
            // Notifications from nested scroll views or of horizontal movement say nothing about
            // how far the page itself has moved.
            if (n.depth != 0 || n.metrics.axis != Qt::Vertical) return;
            // The threshold is worked out afresh each time because the photo's height depends on
            // the window and on the photo shown.
            setTitleVisible(n.metrics.pixels > titleRevealThreshold(windowWidth(), mainPhotoHeight()));
          });
  root->addWidget(scroll_, 1);
  buildSections();

  // Tool tips and accessible names are set directly; the title and description sections hold
  // translated texts and are built anew.
  core::onLanguageChange(this, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    qrButton_->setToolTip(l.qrShareRoute());
    qrButton_->setAccessibleName(l.qrShareRoute());
    editButton_->setToolTip(l.routeEdit());
    editButton_->setAccessibleName(l.routeEdit());
    rebuildTitle();
    rebuildDescription();
  });
  // The chips carry their colours as literal values in a style sheet, so they have to be styled
  // again for the new look.
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
    setAutoFillBackground(true);
    rebuildTitle();
    updateChips();
  });
}

// Ending the lifetime makes the tokens held by pending router, queued and map-card callbacks
// report that the page is gone.
RouteDetailBody::~RouteDetailBody() { lifetime_.end(); }

double RouteDetailBody::windowWidth() const { return core::Adaptive::screenWidth(this); }

bool RouteDetailBody::twoColumns() const { return sections_->twoColumns(); }

double RouteDetailBody::mainPhotoHeight() const {
  // Without a photo the height is reckoned from a 4:3 shape.
  double aspect = 4.0 / 3;
  if (pager_ && !route_.imageUrls.isEmpty()) aspect = pager_->shownAspect();
  // The qualifier is needed: inside the class the plain name means this method, not the free
  // function.
  return routes::mainPhotoHeight(windowWidth(), aspect);
}

void RouteDetailBody::setTitleVisible(bool visible) {
  // Scroll notifications arrive in quick succession; without this return each one would start the
  // 150 ms fade again.
  if (visible == titleVisible_) return;
  titleVisible_ = visible;
  barTitleFade_->setOpacity(visible ? 1 : 0, 150);
}

// Makes the containers that stay for the life of the page. Later changes replace their contents,
// so pointers such as titleSection_ remain valid.
void RouteDetailBody::buildSections() {
  photosSection_ = new QWidget;
  photosSection_->setObjectName(QStringLiteral("routePhotosSection"));
  auto* photosColumn = new QVBoxLayout(photosSection_);
  photosColumn->setContentsMargins(0, 0, 0, 0);
  photosColumn->setSpacing(10);
  chips_ = new QWidget;
  chips_->setObjectName(QStringLiteral("routePhotoChips"));
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  photosColumn->addWidget(chips_);
  photoArea_ = new QWidget;
  auto* areaColumn = new QVBoxLayout(photoArea_);
  areaColumn->setContentsMargins(0, 0, 0, 0);
  photosColumn->addWidget(photoArea_);

  titleSection_ = new QWidget;
  titleSection_->setObjectName(QStringLiteral("routeTitleSection"));
  new QVBoxLayout(titleSection_);
  titleSection_->layout()->setContentsMargins(0, 0, 0, 0);
  titleSection_->layout()->setSpacing(8);

  descriptionSection_ = new QWidget;
  descriptionSection_->setObjectName(QStringLiteral("routeDescriptionSection"));
  new QVBoxLayout(descriptionSection_);
  descriptionSection_->layout()->setContentsMargins(0, 0, 0, 0);

  mapSection_ = new QWidget;
  mapSection_->setObjectName(QStringLiteral("routeMapSection"));
  new QVBoxLayout(mapSection_);
  mapSection_->layout()->setContentsMargins(0, 0, 0, 0);
  // Stays hidden, taking no space and no gap, until rebuildMap() has an image.
  mapSection_->hide();

  // The photos must come first, as the first visible section gets the left column in the wide
  // arrangement.
  sections_->setSections({photosSection_, titleSection_, new RouteAttemptsPanel(route_), descriptionSection_,
                          mapSection_,
                          new RouteCommunityStatsCard(wallId_, route_.id, route_.grade, route_.authorGrade),
                          new RouteCommentsSection(wallId_, route_.id), new RoutePostCard(route_)});
  // Comes after setSections(), because the rebuild methods ask sections_ for a new layout.
  rebuildPhotos();
  rebuildTitle();
  rebuildDescription();
}

// Compares with the old route before replacing it, then brings the sections into line. The map
// card and the bar buttons are not touched here; refresh() handles them.
void RouteDetailBody::setRoute(ClimbingRoute route) {
  const bool photosChanged = route.imageUrls != route_.imageUrls || !(route.points.size() == route_.points.size());
  route_ = std::move(route);
  // A grade set meanwhile reaches the community card's labels.
  if (auto* community = findChild<RouteCommunityStatsCard*>()) community->setGrade(route_.grade, route_.authorGrade);
  // Keeps the chosen photo when it still exists and otherwise moves to the last one: index 3 with
  // two photos left becomes 1, and with none left 0.
  const int count = int(route_.imageUrls.size());
  if (count == 0)
    photoIndex_ = 0;
  else if (photoIndex_ >= count)
    photoIndex_ = count - 1;
  // The second test catches a mismatch between widget and data: a pager must exist exactly when
  // there are photos.
  if (photosChanged || (pager_ == nullptr) != route_.imageUrls.isEmpty()) rebuildPhotos();
  rebuildTitle();
  rebuildDescription();
  if (auto* attempts = findChild<RouteAttemptsPanel*>(QStringLiteral("routeAttemptsPanel"))) attempts->setRoute(route_);
  scheduleRefresh();
}

// Switches between the pager and the no-photo box, keeping at most one of them, and moves the
// single heart button to whichever is in use. An existing pager is kept and given the new photos.
void RouteDetailBody::rebuildPhotos() {
  const int count = int(route_.imageUrls.size());
  auto* area = static_cast<QVBoxLayout*>(photoArea_->layout());
  if (count == 0) {
    if (pager_) {
      // The heart is a child of the pager, and Qt deletes children with their parent, so it must
      // be moved out before the pager goes.
      if (heart_) heart_->setParent(photoArea_);
      pager_->deleteLater();
      pager_ = nullptr;
    }
    if (!noPhoto_) {
      noPhoto_ = new RouteNoPhotoBox;
      area->addWidget(noPhoto_);
    }
    if (!heart_) heart_ = new RouteFavouriteHeart;
    heart_->setParent(noPhoto_);
    // Placed by hand 12 px from the right edge: in a box 360 wide a heart 44 wide gets x = 304.
    // The box may not have its final width yet, so resizeEvent() repeats this.
    heart_->move(noPhoto_->width() - 12 - heart_->width(), 10);
    // setParent() hides a widget, so the heart has to be shown again.
    heart_->show();
  } else {
    if (noPhoto_) {
      // Same move as above in the other direction, before the box takes the heart with it.
      if (heart_) heart_->setParent(photoArea_);
      noPhoto_->deleteLater();
      noPhoto_ = nullptr;
    }
    if (!pager_) {
      RoutePhotoPager::Options options;
      options.radius = kRouteDetailPhotoRadius;
      options.showCounter = false;
      // Ignores the width it is offered and uses the window's, so the pager's height agrees with
      // the one the title threshold is based on.
      options.height = [this](double, double aspect) { return routes::mainPhotoHeight(windowWidth(), aspect); };
      pager_ = new RoutePhotoPager(route_.imageUrls, route_.points, options);
      // A swipe reports back here, which keeps photoIndex_ and the chips in step with the pager.
      pager_->setOnIndexChanged([this](int i) {
        photoIndex_ = i;
        updateChips();
      });
      pager_->setOnPeekChanged([this](bool peek) { holdPeek_ = peek; });
      area->addWidget(pager_);
      if (!heart_) heart_ = new RouteFavouriteHeart;
      pager_->setCornerWidget(heart_);
    } else {
      pager_->setPhotos(route_.imageUrls, route_.points);
    }
    if (pager_->index() != photoIndex_) {
      // After the next frame, as the pager then has its pages.
      const platform::async::AliveToken alive = lifetime_.token();
      QMetaObject::invokeMethod(
          this,
          [this, alive] {
            // Both tests belong here, as the page may have ended or the pager been replaced by the
            // no-photo box while the call was queued. photoIndex_ is read now, so the latest
            // choice wins.
            if (alive && pager_) pager_->setIndex(photoIndex_, false);
          },
          Qt::QueuedConnection);
    }
  }
  // Both branches above leave heart_ set, so it is not null here.
  auto* heart = static_cast<RouteFavouriteHeart*>(heart_);
  heart->setOnTap([this] {
    platform::state::ProviderContainer* c = widgetRef().container();
    platform::docdb::Database* db = c ? c->read(core::databaseProvider).get() : nullptr;
    if (!uid_ || !db) return;  // nobody signed in: the heart does nothing
    // Runs detached with the favourite state known at the tap. The heart is not switched here; it
    // follows favourite_ in the next refresh().
    platform::async::detach(walls::toggleRouteFavorite(*db, *uid_, route_.id, favourite_, route_.name, wallId_, this));
  });
  // The number chips.
  QLayout* chipRow = chips_->layout();
  clearLayout(chipRow);
  // A single photo needs no chooser.
  chips_->setVisible(count >= 2);
  if (count >= 2) {
    for (int i = 0; i < count; ++i) {
      auto* chip = new QPushButton(QString::number(i + 1));
      chip->setObjectName(QStringLiteral("routePhotoChip%1").arg(i));
      chip->setCursor(Qt::PointingHandCursor);
      chip->setFixedSize(34, 30);
      connect(chip, &QPushButton::clicked, this, [this, i] { setPhotoIndex(i); });
      chipRow->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(chipRow)->addStretch(1);
  }
  updateChips();
}

void RouteDetailBody::updateChips() {
  const core::AppColors c = core::AppColorsX::col(this);
  const int shown = shownPhotoIndex(photoIndex_, int(route_.imageUrls.size()));
  // Chips already taken out by clearLayout() remain children until they are deleted, so they can
  // turn up here as well and are merely styled once more.
  for (QPushButton* chip : chips_->findChildren<QPushButton*>()) {
    // The index is read back from the label, \"3\" giving 2, so a chip's text must stay its plain
    // number counted from one.
    const int i = chip->text().toInt() - 1;
    const bool selected = i == shown;
    // The brand blue in both looks: white figures stay readable on it (the dark look's accent is
    // too light for them).
    const QColor fill = QColor::fromRgba(kRouteAccent);
    chip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                       " font-weight: 700; font-size: 13px; }")
            .arg(selected ? fill.name() : c.card.name(), selected ? QStringLiteral("#ffffff") : c.text.name(),
                 selected ? fill.name() : c.border.name()));
    // The palette repeats the colours of the style sheet; change the two together.
    QPalette pal = chip->palette();
    pal.setColor(QPalette::ButtonText, selected ? QColor(Qt::white) : c.text);
    pal.setColor(QPalette::Button, selected ? fill : c.card);
    chip->setPalette(pal);
  }
}

void RouteDetailBody::setPhotoIndex(int index) {
  // Stops a repeated choice from starting the pager's movement again. The range is not checked
  // here; the chips pass indexes of existing photos.
  if (index == photoIndex_) return;
  photoIndex_ = index;
  if (pager_) pager_->setIndex(index, true);
  updateChips();
}

void RouteDetailBody::openPhotoFullscreen(int index) {
  if (pager_) pager_->openFullscreen(index);
}

void RouteDetailBody::rebuildTitle() {
  auto* column = static_cast<QVBoxLayout*>(titleSection_->layout());
  // The section is built from scratch each time, so the labels below need no update path of their
  // own.
  clearLayout(column);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* grade = new RouteGradeChip;
  grade->setGrade(core::gradeLabel(this, route_.grade), route_.grade == ClimbingRoute::kNoGrade);
  row->addWidget(new TappableGrade(route_.grade, wallId_, route_.id, grade, route_.gradeSetAt), 0, Qt::AlignVCenter);
  QLabel* name = pages::themedLabel(QStringLiteral("routeName"),
                                    [](const core::AppTheme& t) { return t.headlineSmall.withWeight(800); });
  name->setWordWrap(true);
  name->setText(core::CensorContext::censor(this, route_.name));
  row->addWidget(name, 1);
  if (route_.hidden) row->addWidget(new core::PrivateRouteBadge(18), 0, Qt::AlignVCenter);
  column->addLayout(row);
  // The bar's title goes through the same censoring as the large one, so the two read alike.
  barTitle_->setText(core::CensorContext::censor(this, route_.name));

  if (!route_.creatorName.trimmed().isEmpty() || !route_.coAuthorIds.isEmpty()) {
    auto* authors = new QWidget;
    authors->setObjectName(QStringLiteral("routeAuthors"));
    auto* flow = new platform::ui::FlowLayout(authors, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // An author with an id but a blank name still gets a chip, though only when co-authors have
    // opened this row; with neither a name nor co-authors the row is left out.
    if (!route_.creatorName.trimmed().isEmpty() || !route_.creatorId.isEmpty())
      flow->addWidget(new core::AuthorChip({route_.creatorId, route_.creatorName}, true));
    for (const auto& [id, coName] : route_.coAuthors()) flow->addWidget(new core::AuthorChip({id, coName}));
    column->addWidget(authors);
  }

  auto* meta = new QHBoxLayout;
  meta->setSpacing(0);
  // The wall's name arrives through refresh(), so until then the line holds just the date. Wall
  // \"Hall\" with sector \"Left\" reads \"Hall · Left\", then the dot and the date.
  if (wallName_ && !wallName_->trimmed().isEmpty()) {
    QString wallText = *wallName_;
    if (route_.sectorName && !route_.sectorName->trimmed().isEmpty())
      wallText += QStringLiteral(" · ") + *route_.sectorName;
    QLabel* wall = pages::themedLabel(QStringLiteral("routeWallName"), [](const core::AppTheme& t) {
      return t.bodyMedium.withWeight(600).withColour(t.colors.accent);
    });
    wall->setText(wallText);
    meta->addWidget(new core::WallLink(wallId_, wall));
    QLabel* dot = pages::themedLabel(QStringLiteral("routeMetaDot"), [](const core::AppTheme& t) {
      return t.bodyMedium.withColour(t.colors.textSecondary);
    });
    dot->setText(QStringLiteral("  ·  "));
    meta->addWidget(dot);
  }
  QLabel* date = pages::themedLabel(QStringLiteral("routeDate"), [](const core::AppTheme& t) {
    return t.bodyMedium.withColour(t.colors.textSecondary);
  });
  date->setText(core::shortDate(this, route_.createdAt));
  meta->addWidget(date);
  meta->addStretch(1);
  column->addLayout(meta);

  const QStringList tags = core::RouteTagUtils::ordered(route_.tags);
  // The row is made only if it will hold something, as an empty widget would still cost the column
  // its spacing.
  if (route_.noMatching || route_.campus || route_.allFeet || !tags.isEmpty()) {
    auto* rules = new QWidget;
    rules->setObjectName(QStringLiteral("routeRules"));
    auto* flow = new platform::ui::FlowLayout(rules, 5, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    if (route_.noMatching)
      flow->addWidget(new core::RuleBadge(QStringLiteral("do_not_touch"), l.compBoulderNoMatching()));
    if (route_.campus) flow->addWidget(new core::RuleBadge(QStringLiteral("fitness_center"), QStringLiteral("Campus")));
    if (route_.allFeet) flow->addWidget(new core::RuleBadge(QStringLiteral("directions_walk"), l.allFeetLabel()));
    for (const QString& tag : tags)
      flow->addWidget(new RouteTagChip(tag, [this, tag] {
        if (platform::router::Router* router = platform::router::Router::of(this))
          router->push(core::wallLocation(wallId_, tag));
      }));
    column->addWidget(rules);
  }
  sections_->relayout();
}

void RouteDetailBody::rebuildDescription() {
  QLayout* column = descriptionSection_->layout();
  clearLayout(column);
  // Trimmed for the test, so a description of blanks counts as none and hides the section.
  const QString text = route_.description.value_or(QString()).trimmed();
  descriptionSection_->setVisible(!text.isEmpty());
  if (text.isEmpty()) return;
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  QLabel* heading = pages::themedLabel(QStringLiteral("routeDescriptionHeading"),
                                       [](const core::AppTheme& t) { return t.titleMedium; });
  heading->setText(core::l10nOf(this).routeDescription());
  v->addWidget(heading);
  QLabel* body =
      pages::themedLabel(QStringLiteral("routeDescriptionText"), [](const core::AppTheme& t) { return t.bodyMedium; });
  body->setWordWrap(true);
  // Dereferencing is valid here because non-empty text means the description has a value; the text
  // shown is the untrimmed one.
  body->setText(core::CensorContext::censor(this, *route_.description));
  v->addWidget(body);
  auto* card = new core::DorvCard(inner);
  card->setPadding(QMargins(16, 16, 16, 16));
  column->addWidget(card);
  sections_->relayout();
}

// Shows the route's place on the map, or a card for marking it when either coordinate is absent.
// The route's own map image goes before the wall's.
void RouteDetailBody::rebuildMap() {
  QString image;
  // Waits for the wall even if the route has its own image, so the card is not built once without
  // and again with the wall.
  if (wallKnown_) {
    if (route_.customMapImageUrl && !route_.customMapImageUrl->isEmpty())
      image = *route_.customMapImageUrl;
    else if (wallMapImage_)
      image = *wallMapImage_;
  }
  const bool placed = route_.mapX && route_.mapY;
  // Sums up what the card depends on: image \"a.png\" placed at 0.25, 0.5 gives
  // \"a.png|1|0.25|0.5\", unplaced \"a.png|0|-1|-1\", and no image an empty key.
  const QString key = image.isEmpty() ? QString()
                                      : QStringLiteral("%1|%2|%3|%4")
                                            .arg(image)
                                            .arg(placed)
                                            .arg(route_.mapX.value_or(-1))
                                            .arg(route_.mapY.value_or(-1));
  // refresh() calls this for a changed favourite too; an unchanged key keeps the existing card
  // instead of building it again.
  if (key == mapKey_) return;
  mapKey_ = key;
  QLayout* column = mapSection_->layout();
  clearLayout(column);
  mapSection_->setVisible(!image.isEmpty());
  if (image.isEmpty()) {
    sections_->relayout();
    return;
  }
  if (placed) {
    std::function<void()> open;
    // Only the wall's own map opens its viewer with this route marked.
    if (wall_ && wallMapImage_ && image == *wallMapImage_) {
      open = [this] {
        // Tested again at the tap, because refresh() clears wall_ while the wall is not known.
        if (wall_) platform::async::detach(map::showWallMapViewer(this, *wall_, route_.id));
      };
    }
    column->addWidget(new RouteMapCard(image, *route_.mapX, *route_.mapY, std::move(open)));
  } else {
    const platform::async::AliveToken alive = lifetime_.token();
    column->addWidget(new MarkOnMapCard(image, [this, alive](double x, double y) -> platform::async::Task<void> {
      if (!alive) co_return;
      co_await saveMapPlace(x, y);
    }));
  }
  sections_->relayout();
}

platform::async::Task<void> RouteDetailBody::saveMapPlace(double x, double y) {
  // The note host and the texts are taken before the write: the page may be gone after it.
  QPointer<platform::ui::NoteHost> notes = platform::ui::NoteHost::of(this);
  const QString saved = core::l10nOf(this).routeMapSaved();
  const QString failed = core::l10nOf(this).routeMapSaveFailed();
  platform::state::ProviderContainer* c = widgetRef().container();
  bool ok = false;
  try {
    // Thrown inside the try so that a missing container ends in the same failure note as a failed
    // write.
    if (!c) throw std::runtime_error("no provider container");
    const std::shared_ptr<RouteRepository> repository = c->read(routeRepositoryProvider);
    // The repository gets the route before and after, differing in the map coordinates alone. Both
    // are local copies, so a setRoute() during the wait does not disturb them; route_ itself is
    // not changed here.
    const ClimbingRoute base = route_;
    ClimbingRoute::Changes changes;
    changes.mapX = x;
    changes.mapY = y;
    const ClimbingRoute local = base.copyWith(changes);
    co_await repository->update(local, base, uid_.value_or(QString()), {}, {}, {});
    ok = true;
  } catch (...) {
    ok = false;
  }
  // From the write onwards only locals are used, not members. The QPointer is null if the note
  // host has gone, and then there is nowhere to show the outcome.
  if (!notes) co_return;
  core::DorvNoteOptions options;
  options.error = !ok;
  notes->show(core::dorvNote(notes, ok ? saved : failed, options));
}

void RouteDetailBody::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto user = ref.watch(auth::currentUserProvider);
  uid_ = user ? std::optional<QString>(user->uid) : std::nullopt;
  admin_ = ref.watch(core::adminModeEffectiveProvider);
  favourite_ = ref.watch(walls::isRouteFavoriteProvider(route_.id));
  const auto wall = ref.watch(walls::wallByIdProvider(wallId_));
  // A value still being reloaded does not count as known.
  const bool wallKnown = wall.hasValue() && !wall.isLoading();
  std::optional<QString> wallName, wallMap;
  wall_.reset();
  // There are two levels: the provider may have no value, or its value may be that there is no
  // such wall.
  if (wallKnown && wall.valueOrNull() && wall.valueOrNull()->has_value()) {
    wall_ = **wall.valueOrNull();
    wallName = core::CensorContext::censorOrNull(this, wall_->name);
    wallMap = wall_->mapImageUrl;
    // An empty image address counts as no map, so later tests need only ask whether there is a
    // value.
    if (wallMap && wallMap->isEmpty()) wallMap.reset();
  }
  // Compared before wallName_ is overwritten. The title is rebuilt only for a new name, not for
  // every change of user or favourite.
  const bool titleChanged = wallName != wallName_;
  wallKnown_ = wallKnown;
  wallName_ = wallName;
  wallMapImage_ = wallMap;
  if (titleChanged) rebuildTitle();
  // Must follow the assignments above, since it reads wallKnown_, wall_ and wallMapImage_.
  rebuildMap();
  applyActions();
  if (auto* heart = static_cast<RouteFavouriteHeart*>(heart_)) heart->setFavourite(favourite_);
}

// The menu is for signed-in users other than the author, editing for the author or an
// administrator. An administrator on someone else's route therefore sees both.
void RouteDetailBody::applyActions() {
  const bool author = uid_ && route_.isAuthor(*uid_);
  menuSlot_->setVisible(uid_.has_value() && !author);
  editButton_->setVisible(author || admin_);
}

void RouteDetailBody::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Needed just for the no-photo box; in the pager the heart is its corner widget and is not moved
  // here.
  if (noPhoto_ && heart_) heart_->move(noPhoto_->width() - 12 - heart_->width(), 10);
  // The arrangement depends on the window's width, so it is worked out again even if the sections
  // widget itself keeps its size.
  sections_->relayout();
}

}  // namespace dorv::routes

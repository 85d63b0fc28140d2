/*
 * Shows the walls that have coordinates as pins on a map, with a tappable card for the selected
 * one. Wall data enters through refresh(), which keeps the located walls, creates the map on its
 * first run and then rebuilds pins and card; taps go through select(), which rebuilds the same
 * two. Both rebuilds end in layoutOverlays(), because the map and the cards are placed by hand
 * inside body_ and not by a layout. Until the map exists the rebuilds return early, so language
 * and theme callbacks may run before refresh().
 */
#include "features/map/presentation/walls_map_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/router/locations.h"
#include "core/widgets/retire_widget.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/map/presentation/dorv_map.h"
#include "features/map/presentation/pick_location_screen.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"

namespace dorv::map {

namespace {

constexpr int kThumb = 56;

// Both coordinates must be set, since they are dereferenced later without a further check. A
// coordinate of 0 counts as present: the test is for a value, not for its size.
bool isLocated(const walls::WallEntity& wall) { return wall.lat && wall.lng; }

// The selected wall in one raised row: thumbnail, name, location, "Open wall", chevron.
QWidget* buildPeek(QWidget* context, const walls::WallEntity& wall, std::function<void()> open) {
  const core::AppColors colors = core::AppColorsX::col(context);
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  QWidget* thumb;
  if (const std::optional<QString> cover = wall.coverPhotoUrl()) {
    thumb = new core::DorvCachedImage(
        *cover, {}, [] { return new QWidget; }, kThumb * 2);
  } else {
    auto* tile = new QLabel;
    tile->setTextFormat(Qt::PlainText);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFont(core::materialIconFont(26));
    tile->setText(QStringLiteral("terrain"));
    // HexArgb carries the 0.12 opacity into the style sheet; the plain name() would write only
    // red, green and blue and make the tile solid.
    tile->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;")
                            .arg(core::withOpacity(colors.accent, 0.12).name(QColor::HexArgb), colors.accent.name()));
    thumb = tile;
  }
  thumb->setObjectName(QStringLiteral("wallPeekThumb"));
  thumb->setFixedSize(kThumb, kThumb);
  l->addWidget(thumb);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new QLabel(core::CensorContext::censor(context, wall.name));
  name->setTextFormat(Qt::PlainText);
  name->setObjectName(QStringLiteral("wallPeekName"));
  QFont bold = name->font();
  bold.setPixelSize(16);
  bold.setWeight(QFont::Bold);
  name->setFont(bold);
  core::followTextColour(name, &core::AppColors::text);
  texts->addWidget(name);
  // A location of nothing but spaces counts as absent, so the card gets no blank line.
  if (wall.location && !wall.location->trimmed().isEmpty()) {
    auto* where = new QLabel(*wall.location);
    where->setTextFormat(Qt::PlainText);
    where->setObjectName(QStringLiteral("wallPeekLocation"));
    core::followTextColour(where, &core::AppColors::textSecondary);
    texts->addWidget(where);
  }
  auto* openText = new QLabel(core::l10nOf(context).mapOpenWall());
  openText->setTextFormat(Qt::PlainText);
  openText->setObjectName(QStringLiteral("wallPeekOpen"));
  QFont strong = openText->font();
  strong.setWeight(QFont::DemiBold);
  openText->setFont(strong);
  core::followTextColour(openText, &core::AppColors::accent);
  texts->addWidget(openText);
  l->addLayout(texts, 1);
  l->addWidget(new core::MaterialIcon(QStringLiteral("chevron_right"), 24, colors.textMuted));
  // A label that reacts to text interaction would take the mouse press itself, and the card's tap
  // handler would miss it. This runs after the labels have joined the row, because findChildren()
  // sees only widgets that already have it as an ancestor.
  for (QLabel* label : row->findChildren<QLabel*>()) label->setTextInteractionFlags(Qt::NoTextInteraction);
  auto* card = new core::DorvCard(row);
  card->setObjectName(QStringLiteral("wallPeek"));
  card->setPadding(QMargins(12, 12, 12, 12));
  card->setOnTap(std::move(open));
  return card;
}

}  // namespace

// focus_ is declared before selected_, so it copies wallId before the move empties it. From then
// on focus_ stays fixed and serves only the camera, while selected_ follows the taps.
WallsMapScreen::WallsMapScreen(std::optional<QString> wallId, QWidget* parent)
    : ConsumerWidget(parent), focus_(wallId), selected_(std::move(wallId)) {
  setObjectName(QStringLiteral("wallsMapScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("wallsMapBar"));
  bar->setBackFallback(QStringLiteral("/walls"));
  root->addWidget(bar);
  body_ = new QWidget(this);
  // The children of body_ are in no layout, so its resize events are the signal to place them
  // again.
  body_->installEventFilter(this);
  root->addWidget(body_, 1);
  // The card reads its texts once, when it is built, so a new language needs a new card.
  core::onLanguageChange(this, [this, bar] {
    bar->setTitle(core::l10nOf(this).mapTitle());
    rebuildPeek();
  });
  // The chevron and the placeholder tile also take their colours at build time, which is why a
  // theme change rebuilds the card too.
  core::onThemeChange(this, [this] {
    core::fillBackground(this, core::AppColorsX::col(this).background);
    rebuildPeek();
  });
}

bool WallsMapScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::Resize) layoutOverlays();
  // The event is only observed here; body_ still receives it.
  return ConsumerWidget::eventFilter(watched, event);
}

// Example of a late list: opened for wall w7, the first run finds no such wall and uses the
// default centre; the run that brings w7 moves the camera there once; later runs leave the camera
// alone because focusApplied_ is set.
void WallsMapScreen::refresh(platform::state::WidgetRef& ref) {
  const auto walls = ref.watch(walls::allWallsProvider);
  QList<walls::WallEntity> located;
  if (const QList<walls::WallEntity>* list = walls.valueOrNull())
    for (const walls::WallEntity& wall : *list)
      if (isLocated(wall)) located.append(wall);
  // Points into the local list, which must stay unchanged for as long as the pointer is used.
  const walls::WallEntity* focused = nullptr;
  for (const walls::WallEntity& wall : located)
    if (focus_ && wall.id == *focus_) focused = &wall;
  if (!map_) {
    // The starting camera comes from the walls known at the first build.
    LatLng centre = PickLocationScreen::kDefaultCentre;
    double zoom = PickLocationScreen::kDefaultZoom;
    if (focused) {
      centre = {*focused->lat, *focused->lng};
      zoom = kFocusZoom;
      // Keeps later wall updates from pulling the camera back to the focused wall.
      focusApplied_ = true;
    }
    map_ = new DorvMap({centre, zoom, true}, body_);
    map_->setOnTap([this](LatLng) { select(std::nullopt); });
    // Once a gesture has been seen the flag stays set; camera changes made by code do not set it.
    map_->setOnCameraChanged([this](LatLng, double, bool byGesture) { userMoved_ = userMoved_ || byGesture; });
    map_->show();
  } else if (focused && !focusApplied_ && !userMoved_) {
    // The walls came after the map was first shown: the focused wall is still brought into view,
    // unless the user has moved the map meanwhile.
    focusApplied_ = true;
    map_->moveTo({*focused->lat, *focused->lng}, kFocusZoom);
  }
  located_ = located;
  rebuildPins();
  rebuildPeek();
}

void WallsMapScreen::select(std::optional<QString> wallId) {
  // A second tap on the chosen pin changes nothing, so it does not deselect. Only nullopt, sent by
  // a tap on the map, clears the selection.
  if (selected_ == wallId) return;
  selected_ = std::move(wallId);
  rebuildPins();
  rebuildPeek();
}

void WallsMapScreen::rebuildPins() {
  if (!map_) return;
  QList<MapMarker> pins;
  for (const walls::WallEntity& wall : located_) {
    const bool chosen = selected_ && *selected_ == wall.id;
    // The tap handler keeps its own copy of the id, since the next refresh() replaces located_.
    const QString id = wall.id;
    MapMarker pin =
        dorvPin({*wall.lat, *wall.lng}, {chosen ? QColor::fromRgba(kSelectedPin) : QColor::fromRgba(core::kBrandBlue),
                                         wall.name, [this, id] { select(id); }, chosen ? 52 : 44});
    // The raising loop below finds the selected pin by this name, so both must build it alike.
    pin.widget->setObjectName(QStringLiteral("wallPin_") + wall.id);
    pins.append(pin);
  }
  map_->setMarkers(pins);
  // The selected pin lies above the others.
  for (const MapMarker& m : map_->markers())
    if (selected_ && m.widget->objectName() == QStringLiteral("wallPin_") + *selected_) m.widget->raise();
  layoutOverlays();
}

void WallsMapScreen::rebuildPeek() {
  // The pointers are cleared along with the old cards, so that layoutOverlays() places only cards
  // built in this pass.
  core::retireWidget(peek_);
  peek_ = nullptr;
  core::retireWidget(empty_);
  empty_ = nullptr;
  if (!map_) return;
  if (located_.isEmpty()) {
    auto* text = new QLabel(core::l10nOf(this).mapNoWalls());
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("wallsMapEmptyText"));
    text->setWordWrap(true);
    core::followTextColour(text, &core::AppColors::text);
    auto* card = new core::DorvCard(text);
    card->setObjectName(QStringLiteral("wallsMapEmpty"));
    card->setPadding(QMargins(14, 12, 14, 12));
    empty_ = card;
    empty_->setParent(body_);
    empty_->show();
  }
  // With an empty list this loop does not run, so the empty card and the peek card are never shown
  // together. A selected id that is not among the located walls gives no card.
  for (const walls::WallEntity& wall : located_) {
    if (!selected_ || wall.id != *selected_) continue;
    const QString id = wall.id;
    // The container is looked up at the tap, not when the card is built, and without one the tap
    // does nothing.
    peek_ = buildPeek(this, wall, [this, id] {
      if (platform::state::ProviderContainer* c = widgetRef().container())
        c->read(core::routerProvider)->push(core::wallLocation(id));
    });
    peek_->setParent(body_);
    // setParent() hides a widget, so it has to be shown afterwards.
    peek_->show();
  }
  layoutOverlays();
}

void WallsMapScreen::layoutOverlays() {
  if (map_) map_->setGeometry(body_->rect());
  const int side = 12;
  const int width = body_->width() - 2 * side;
  if (empty_) {
    // Wrapped text grows taller as the width shrinks, so the height is asked for the real width
    // where the card supports that.
    const int h = empty_->hasHeightForWidth() ? empty_->heightForWidth(width) : empty_->sizeHint().height();
    empty_->setGeometry(side, side, width, h);
    empty_->raise();
  }
  // In a body of 400 by 600 with a card 80 high, the width is 400 - 24 = 376, the top edge is at
  // 600 - 80 - 12 = 508 and the map's bottom inset becomes 80 + 12 = 92.
  if (peek_) {
    const int h = peek_->hasHeightForWidth() ? peek_->heightForWidth(width) : peek_->sizeHint().height();
    peek_->setGeometry(side, body_->height() - h - side, width, h);
    peek_->raise();
  }
  // The map's attribution and its popup stand above the card, where the card cannot cover them.
  if (map_) map_->setBottomInset(peek_ ? peek_->height() + side : 0);
}

}  // namespace dorv::map

/*
 * Builds a wall's info page and keeps it in step with the wall list and the viewer. WallInfoScreen
 * watches the list, picks one of several bodies in refresh and hands it to showBody, which updates
 * a content page already on display instead of replacing it. WallInfoContent splits its column
 * into a top part, remade when the key of its fields changes, and a lower part built once. It
 * stores what the providers say in plain fields, and applyViewer writes those into the widgets, so
 * a language or wall change can redraw without reading providers again. Work that outlives a
 * widget is guarded by lifetime tokens, QPointers or a container handle.
 */
#include "features/walls/presentation/screens/wall_info_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/data/database_provider.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/admin_provider.h"
#include "core/router/locations.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/name_utils.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/buttons.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/content_menu_button.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/map/data/save_wall_location.h"
#include "features/map/presentation/location_widgets.h"
#include "features/map/presentation/pick_location_screen.h"
#include "features/map/presentation/wall_routes_map.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/users/presentation/user_providers.h"
#include "features/outdoor/domain/outdoor_pieces.h"
#include "features/walls/domain/wall_forms.h"
#include "features/walls/domain/wall_info_rules.h"
#include "features/walls/presentation/providers/favorites.h"
#include "features/walls/presentation/widgets/google_place_link_sheet.h"
#include "features/walls/presentation/widgets/wall_form_parts.h"
#include "features/walls/presentation/widgets/wall_owner_section.h"
#include "features/walls/presentation/widgets/wall_photos_editor.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/docdb/client/database.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/scroll_view.h"

namespace dorv::walls {

using platform::async::Task;

// A coroutine in two waits: the user picks a position, then it is stored. Everything needed
// afterwards (the translated text, the page, its window, the container) is captured before the
// first wait, because the context pointer must not be used after it. Cancelling the picker ends
// the coroutine with nothing saved and no note.
Task<void> pickAndSaveWallLocation(QWidget* context, WallEntity wall) {
  // Taken before any waiting: the page may be gone when the position is stored.
  QPointer<QWidget> host(context);
  // The success note goes to the window rather than the page, so it still appears if the user has
  // left the page while the save was running. The error note goes to the page itself and is
  // dropped if that is gone.
  QPointer<QWidget> window(context ? context->window() : nullptr);
  const QString saved = core::l10nOf(context).mapLocationSaved();
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  if (!container) co_return;
  // The container can disappear while the coroutine waits, so it is held through this handle, and
  // get() is asked and tested again after each wait.
  const platform::state::ContainerHandle session(container);
  std::optional<map::LatLng> start;
  // The picker starts from the stored position only if both coordinates are there; with one of
  // them missing it gets no start point.
  if (wall.lat && wall.lng) start = map::LatLng{*wall.lat, *wall.lng};
  Task<std::optional<map::LatLng>> picking = map::PickLocationScreen::open(context, start);
  const std::optional<map::LatLng> picked = co_await picking;
  if (!picked) co_return;
  try {
    platform::state::ProviderContainer* c = session.get();
    platform::docdb::Database* db = c ? c->read(core::databaseProvider).get() : nullptr;
    // Thrown inside the try so that a missing database takes the same way to the user as a failed
    // save: the catch below turns both into an error note.
    if (!db) throw std::runtime_error("the database is not available");
    Task<void> saving = map::saveWallLocation(*db, wall.id, *picked);
    co_await saving;
    // Invalidating the list is what brings the new position to the page: WallInfoScreen watches
    // this provider, and setWall then swaps the prompt for the location card.
    if (platform::state::ProviderContainer* again = session.get()) again->invalidate(allWallsProvider);
    if (window) core::showDorvNote(window, saved);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (host) core::showDorvNote(host, core::userErrorText(host, error), core::DorvNoteOptions{.error = true});
  }
}

namespace {

// Makes a wrapping label for text that may come from stored wall data, so the plain-text format is
// set before the text and markup in it shows literally. The colour is given as a pointer to a
// palette member, not as a value, so the label can look it up again when the theme changes.
QLabel* textLabel(const QString& objectName, const QString& text, int pixels, QColor core::AppColors::*role,
                  QFont::Weight weight = QFont::Normal) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPixelSize(pixels);
  f.setWeight(weight);
  label->setFont(f);
  core::setWrappedText(label, text);
  core::followTextColour(label, role);
  return label;
}

// The icon is created with an invalid colour, and the theme callback is what gives it a real one,
// read from the palette that applies to the icon itself.
core::MaterialIcon* themedIcon(const QString& name, int size, QColor core::AppColors::*role) {
  auto* icon = new core::MaterialIcon(name, size, QColor());
  core::onThemeChange(icon, [icon, role] { icon->setColor(core::AppColorsX::col(icon).*role); });
  return icon;
}

// An icon and a text.
QWidget* infoLine(const QString& objectName, const QString& icon, const QString& text) {
  auto* line = new QWidget;
  line->setObjectName(objectName);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(themedIcon(icon, 20, &core::AppColors::textSecondary), 0, Qt::AlignTop);
  // The label's name is derived from the line's: "wallInfoRock" gives "wallInfoRockText". buildTop
  // finds the label by that name to bind a translated text, so the suffix must stay the same in
  // both places.
  row->addWidget(textLabel(objectName + QStringLiteral("Text"), text, 15, &core::AppColors::text), 1);
  return line;
}

// Joins the trimmed location and country and leaves out blank ones, so no stray comma appears: "
// Arco " and "Italy" give "Arco, Italy", a blank location gives "Italy", and two blanks give an
// empty text.
QString addressOf(const WallEntity& wall) {
  QStringList parts;
  const QString location = wall.location.value_or(QString()).trimmed();
  const QString country = wall.country.trimmed();
  if (!location.isEmpty()) parts << location;
  if (!country.isEmpty()) parts << country;
  return parts.join(QStringLiteral(", "));
}

// Flattens a wall into one string so that two states can be compared with ==. showBody uses it to
// ignore a list update that left this wall as it was; a field missing from the string would change
// without the page noticing.
QString wallRevision(const WallEntity& wall) {
  QStringList parts;
  const platform::docdb::Map data = wall.toMap();
  for (auto it = data.constBegin(); it != data.constEnd(); ++it)
    parts << it.key() + QLatin1Char('=') + it.value().toString();
  // These fields are added by hand beside the ones from toMap. A missing coordinate is written as
  // 1000, which no real latitude (up to 90) or longitude (up to 180) can be, so "no position"
  // stays distinct from a wall at 0, 0.
  parts << QString::number(wall.hidden)
        << (wall.visibleSince ? wall.visibleSince->toString(Qt::ISODateWithMs) : QString())
        << QString::number(wall.routeCount) << wall.createdAt.toString(Qt::ISODateWithMs)
        << QString::number(wall.lat.value_or(1000)) << QString::number(wall.lng.value_or(1000));
  return parts.join(QLatin1Char('\n'));
}

// The opening-hours card: the seven days in order, each with its stored text or "Not set".
QWidget* openingHoursCard(const WallEntity& wall) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* title = textLabel(QStringLiteral("openingHoursTitle"), QString(), 18, &core::AppColors::text, QFont::Bold);
  core::bindText(title, [](const l10n::AppLocalizations& l) { return l.openingHours(); });
  column->addWidget(title);
  for (int weekday = 1; weekday <= 7; ++weekday) {
    auto* row = new QHBoxLayout;
    auto* day = textLabel(QStringLiteral("openingDay%1").arg(weekday), QString(), 14, &core::AppColors::textSecondary,
                          QFont::DemiBold);
    day->setWordWrap(false);
    core::bindText(day, [weekday](const l10n::AppLocalizations& l) { return internal::weekdayLabel(l, weekday); });
    row->addWidget(day);
    row->addStretch(1);
    const std::optional<QString> value = openingHoursOfDay(wall.openingHours, weekday);
    QLabel* shown = textLabel(QStringLiteral("openingValue%1").arg(weekday), value.value_or(QString()), 14,
                              value ? &core::AppColors::text : &core::AppColors::textSecondary);
    shown->setAlignment(Qt::AlignRight);
    // Stored hours are shown as they were entered and do not depend on the language. Just the "not
    // set" text is bound to it, and it has the secondary colour so that empty days recede.
    if (!value) core::bindText(shown, [](const l10n::AppLocalizations& l) { return l.hoursNotSet(); });
    row->addWidget(shown, 1);
    column->addLayout(row);
  }
  auto* card = new core::DorvCard(body);
  card->setObjectName(QStringLiteral("openingHoursCard"));
  card->setPadding(QMargins(16, 16, 16, 16));
  return card;
}

// The button is created without text and gets it from the bound label, which is passed as a
// function of the translations so it can be evaluated again for another language.
core::DorvSoftButton* softButton(const QString& objectName, const QString& icon, core::LocalText label,
                                 std::function<void()> onPressed) {
  auto* button = new core::DorvSoftButton(QString(), icon);
  button->setObjectName(objectName);
  core::bindText(button, std::move(label));
  button->setOnPressed(std::move(onPressed));
  return button;
}

// The page's content for one wall; the parts that depend on the viewer follow the providers.
// A change of the wall updates the page where it stands: the parts that show the changed fields
// are made again in their place, the rest (the owner's tools with their notes and running
// actions, the buttons) stays, and so does the scroll position.
class WallInfoContent final : public platform::state::ConsumerWidget {
 public:
  explicit WallInfoContent(WallEntity wall, QWidget* parent = nullptr)
      : ConsumerWidget(parent), wall_(std::move(wall)) {
    setObjectName(QStringLiteral("wallInfoContent"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new core::FrostedAppBar;
    bar->setObjectName(QStringLiteral("wallInfoBar"));
    bar->setBackFallback(QStringLiteral("/walls"));
    core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).wallInfoTitle()); });
    root->addWidget(bar);
    auto* scroll = new platform::ui::ScrollView(Qt::Vertical);
    scroll->setObjectName(QStringLiteral("wallInfoScroll"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column_ = column;
    column->setContentsMargins(16, 16, 16, 40);
    column->setSpacing(14);
    new core::SidePadding(this, column);
    // The key is stored together with the top it describes, so the first setWall compares against
    // what is really on display.
    topKey_ = topKey(wall_);
    top_ = buildTop();
    column->addWidget(top_);
    // 10. The owner's tools.
    column->addWidget(new WallOwnerSection(wall_));
    buildRest(column);
    column->addStretch(1);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    // Registered last because applyViewer uses the climbers title, the buttons and the author and
    // date labels without null checks; buildTop and buildRest must both have run by then.
    core::onLanguageChange(this, [this] { applyViewer(); });
  }
  // Ending the guard in the destructor body makes tokens held by callbacks turn false before the
  // members and child widgets are destroyed.
  ~WallInfoContent() override { lifetime_.end(); }

  const WallEntity& wall() const { return wall_; }
  // The wall's new state: the parts that show what changed follow it in place.
  void setWall(const WallEntity& wall) {
    // The wall is replaced even if the top stays, because the buttons below read wall_ when they
    // are pressed and must hand over the current state.
    wall_ = wall;
    const QString key = topKey(wall_);
    // A new rock type changes the key and remakes the top; a new creator name does not, and
    // applyViewer alone brings it in.
    if (key != topKey_) {
      topKey_ = key;
      auto* scroll = findChild<platform::ui::ScrollView*>(QStringLiteral("wallInfoScroll"));
      // Read before the swap, since exchanging the top changes the height of the content and can
      // move the scroll position.
      const double position = scroll ? scroll->position() : 0;
      QWidget* old = top_;
      top_ = buildTop();
      // replaceWidget puts the new top at the old one's place in the column, so the sections below
      // keep their order. It needs the old widget still in the layout and does not delete it,
      // hence the delete comes afterwards.
      column_->replaceWidget(old, top_);
      delete old;
      // The layout is run and the content resized at once, without waiting for the event loop, so
      // that the jump below is made against the new height and not the old one.
      column_->activate();
      if (scroll && scroll->widget()) {
        scroll->widget()->adjustSize();
        scroll->jumpTo(position);
      }
    }
    // Needed in both cases: a remade top has an empty climbers title and a hidden prompt, and a
    // kept one still needs the author, the date and the place button's label from the new wall.
    applyViewer();
  }

 private:
  // The key of the fields sections 1 to 9 show: they are made again when it changes.
  static QString topKey(const WallEntity& wall) {
    // Twelve significant digits keep small moves of the pin visible: 47.12346 and 47.12349 stay
    // different, while the default six digits would turn both into 47.1235. Of the sectors the
    // count is enough, because that is the part the sector line shows.
    QStringList parts{wall.lat ? QString::number(*wall.lat, 'g', 12) : QString(),
                      wall.lng ? QString::number(*wall.lng, 'g', 12) : QString(),
                      wall.competitionId.value_or(QString()),
                      addressOf(wall),
                      wall.rock.value_or(QString()),
                      QString::number(wall.sectors.size()),
                      wall.mapImageUrl.value_or(QString())};
    // The day goes in beside its text, so moving the same hours from one day to another changes
    // the key too.
    for (auto day = wall.openingHours.constBegin(); day != wall.openingHours.constEnd(); ++day)
      parts << day.key() << day.value();
    return parts.join(QLatin1Char('\n'));
  }

  // Returns a handler that looks up the router and copies wall_ at the moment of the press. The
  // lower buttons are built once and outlive changes of the wall, so a copy taken here would hand
  // an outdated wall to the next page. Without withWall the page gets just the location.
  std::function<void()> pushTo(const QString& location, bool withWall) {
    return [this, location, withWall] {
      if (platform::router::Router* router = platform::router::Router::of(this))
        router->push(location, withWall ? std::any(wall_) : std::any());
    };
  }

  // Sections 1 to 9: where the wall is, its climbers, statistics, routes map and opening hours.
  QWidget* buildTop() {
    auto* topWidget = new QWidget;
    auto* topColumn = new QVBoxLayout(topWidget);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(14);
    const QString id = wall_.id;
    const auto push = [this](QString location, bool withWall) { return pushTo(location, withWall); };
    // The earlier prompt belongs to the top that setWall is about to delete. If the new top has no
    // prompt, a pointer left over would make applyViewer use a deleted widget.
    prompt_ = nullptr;
    // 1. The owner's prompt to place the wall.
    if (!(wall_.lat && wall_.lng) && !wall_.competitionId) {
      // One missing coordinate is enough to count as unplaced, and a wall with a competition id
      // gets no prompt. The prompt and the location card below therefore exclude each other, and
      // an unplaced competition wall has neither.
      auto* texts = new QWidget;
      auto* prow = new QHBoxLayout(texts);
      prow->setContentsMargins(14, 14, 14, 14);
      prow->setSpacing(12);
      prow->addWidget(themedIcon(QStringLiteral("add_location_alt"), 26, &core::AppColors::accent), 0, Qt::AlignTop);
      auto* pcol = new QVBoxLayout;
      auto* banner = textLabel(QStringLiteral("wallInfoLocationBanner"), QString(), 14, &core::AppColors::text);
      core::bindText(banner, [](const l10n::AppLocalizations& l) { return l.mapAddLocationBanner(); });
      pcol->addWidget(banner);
      auto* action =
          textLabel(QStringLiteral("wallInfoLocationAction"), QString(), 14, &core::AppColors::accent, QFont::Bold);
      core::bindText(action, [](const l10n::AppLocalizations& l) { return l.mapSetLocation(); });
      pcol->addWidget(action);
      prow->addLayout(pcol, 1);
      const platform::async::AliveToken alive = lifetime_.token();
      prompt_ = new core::OutlinedTapBox(texts, [this, alive] {
        if (alive) platform::async::detach(pickAndSaveWallLocation(this, wall_));
      });
      prompt_->setObjectName(QStringLiteral("wallInfoLocationPrompt"));
      // Built hidden for every viewer; applyViewer shows it to the creator or in admin mode, once
      // refresh has read who is looking.
      prompt_->setVisible(false);
      topColumn->addWidget(prompt_);
    }
    // 2. Where it is.
    if (wall_.lat && wall_.lng) {
      auto* card = new map::WallLocationCard(id, map::LatLng{*wall_.lat, *wall_.lng}, 190);
      card->setObjectName(QStringLiteral("wallInfoLocationCard"));
      topColumn->addWidget(card);
    }
    // 3-5. Address, rock, sectors.
    topColumn->addWidget(infoLine(QStringLiteral("wallInfoAddress"), QStringLiteral("location_on"), addressOf(wall_)));
    if (wall_.rock && !wall_.rock->isEmpty()) {
      QWidget* rock = infoLine(QStringLiteral("wallInfoRock"), QStringLiteral("landscape"), QString());
      auto* text = rock->findChild<QLabel*>(QStringLiteral("wallInfoRockText"));
      // The binding keeps its own copy of the rock. That cannot go stale, because the rock is part
      // of the key and a change remakes this label; the sector count below works the same way.
      const QString stored = *wall_.rock;
      core::bindText(text, [stored](const l10n::AppLocalizations& l) {
        return l.outdoorRock() + QStringLiteral(": ") + outdoor::rockLabel(l, stored);
      });
      topColumn->addWidget(rock);
    }
    if (!wall_.sectors.isEmpty()) {
      QWidget* sectors = infoLine(QStringLiteral("wallInfoSectors"), QStringLiteral("list"), QString());
      const int n = int(wall_.sectors.size());
      core::bindText(sectors->findChild<QLabel*>(QStringLiteral("wallInfoSectorsText")),
                     [n](const l10n::AppLocalizations& l) { return l.outdoorSectorsCount(n); });
      topColumn->addWidget(sectors);
    }
    // 6. Climbers on this wall.
    {
      auto* body = new QWidget;
      auto* row = new QHBoxLayout(body);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(12);
      row->addWidget(themedIcon(QStringLiteral("groups"), 26, &core::AppColors::accent));
      auto* texts = new QVBoxLayout;
      climbersTitle_ =
          textLabel(QStringLiteral("wallInfoClimbersTitle"), QString(), 15, &core::AppColors::text, QFont::DemiBold);
      // Overrides the plain text set by textLabel, since applyViewer puts the pin count in bold
      // tags, which would otherwise be shown as characters. Text placed in this label must
      // therefore be escaped.
      climbersTitle_->setTextFormat(Qt::RichText);
      texts->addWidget(climbersTitle_);
      auto* desc = textLabel(QStringLiteral("wallInfoClimbersText"), QString(), 13, &core::AppColors::textSecondary);
      core::bindText(desc, [](const l10n::AppLocalizations& l) { return l.climbersOnThisWallDescription(); });
      texts->addWidget(desc);
      row->addLayout(texts, 1);
      row->addWidget(themedIcon(QStringLiteral("chevron_right"), 22, &core::AppColors::textSecondary));
      auto* card = new core::DorvCard(body);
      card->setObjectName(QStringLiteral("wallInfoClimbers"));
      card->setPadding(QMargins(14, 14, 14, 14));
      card->setOnTap(push(core::wallClimbersLocation(id), false));
      topColumn->addWidget(card);
    }
    // 7. Statistics.
    topColumn->addWidget(new WallStatsSection(id));
    // 8. The routes map or the way to add one.
    if (wall_.mapImageUrl && !wall_.mapImageUrl->isEmpty()) {
      topColumn->addWidget(new map::WallRoutesMap(wall_, std::nullopt, false, true));
    } else {
      auto* add = new core::DorvTextButton(QString());
      add->setObjectName(QStringLiteral("wallInfoAddMap"));
      add->setIconName(QStringLiteral("add_location_alt"));
      core::bindText(add, [](const l10n::AppLocalizations& l) { return l.wallAddMap(); });
      connect(add, &QPushButton::clicked, this, push(core::wallEditLocation(id), true));
      topColumn->addWidget(add, 0, Qt::AlignLeft);
    }
    // 9. Opening hours.
    if (!wall_.openingHours.isEmpty()) topColumn->addWidget(openingHoursCard(wall_));
    return topWidget;
  }

  // Sections 11 to 16: the actions, the author and the creation date (kept across changes).
  void buildRest(QVBoxLayout* column) {
    // Runs once, from the constructor. Whatever here depends on a changeable field has to read
    // wall_ late, through this, or be refreshed by applyViewer.
    const QString id = wall_.id;
    const auto push = [this](QString location, bool withWall) { return pushTo(location, withWall); };
    // 11-14. Actions.
    column->addWidget(softButton(
        QStringLiteral("wallInfoEdit"), QStringLiteral("edit"),
        [](const l10n::AppLocalizations& l) { return l.edit_info(); }, push(core::wallEditLocation(id), true)));
    addPhotos_ = new AddIndoorPhotoSoftButton(wall_);
    addPhotos_->setVisible(false);
    column->addWidget(addPhotos_);
    place_ = softButton(
        QStringLiteral("wallInfoPlace"), QStringLiteral("map"),
        [this](const l10n::AppLocalizations& l) {
          return wall_.linkedPlaceId() ? l.googleMapsPhotosLinked() : l.googleMapsPhotosAdd();
        },
        [this] { platform::async::detach(showGooglePlaceLinkSheet(this, wall_)); });
    place_->setVisible(false);
    column->addWidget(place_);
    column->addWidget(softButton(
        QStringLiteral("wallInfoReport"), QStringLiteral("flag"),
        [](const l10n::AppLocalizations& l) { return l.reportAction(); },
        [this, id] {
          platform::async::detach(
              moderation::showReportSheet(this, core::ReportTarget::wall, QStringLiteral("walls/") + id));
        }));
    // 15-16. Author and creation.
    auto* authorRow = new QHBoxLayout;
    authorRow->setSpacing(8);
    authorRow->addWidget(themedIcon(QStringLiteral("person"), 18, &core::AppColors::textSecondary));
    author_ = textLabel(QStringLiteral("wallInfoAuthor"), QString(), 14, &core::AppColors::textSecondary);
    author_->setWordWrap(false);
    // A label that does not wrap asks for the width of its whole text, so a long name would widen
    // the page. With the width hint ignored it takes just the room left between the icon and the
    // badge.
    author_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    authorRow->addWidget(author_, 1);
    // An empty slot that holds the badge's place at the end of the row; applyViewer fills or
    // clears it when the author's tier is known.
    badgeSlot_ = new QHBoxLayout;
    authorRow->addLayout(badgeSlot_);
    column->addLayout(authorRow);
    auto* createdRow = new QHBoxLayout;
    createdRow->setSpacing(8);
    createdRow->addWidget(themedIcon(QStringLiteral("calendar_today"), 18, &core::AppColors::textSecondary));
    created_ = textLabel(QStringLiteral("wallInfoCreated"), QString(), 14, &core::AppColors::textSecondary);
    createdRow->addWidget(created_, 1);
    column->addLayout(createdRow);
  }

  // Reads the providers into fields and leaves the drawing to applyViewer, so that setWall and a
  // language change can draw again from the same fields without a ref.
  void refresh(platform::state::WidgetRef& ref) override {
    if (!ref.container()) return;
    const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
    signedIn_ = user.has_value();
    // The uid must not be empty, or a user without one would pass as the creator of a wall that
    // has no creator id.
    creator_ = user && !user->uid.isEmpty() && user->uid == wall_.creatorId;
    adminMode_ = ref.watch(core::adminModeEffectiveProvider);
    adminAccess_ = ref.watch(core::adminAccessAllowedProvider);
    const auto pins = ref.watch(wallPinCountProvider(wall_.id));
    // Stays empty until a count has arrived, which keeps "not known yet" apart from a count of
    // zero.
    pins_ = pins.valueOrNull() ? std::optional<qint64>(*pins.valueOrNull()) : std::nullopt;
    // Cleared first, so an earlier author does not linger when the wall has no creator id or the
    // lookup has no value.
    author_user_.reset();
    const QString creatorId = wall_.creatorId.trimmed();
    if (!creatorId.isEmpty()) {
      const auto author = ref.watch(users::userByIdProvider(creatorId));
      // Two things can be absent here: the lookup may have no value yet, or its value may say
      // there is no such user. Both leave author_user_ empty, and the name stored on the wall is
      // shown instead.
      if (const std::optional<auth::AppUser>* found = author.valueOrNull()) author_user_ = *found;
    }
    applyViewer();
  }

  void applyViewer() {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    if (prompt_) prompt_->setVisible(creator_ || adminMode_);
    addPhotos_->setVisible(signedIn_);
    // The two admin flags are separate: the prompt follows adminMode_ and this button
    // adminAccess_, so a viewer who is not the creator can see one without the other.
    place_->setVisible(creator_ || adminAccess_);
    // The count in bold after the title, once the server has counted the pins.
    QString title = l.climbersOnThisWall().toHtmlEscaped();
    // Tests whether there is a count, not its value, so zero pins still give "· 0" in bold.
    if (pins_) title += QStringLiteral(" · <b>%1</b>").arg(*pins_);
    climbersTitle_->setText(title);
    // The user's current display name goes first; the name stored on the wall stands in while the
    // user is not loaded, is not found or has a blank name.
    QString name = author_user_ ? author_user_->displayName.trimmed() : QString();
    if (name.isEmpty()) name = wall_.creatorName;
    author_->setText(l.wallAuthor() + QStringLiteral(": ") + core::capitalizeName(name));
    // The date is taken in the viewer's time zone: a wall created at 23:30 UTC on 4 May reads 5
    // May for someone two hours ahead.
    created_->setText(l.wallCreatedDate() + QStringLiteral(": ") +
                      core::shortDate(created_, wall_.createdAt.toLocalTime()));
    // Set here as well as in the button's language binding, because linking or unlinking a place
    // changes the wall and not the language.
    place_->setText(wall_.linkedPlaceId() ? l.googleMapsPhotosLinked() : l.googleMapsPhotosAdd());
    std::optional<core::SupportTier> tier;
    if (author_user_) {
      const std::optional<int> cents =
          author_user_->supportTierCents ? std::optional<int>(int(*author_user_->supportTierCents)) : std::nullopt;
      tier = core::supportTierForUser(cents, author_user_->supportTierId);
    }
    const QString tierKey = tier ? tier->id : QString();
    // This method also runs for language and wall changes, so the badge is remade only when the
    // tier's id differs. Deleting the widget takes it out of the slot, and an author who lost the
    // tier is left with no badge.
    if (tierKey != shownTier_) {
      shownTier_ = tierKey;
      delete badge_;
      badge_ = nullptr;
      if (tier) {
        badge_ = new core::SupportTierBadge(*tier, 16);
        badgeSlot_->addWidget(badge_);
      }
    }
  }

  WallEntity wall_;
  bool signedIn_ = false, creator_ = false, adminMode_ = false, adminAccess_ = false;
  std::optional<qint64> pins_;
  std::optional<auth::AppUser> author_user_;
  // Null when the wall has a position or belongs to a competition; replaced along with the top.
  QWidget* prompt_ = nullptr;
  QLabel* climbersTitle_ = nullptr;
  AddIndoorPhotoSoftButton* addPhotos_ = nullptr;
  core::DorvSoftButton* place_ = nullptr;
  QLabel* author_ = nullptr;
  QLabel* created_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* top_ = nullptr;
  // Must describe the wall that top_ was built from, so the two are set together.
  QString topKey_;
  QHBoxLayout* badgeSlot_ = nullptr;
  QWidget* badge_ = nullptr;
  QString shownTier_;
  platform::async::LifetimeGuard lifetime_;
};

// A plain page with a back bar and a body (the missing wall, the error).
QWidget* plainPage(QWidget* body) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new core::FrostedAppBar;
  bar->setBackFallback(QStringLiteral("/walls"));
  column->addWidget(bar);
  column->addWidget(body, 1);
  return page;
}

}  // namespace

// Builds just the frame; the body is chosen by the first refresh. The optional wall is a copy
// handed over by the opener, which lets the page show content before the list has loaded.
WallInfoScreen::WallInfoScreen(QString wallId, std::optional<WallEntity> passed, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), passed_(std::move(passed)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("wallInfoScreen"));
  setAutoFillBackground(true);
  layout_->setContentsMargins(0, 0, 0, 0);
  core::onThemeChange(this, [this] { core::fillBackground(this, core::AppColorsX::col(this).background); });
}

// Chooses the body in a fixed order. A list without an error decides first: the wall found in it,
// else the handed-over copy, else "not found". While the list is loading or has failed, the copy
// is shown if there is one, and otherwise the loader or the error. A list that carries an error
// beside its old values is not used to declare a wall missing.
void WallInfoScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto walls = ref.watch(allWallsProvider);
  if (const QList<WallEntity>* all = walls.valueOrNull(); all && !walls.hasError()) {
    for (const WallEntity& wall : *all)
      if (wall.id == wallId_) {
        // Stays set for later refreshes: once the list has held the wall, its absence from a good
        // list leads to "not found" even though passed_ still has a copy.
        listed_ = true;
        return showBody(Body::content, wall);
      }
    // A wall the list held and lost is gone (deleted, or no longer readable): the handed-over
    // copy would only look alive.
    if (passed_ && !listed_) return showBody(Body::content, passed_);
    return showBody(Body::notFound, std::nullopt);
  }
  if (walls.hasError()) {
    if (passed_) return showBody(Body::content, passed_);
    return showBody(Body::error, std::nullopt, walls.error());
  }
  if (passed_) return showBody(Body::content, passed_);
  showBody(Body::loading, std::nullopt);
}

// Does the least that is needed: nothing if the same thing is already shown, an update in place if
// content follows content, and otherwise a new body in place of the old one. For content the
// caller must pass a wall, since it is dereferenced without a check; each content call in refresh
// does.
void WallInfoScreen::showBody(Body body, const std::optional<WallEntity>& wall, std::exception_ptr error) {
  if (body == body_ && body != Body::content) return;
  // The list can be delivered again because another wall changed; an equal revision means there is
  // nothing to do for this one.
  if (body == Body::content && body_ == Body::content && shown_ && wall && wallRevision(*shown_) == wallRevision(*wall))
    return;
  if (body == Body::content && body_ == Body::content && wall)
    if (auto* content = dynamic_cast<WallInfoContent*>(current_)) {
      // Remembered on the in-place path too, or the next comparison would be made against an
      // outdated wall.
      shown_ = wall;
      content->setWall(*wall);
      return;
    }
  body_ = body;
  shown_ = body == Body::content ? wall : std::nullopt;
  // Deleting the widget also takes it out of the layout, so the new body ends up alone there. On
  // the first call there is nothing to delete.
  delete current_;
  switch (body) {
    case Body::content:
      current_ = new WallInfoContent(*wall);
      break;
    case Body::loading: {
      current_ = new QWidget;
      auto* column = new QVBoxLayout(current_);
      column->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
      break;
    }
    case Body::notFound: {
      auto* text = textLabel(QStringLiteral("wallInfoNotFound"), QString(), 16, &core::AppColors::text);
      text->setAlignment(Qt::AlignCenter);
      core::bindText(text, [](const l10n::AppLocalizations& l) { return l.wallNotFound(); });
      current_ = plainPage(text);
      break;
    }
    case Body::error:
    case Body::none:
      current_ = plainPage(new core::AsyncErrorView(error));
      break;
  }
  layout_->addWidget(current_);
}

// ---------------------------------------------------------------------------------------------

WallStatsSection::WallStatsSection(QString wallId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)) {
  setObjectName(QStringLiteral("wallStatsSection"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* title = textLabel(QStringLiteral("wallStatsTitle"), QString(), 18, &core::AppColors::text, QFont::Bold);
  core::bindText(title, [](const l10n::AppLocalizations& l) { return l.wall_statistics(); });
  column->addWidget(title);
  // The order here is the row order, and refresh writes the values by index from 0 to 4. Moving or
  // adding a name needs the same change there.
  const QList<core::LocalText> names{
      [](const l10n::AppLocalizations& l) { return l.wallRouteCount(); },
      [](const l10n::AppLocalizations& l) { return l.wallStatClimbCount(); },
      [](const l10n::AppLocalizations& l) { return l.number_of_flashes_walls(); },
      [](const l10n::AppLocalizations& l) { return l.number_of_attempts_walls(); },
      [](const l10n::AppLocalizations& l) { return l.wallStatAvgDifficulty(); },
  };
  for (int i = 0; i < names.size(); ++i) {
    auto* row = new QHBoxLayout;
    QLabel* label = textLabel(QStringLiteral("wallStatLabel%1").arg(i), QString(), 14, &core::AppColors::textSecondary);
    core::bindText(label, names.at(i));
    row->addWidget(label, 1);
    // The dash stands until the first refresh with a container writes the numbers.
    QLabel* value = textLabel(QStringLiteral("wallStatValue%1").arg(i), QStringLiteral("-"), 14, &core::AppColors::text,
                              QFont::DemiBold);
    value->setWordWrap(false);
    row->addWidget(value);
    column->addLayout(row);
    labels_.append(label);
    values_.append(value);
  }
  auto* card = new core::DorvCard(body);
  card->setPadding(QMargins(16, 16, 16, 16));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(card);
}

// Gives the text a row shows, numbered as in the constructor: row 4 is the average grade. A row
// outside the list, such as -1 or 5, gives an empty string.
QString WallStatsSection::valueText(int row) const {
  return row >= 0 && row < values_.size() ? values_.at(row)->text() : QString();
}

// Routes and climb records load independently, and what has arrived is shown at once. With 12
// routes loaded and the records still pending the rows read 12, 0, 0, 0 and the average; without
// routes the first row is 0 and the last a dash.
void WallStatsSection::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto routes = ref.watch(routes::wallRoutesProvider(wallId_));
  const auto records = ref.watch(ascents::wallClimbRecordsProvider(wallId_));
  qint64 routeCount = 0;
  QString average = QStringLiteral("-");
  if (const QList<routes::ClimbingRoute>* list = routes.valueOrNull()) {
    routeCount = list->size();
    QList<std::optional<QString>> grades;
    for (const routes::ClimbingRoute& route : *list) grades.append(route.grade);
    // With no average to give, for instance when no route has a usable grade, the dash stays.
    // Otherwise the grade is passed through gradeLabel and not shown as stored.
    if (const std::optional<QString> font = averageFontGrade(grades)) average = core::gradeLabel(this, *font);
  }
  WallClimbCounts counts;
  if (const QList<platform::docdb::Map>* list = records.valueOrNull()) counts = countWallClimbs(*list);
  values_.at(0)->setText(QString::number(routeCount));
  values_.at(1)->setText(QString::number(counts.climbs));
  values_.at(2)->setText(QString::number(counts.flashes));
  values_.at(3)->setText(QString::number(counts.attempts));
  values_.at(4)->setText(average);
}

// ---------------------------------------------------------------------------------------------

AddIndoorPhotoSoftButton::AddIndoorPhotoSoftButton(WallEntity wall, QWidget* parent)
    : QWidget(parent),
      wall_(std::move(wall)),
      button_(new core::DorvSoftButton(QString(), QStringLiteral("add_a_photo"))) {
  setObjectName(QStringLiteral("wallInfoAddPhotos"));
  button_->setObjectName(QStringLiteral("wallInfoAddPhotosButton"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  // apply sets both the label and the press handler, so a language change during an upload redraws
  // the sending state and does not make the button usable again.
  core::onLanguageChange(this, [this] { apply(); });
}

// An upload may still be running when the page closes; ending the guard makes its progress
// callback return before it touches this widget.
AddIndoorPhotoSoftButton::~AddIndoorPhotoSoftButton() { lifetime_.end(); }

// Draws the button from busy_. Idle, it offers the upload; busy, it shows the sending text and has
// no handler, so a second upload cannot be started from it.
void AddIndoorPhotoSoftButton::apply() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  button_->setText(busy_ ? l.pollSending() : l.wallPhotosAdd());
  if (busy_) {
    button_->setOnPressed({});
    return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  button_->setOnPressed([this, alive] {
    if (!alive || busy_) return;
    // The upload reports back through this callback: true switches the button to its sending
    // state, false brings the label and the handler back. The token is checked first, because the
    // report can come after the widget is gone.
    platform::async::detach(pickAndUploadWallPhotos(this, wall_, [this, alive](bool busy) {
      if (!alive) return;
      busy_ = busy;
      apply();
    }));
  });
}

}  // namespace dorv::walls

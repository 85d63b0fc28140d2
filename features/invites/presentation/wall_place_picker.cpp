/*
 * Lets the user pick a wall as a meetup's place from a searchable modal sheet, and turns a wall
 * into the short place text. The picker coroutine builds the sheet around a list widget, waits for
 * the sheet to close and returns the chosen wall, or nothing. The list rereads its providers on
 * each rebuild and passes the walls through one pure function that filters and sorts them. A tap
 * on a row writes the wall into a result shared with the coroutine and then closes the sheet, in
 * that order.
 */
#include "features/invites/presentation/wall_place_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/admin_provider.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/fuzzy_search.h"
#include "core/utils/text_cut.h"
#include "core/utils/time_ago.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/invites/domain/invites_repository.h"
#include "features/walls/presentation/providers/favorites.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/scroll_view.h"

namespace dorv::invites {

// Joins name and location with a dot and cuts the result to at most kMaxPlace UTF-16 units without
// splitting a code point.
QString wallPlaceText(const walls::WallEntity& wall) {
  const QString location = wall.location.value_or(QString()).trimmed();
  QString text = wall.name.trimmed();
  // The location is left out when the name already holds it: "Nordkante" in "Bergen" gives
  // "Nordkante · Bergen", while "Bergen Nord" in "Bergen" stays "Bergen Nord". The test is
  // case-sensitive, so "bergen nord" would still get the suffix.
  if (!location.isEmpty() && !wall.name.contains(location)) text += QStringLiteral(" · ") + location;
  return core::cutAtCodePoint(text, kMaxPlace, core::TextUnit::utf16Units);
}

// Drops the walls this user may not see and those that miss the query, then puts favourites first
// and sorts each group by lower-cased name. With "Cave" as the only favourite, the input "beta",
// "Cave", "Alpha" comes out as "Cave", "Alpha", "beta".
QList<walls::WallEntity> wallPlaceChoices(const QList<walls::WallEntity>& walls, const QString& query,
                                          const QSet<QString>& favourites, bool adminMode,
                                          const std::optional<QString>& uid) {
  const QString folded = core::normalizeForSearch(query);
  QList<walls::WallEntity> kept;
  for (const walls::WallEntity& wall : walls) {
    if (!core::isVisibleTo(wall.creatorId, wall.hidden, adminMode, uid)) continue;
    // Name and location are searched as one string, so a match may lie in either. A query that
    // folds to nothing keeps every visible wall.
    if (!folded.isEmpty() &&
        !core::normalizeForSearch(wall.name + QLatin1Char(' ') + wall.location.value_or(QString())).contains(folded))
      continue;
    kept.append(wall);
  }
  // The sort is stable, so walls with equal names in the same group keep the order they came in
  // and do not swap places between rebuilds.
  std::stable_sort(kept.begin(), kept.end(), [&](const walls::WallEntity& a, const walls::WallEntity& b) {
    const bool pinA = favourites.contains(a.id);
    const bool pinB = favourites.contains(b.id);
    if (pinA != pinB) return pinA;
    // Code units, not a language's collation.
    return a.name.toLower() < b.name.toLower();
  });
  return kept;
}

namespace {

// The list of the sheet: it follows the walls, the favourites and the query live. The sheet lies in
// the window's overlay, so the list listens to the container of the page that opened it.
class WallPlaceList final : public QWidget {
 public:
  WallPlaceList(platform::state::ProviderContainer* container, std::function<void(const walls::WallEntity&)> onChoose)
      : container_(container), onChoose_(std::move(onChoose)) {
    setObjectName(QStringLiteral("wallPlaceList"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(8, 0, 8, 16);
    column_->setSpacing(0);
    if (container_) {
      // The callback ignores the values it is handed, because rebuild() reads the current state of
      // all four providers itself.
      const auto again = [this](const auto*, const auto&) { scheduleRebuild(); };
      subscriptions_.push_back(container_->listen(auth::currentUserProvider, again));
      subscriptions_.push_back(container_->listen(core::adminModeEffectiveProvider, again));
      subscriptions_.push_back(container_->listen(walls::wallFavoriteIdsProvider, again));
      subscriptions_.push_back(container_->listen(walls::allWallsProvider, again));
    }
    core::onLanguageChange(this, [this] { rebuild(); });
  }
  // Ending the lifetime makes a rebuild that is still queued return before it touches the
  // destroyed widget.
  ~WallPlaceList() override { lifetime_.end(); }
  // Typing rebuilds at once, unlike provider changes, which go through scheduleRebuild().
  void setQuery(const QString& query) {
    query_ = query;
    rebuild();
  }

 private:
  // Merges bursts of provider changes: the first one queues a rebuild and the rest return while it
  // is pending. If the user and the favourites change together, the rows are built once, after the
  // notifications.
  void scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [this, alive = lifetime_.token()] {
      if (!alive) return;
      // Cleared before the rebuild, so that a change arriving during it can queue another one.
      pending_ = false;
      rebuild();
    });
  }
  void rebuild() {
    if (!container_) return;
    const std::optional<auth::AppUser> user = container_->read(auth::currentUserProvider);
    const bool admin = container_->read(core::adminModeEffectiveProvider);
    const auto favourites = container_->read(walls::wallFavoriteIdsProvider);
    const auto all = container_->read(walls::allWallsProvider);
    // Favourites without a value count as no pins, and walls without a value as an empty list, so
    // the "none" label also shows until the walls have arrived.
    const QSet<QString> pins = favourites.valueOrNull() ? *favourites.valueOrNull() : QSet<QString>();
    const QList<walls::WallEntity> walls = all.valueOrNull() ? *all.valueOrNull() : QList<walls::WallEntity>();
    const QList<walls::WallEntity> shown =
        wallPlaceChoices(walls, query_, pins, admin, user ? std::optional<QString>(user->uid) : std::nullopt);
    // The old rows and the trailing stretch have to go first, since everything below appends to
    // the same layout.
    core::emptyLayout(column_);
    if (shown.isEmpty()) {
      QLabel* none = core::themedLabel(15, QFont::Normal, &core::AppColors::textSecondary);
      none->setObjectName(QStringLiteral("wallPlaceNone"));
      none->setAlignment(Qt::AlignCenter);
      none->setText(core::l10nOf(this).meetupPickWallNone());
      none->setContentsMargins(0, 40, 0, 40);
      column_->addWidget(none);
    }
    for (const walls::WallEntity& wall : shown) column_->addWidget(row(wall, pins.contains(wall.id)));
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    column_->addStretch(1);
  }

 private:
  QWidget* row(const walls::WallEntity& wall, bool pinned) {
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    auto* badge = new QLabel(QStringLiteral("apartment"));
    badge->setFont(core::materialIconFont(20));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(36, 36);
    core::onThemeChange(badge, [badge] {
      // The radius is half of the 36 pixel side, which makes the badge a circle. The background
      // needs the HexArgb form because the plain name() would lose its opacity.
      const QColor accent = core::AppColorsX::col(badge).accent;
      badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 18px; }")
                               .arg(accent.name(), core::withOpacity(accent, 0.12).name(QColor::HexArgb)));
    });
    layout->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The Ignored policy keeps a long text from widening the row beyond the sheet; the uncut text
    // stays readable in the "fullText" property.
    const auto elided = [](QLabel* label, const QString& text) {
      label->setText(text);
      label->setProperty("fullText", text);
      label->setMinimumWidth(20);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    };
    QLabel* name = core::themedLabel(15, QFont::Bold, &core::AppColors::text);
    name->setObjectName(QStringLiteral("wallPlaceName"));
    // Only the shown text is censored. Search, sorting and the wall handed to the caller use the
    // name as stored.
    elided(name, core::CensorContext::censor(this, wall.name));
    texts->addWidget(name);
    const QString location = wall.location.value_or(QString()).trimmed();
    if (!location.isEmpty()) {
      QLabel* sub = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
      sub->setObjectName(QStringLiteral("wallPlaceLocation"));
      elided(sub, location);
      texts->addWidget(sub);
    }
    layout->addLayout(texts, 1);
    if (pinned) {
      auto* pin = new QLabel(QStringLiteral("push_pin"));
      pin->setObjectName(QStringLiteral("wallPlacePin"));
      pin->setFont(core::materialIconFont(18));
      core::followTextColour(pin, &core::AppColors::textMuted);
      layout->addWidget(pin);
    }
    // The wall is captured by copy, because the reference points into a list that is gone once
    // rebuild() returns.
    auto* tap = new core::KeyTapDetector(content, [this, wall] { onChoose_(wall); });
    tap->setObjectName(QStringLiteral("wallPlaceRow_") + wall.id);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
  }

  // Not owned, and may be null: then nothing is subscribed and rebuild() returns without adding
  // rows.
  platform::state::ProviderContainer* container_;
  std::function<void(const walls::WallEntity&)> onChoose_;
  QVBoxLayout* column_;
  QString query_;
  bool pending_ = false;
  std::vector<platform::state::ProviderSubscription> subscriptions_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace

platform::async::Task<std::optional<walls::WallEntity>> showWallPlacePicker(QWidget* context) {
  // Shared between the row callback and this coroutine, so the result stays valid whichever of the
  // two is destroyed first.
  auto chosen = std::make_shared<std::optional<walls::WallEntity>>();
  platform::ui::DraggableSheetOptions options;
  // Minimum and initial height are the same fraction, so dragging can enlarge the sheet up to the
  // maximum but sets no smaller size than the opening one.
  options.minFraction = kPickerInitialFraction;
  options.initialFraction = kPickerInitialFraction;
  options.maxFraction = kPickerMaxFraction;
  options.background = core::AppColorsX::col(context).card;
  options.handleColour = core::withOpacity(core::AppColorsX::col(context).textMuted, 0.4);
  auto* sheet = new platform::ui::DraggableSheet(options);
  sheet->setObjectName(QStringLiteral("wallPlaceSheet"));
  sheet->setDismissible(true);

  auto* header = new QWidget;
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(20, 4, 12, 10);
  headerColumn->setSpacing(10);
  auto* titleRow = new QHBoxLayout;
  QLabel* title = core::themedLabel(20, QFont::ExtraBold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("wallPlaceTitle"));
  titleRow->addWidget(title, 1);
  auto* close = new QPushButton(QStringLiteral("close"));
  close->setObjectName(QStringLiteral("wallPlaceClose"));
  close->setFont(core::materialIconFont(22));
  close->setFlat(true);
  close->setCursor(Qt::PointingHandCursor);
  core::onThemeChange(close, [close] {
    close->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px; }")
                             .arg(core::AppColorsX::col(close).textSecondary.name()));
  });
  // Closes without a value and leaves the shared result empty, so the caller gets nothing.
  QObject::connect(close, &QPushButton::clicked, close, [close] { platform::ui::closeOverlay(close); });
  titleRow->addWidget(close);
  headerColumn->addLayout(titleRow);
  auto* search = new QLineEdit;
  search->setObjectName(QStringLiteral("wallPlaceSearch"));
  core::dorvSearchDecoration(search, QString());
  headerColumn->addWidget(search);
  sheet->setHeader(header);

  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("wallPlaceScroll"));
  auto* list = new WallPlaceList(platform::state::ProviderScope::containerOf(context),
                                 [chosen, scroll](const walls::WallEntity& wall) {
                                   *chosen = wall;
                                   // The wall must be stored before this call, because closing
                                   // ends the wait below, which then reads it.
                                   platform::ui::closeOverlay(scroll, QVariant(true));
                                 });
  scroll->setWidget(list);
  sheet->setBody(scroll);
  // With the list as context object, Qt drops the connection when the list is destroyed, so the
  // captured pointer is not used afterwards.
  QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString& text) { list->setQuery(text); });
  // These texts are set nowhere else, so a new text in the header belongs in this callback to
  // follow a language change.
  core::onLanguageChange(header, [title, close, search] {
    const l10n::AppLocalizations& l = core::l10nOf(title);
    title->setText(l.meetupPickWallTitle());
    close->setToolTip(l.commonClose());
    close->setAccessibleName(l.commonClose());
    search->setPlaceholderText(l.meetupPickWallSearch());
  });

  // The panel keeps the colour it opened with; what it holds follows a change of look.
  for (QWidget* part : {static_cast<QWidget*>(header), static_cast<QWidget*>(scroll), static_cast<QWidget*>(list)}) {
    // The palette colour set below is painted only when the widget fills its own background.
    part->setAutoFillBackground(true);
    core::onThemeChange(part, [part] {
      QPalette pal = part->palette();
      pal.setColor(QPalette::Window, core::AppColorsX::col(part).card);
      part->setPalette(pal);
    });
  }

  platform::ui::SheetOptions modal;
  modal.showDragHandle = false;
  const std::optional<QVariant> answer =
      co_await core::awaitCompletion(platform::ui::showModalSheet(context, sheet, modal));
  // A sheet closed without an answer means no choice. Past the wait, neither the context nor the
  // sheet is touched, as both may be gone by then.
  if (!answer) co_return std::nullopt;
  co_return *chosen;
}

}  // namespace dorv::invites

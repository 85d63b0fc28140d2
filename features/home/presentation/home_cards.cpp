/*
 * Builds the small cards of the home screen, most of them consumer widgets that redraw from
 * watched providers. Their refresh reads the sources, decides whether there is something to show
 * and condenses the visible values into shownKey_; an unchanged key ends the refresh, otherwise a
 * new body is built and passed with body_ to replaceSectionBody. The key "-" stands for the hidden
 * state. Translated texts are mostly not part of the key, so a language change has to clear it
 * before scheduling a refresh. Taps leave the screen through goFrom or pushFrom.
 */
#include "features/home/presentation/home_cards.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/fs_parse.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/presentation/generator_tried.h"
#include "features/home/presentation/home_layout.h"
#include "features/home/presentation/home_neighbours.h"
#include "features/home/presentation/home_rules.h"
#include "features/walls/presentation/providers/favorites.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/device/preferences_store.h"
#include "platform/router/router.h"
#include "platform/ui/scroll_view.h"

namespace dorv::home {

using core::FsParse;
using platform::docdb::Map;

namespace {

constexpr int kStartSteps = 3;
constexpr int kWallDecodeWidth = 640;

// The role is a pointer to a palette member, so the callback looks the colour up again in the
// palette of the moment instead of keeping a fixed one. The icon starts with an invalid QColor and
// depends on that callback for its real colour.
core::MaterialIcon* themedIcon(const QString& name, int size, QColor core::AppColors::*role) {
  auto* icon = new core::MaterialIcon(name, size, QColor());
  core::onThemeChange(icon, [icon, role] { icon->setColor(core::AppColorsX::col(icon).*role); });
  return icon;
}

}  // namespace

// ----- getting started -----

GettingStartedCard::GettingStartedCard(double side, QWidget* parent) : ConsumerWidget(parent), side_(side) {
  setObjectName(QStringLiteral("gettingStartedCard"));
  // The key holds just the three step states. Without clearing it, the refresh after a language
  // change would find the same key and keep the old texts.
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

// Reads the text back from the built label by its object name, so there is no second copy to keep
// in step; without such a label the result is an empty string.
QString GettingStartedCard::progressText() const {
  auto* label = findChild<QLabel*>(QStringLiteral("startProgress"));
  return label ? label->text() : QString();
}

// Runs from the cheapest reason to hide to the dearest: no user or closed in this run, then the
// stored flag, then the three loaded sources, and last the count of finished steps. Only when none
// of them applies is the key compared and the card built.
void GettingStartedCard::refresh(platform::state::WidgetRef& ref) {
  platform::state::ProviderContainer* c = ref.container();
  if (!c) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  uid_ = user ? std::optional<QString>(user->uid) : std::nullopt;
  // "-" can never equal a real key such as "100", so the next visible state is sure to be built
  // again.
  const auto hide = [this] {
    shownKey_ = QStringLiteral("-");
    replaceSectionBody(this, body_, nullptr);
  };
  if (!uid_ || closed_) return hide();
  platform::device::PreferencesStore* store = nullptr;
  try {
    store = c->read(core::sharedPreferencesProvider);
  } catch (...) {
    // No store: the card was never closed on this device.
  }
  // A missing store, a missing entry and a failing read all count as not hidden, so trouble with
  // the preferences shows the card rather than losing it.
  bool storedHidden = false;
  try {
    storedHidden = store && store->getBool(prefKey(*uid_)).value_or(false);
  } catch (...) {
    storedHidden = false;
  }
  if (storedHidden) return hide();
  const auto walls = ref.watch(walls::wallFavoriteIdsProvider);
  const auto stats = ref.watch(ascents::userRouteStatsProvider);
  const auto made = ref.watch(myRouteCountProvider);
  const bool tried = ref.watch(generatorTriedProvider);
  // All three values must be there. Taking a missing one as zero would show a finished step as
  // open until its source arrives.
  if (!walls.valueOrNull() || !stats.valueOrNull() || !made.valueOrNull()) return hide();
  const StartSteps steps =
      startStepsOf(int(walls.valueOrNull()->size()), int(stats.valueOrNull()->size()), *made.valueOrNull(), tried);
  if (steps.done() == kStartSteps) return hide();
  // One digit per step, 1 for done: a pinned wall with no try and no route gives "100", and the
  // first logged try turns it into "110" and causes a rebuild.
  const QString key = QStringLiteral("%1%2%3").arg(steps.pinnedWall).arg(steps.firstTry).arg(steps.firstRoute);
  if (key == shownKey_) return;
  shownKey_ = key;

  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(themedIcon(QStringLiteral("flag"), 22, &core::AppColors::accent));
  QLabel* title = core::themedLabel(17, QFont::Bold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("startTitle"));
  title->setText(l.startTitle());
  // The stretch gives the title the spare width, which pushes the progress text and the close
  // button to the right edge.
  header->addWidget(title, 1);
  QLabel* progress = core::themedLabel(13, QFont::DemiBold, &core::AppColors::textSecondary);
  progress->setObjectName(QStringLiteral("startProgress"));
  progress->setText(l.startProgress(steps.done(), kStartSteps));
  header->addWidget(progress);
  // The icon font draws the word "close" as a single glyph. The translated label therefore goes
  // into the tooltip and the accessible name, and the text itself must stay untranslated.
  auto* closeButton = new QPushButton(QStringLiteral("close"));
  closeButton->setObjectName(QStringLiteral("startClose"));
  closeButton->setFont(core::materialIconFont(20));
  closeButton->setFlat(true);
  closeButton->setCursor(Qt::PointingHandCursor);
  closeButton->setToolTip(l.commonClose());
  closeButton->setAccessibleName(l.commonClose());
  core::onThemeChange(closeButton, [closeButton] {
    closeButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }")
                                   .arg(core::AppColorsX::col(closeButton).textSecondary.name()));
  });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  header->addWidget(closeButton);
  column->addLayout(header);
  // The order here is the order on screen. The name is the base for two object names: the tap area
  // carries it as it is, the label gets "Done" or "Open" appended, for example "startPinWallOpen".
  const struct {
    bool done;
    QString text;
    const char* name;
  } rows[] = {{steps.pinnedWall, l.startPinWall(), "startPinWall"},
              {steps.firstTry, l.startFirstTry(), "startFirstTry"},
              {steps.firstRoute, l.startFirstRoute(), "startFirstRoute"}};
  for (const auto& step : rows) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    row->addWidget(step.done
                       ? themedIcon(QStringLiteral("check_circle"), 20, &core::AppColors::success)
                       : themedIcon(QStringLiteral("radio_button_unchecked"), 20, &core::AppColors::textSecondary));
    QLabel* text =
        core::themedLabel(14, QFont::Normal, step.done ? &core::AppColors::textSecondary : &core::AppColors::text);
    text->setObjectName(QString::fromLatin1(step.name) + (step.done ? QStringLiteral("Done") : QStringLiteral("Open")));
    text->setWordWrap(true);
    text->setText(step.text);
    // The label's own font is copied and changed, so size and weight from themedLabel stay as they
    // were.
    if (step.done) {
      QFont f = text->font();
      f.setStrikeOut(true);
      text->setFont(f);
    }
    row->addWidget(text, 1);
    // A finished step is plain text: it goes into the column without chevron and tap area. Only
    // open steps get past this point.
    if (step.done) {
      column->addWidget(line);
      continue;
    }
    row->addWidget(themedIcon(QStringLiteral("chevron_right"), 20, &core::AppColors::textSecondary));
    // The detector wraps the line and takes its place in the column, so the line must not be added
    // a second time. Whichever step is open, the tap leads to the walls.
    auto* tap = new core::KeyTapDetector(line, [this] { goFrom(this, QStringLiteral("/walls")); });
    tap->setObjectName(QString::fromLatin1(step.name));
    tap->setCursor(Qt::PointingHandCursor);
    column->addWidget(tap);
  }
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 12, 8, 12));
  replaceSectionBody(this, body_, new HomeSideBox(card, side_));
}

// Hides first and stores afterwards. closed_ is set before anything can fail, so the card stays
// shut for this run even without a container, a user or a store. The call comes from the click of
// a button inside the body being replaced.
void GettingStartedCard::close() {
  closed_ = true;
  shownKey_ = QStringLiteral("-");
  replaceSectionBody(this, body_, nullptr);
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c || !uid_) return;
  platform::device::PreferencesStore* store = nullptr;
  try {
    store = c->read(core::sharedPreferencesProvider);
  } catch (...) {
    return;
  }
  if (!store) return;
  // The key is computed before the coroutine starts and travels as a parameter, so the write never
  // touches this card, which may be gone before it finishes. The store is a plain pointer and has
  // to outlive the write.
  platform::async::detach([](platform::device::PreferencesStore* s, QString key) -> platform::async::Task<void> {
    try {
      platform::async::Task<void> writing = s->setBool(key, true);
      co_await writing;
    } catch (...) {
      // Closed for this run at least.
    }
  }(store, prefKey(*uid_)));
}

// ----- compact statistics -----

MiniStat::MiniStat(const QString& objectName, const QString& value, const QString& label, const QString& icon,
                   QColor colour, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
  // The content sits in a card and the card fills this widget without margins. Object name, cursor
  // and tap action belong to the inner card, so a lookup by name finds the card, not the MiniStat
  // around it.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new core::MaterialIcon(icon, 22, colour), 0, Qt::AlignHCenter);
  QLabel* number = core::themedLabel(24, QFont::Bold, &core::AppColors::text);
  // The number can be found by the card's name plus "Value", for example "homeStatSendsValue".
  number->setObjectName(objectName + QStringLiteral("Value"));
  number->setAlignment(Qt::AlignCenter);
  number->setText(value);
  column->addWidget(number);
  QLabel* caption = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  caption->setAlignment(Qt::AlignCenter);
  caption->setText(label);
  column->addWidget(caption);
  auto* card = new core::DorvCard(content);
  card->setObjectName(objectName);
  card->setPadding(QMargins(8, 12, 8, 12));
  card->setCursor(Qt::PointingHandCursor);
  card->setOnTap(std::move(onTap));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
}

// uid_ is set here and not changed afterwards; another user needs a new CompactStats. refresh uses
// it just to decide whether to show anything, while the numbers come from the watched providers.
CompactStats::CompactStats(std::optional<QString> uid, QWidget* parent) : ConsumerWidget(parent), uid_(std::move(uid)) {
  setObjectName(QStringLiteral("homeCompactStats"));
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

// Both sources are watched before the first exit that depends on their values, so the arrival of
// either one can bring the statistics up.
void CompactStats::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto hide = [this] {
    shownKey_ = QStringLiteral("-");
    replaceSectionBody(this, body_, nullptr);
  };
  if (!uid_) return hide();
  const auto sends = ref.watch(ascents::userSendsProvider);
  const auto stats = ref.watch(ascents::userRouteStatsProvider);
  // Only the statistics are required. Sends that are still loading or failed count as an empty
  // list, and the cards are rebuilt once the sends change one of the three numbers.
  if (!stats.valueOrNull()) return hide();
  const QList<routes::RouteStat> sendList = sends.valueOrNull() ? *sends.valueOrNull() : QList<routes::RouteStat>();
  const QList<routes::RouteStat>& statList = *stats.valueOrNull();
  if (sendList.isEmpty() && statList.isEmpty()) return hide();
  const CompactStatValues values = compactStatsOf(sendList, statList);
  // The slashes keep the numbers apart: without them 1, 23, 4 and 12, 3, 4 would both read "1234"
  // and the second state would not be drawn.
  const QString key = QStringLiteral("%1/%2/%3").arg(values.sends).arg(values.attempts).arg(values.flashes);
  if (key == shownKey_) return;
  shownKey_ = key;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  auto* row = new QWidget;
  auto* cells = new QHBoxLayout(row);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(12);
  // One action copied into all three cards; each opens the profile on the same tab.
  const auto toProfile = [this] { goFrom(this, QStringLiteral("/profile?tab=prelezene")); };
  // Equal stretch factors in this and the next two cells share the width evenly, whatever the
  // length of the captions.
  cells->addWidget(new MiniStat(QStringLiteral("homeStatSends"), QString::number(values.sends), l.profileSends(),
                                QStringLiteral("check_circle"), c.success, toProfile),
                   1);
  cells->addWidget(new MiniStat(QStringLiteral("homeStatAttempts"), QString::number(values.attempts),
                                l.profileAttempts(), QStringLiteral("repeat"), c.accent, toProfile),
                   1);
  cells->addWidget(new MiniStat(QStringLiteral("homeStatFlashes"), QString::number(values.flashes), l.profileFlashes(),
                                QStringLiteral("bolt"), c.warning, toProfile),
                   1);
  replaceSectionBody(this, body_, new HomeSideBox(row));
}

// ----- week line -----

HomeWeekLine::HomeWeekLine(double side, QWidget* parent) : ConsumerWidget(parent), side_(side) {
  setObjectName(QStringLiteral("homeWeekLine"));
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

// Needs no user check of its own: without a list of sends the summary keeps its default value and
// goes through the same test as a loaded list without recent sends.
void HomeWeekLine::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto sends = ref.watch(ascents::userSendsProvider);
  WeekSummary week;
  // The time comes from the scheduler rather than from the system clock directly, so the seven
  // days follow whatever clock the scheduler runs on. They are measured at the moment of the
  // refresh.
  if (const QList<routes::RouteStat>* list = sends.valueOrNull())
    week = weekSummaryOf(*list, platform::async::defaultScheduler().now());
  if (week.sends == 0) {
    shownKey_ = QStringLiteral("-");
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  const QString key = QStringLiteral("%1/%2").arg(week.sends).arg(week.flashes);
  if (key == shownKey_) return;
  shownKey_ = key;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QString text = l.homeWeekSends(week.sends);
  // The flash part is added only above zero: 3 sends with 1 flash give two parts joined by the
  // dot, 3 sends without a flash just the first.
  if (week.flashes > 0) text += QStringLiteral(" · ") + l.homeWeekFlashes(week.flashes);
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(themedIcon(QStringLiteral("trending_up"), 20, &core::AppColors::success));
  QLabel* label = core::themedLabel(14, QFont::DemiBold, &core::AppColors::text);
  label->setObjectName(QStringLiteral("homeWeekText"));
  label->setText(text);
  row->addWidget(label, 1);
  replaceSectionBody(this, body_, new HomeSideBox(line, side_));
}

// ----- invitation card -----

FindBoulderCard::FindBoulderCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("findBoulderCard"));
  setFixedHeight(kHeight);
  // The card can be reached with the Tab key but does not take the focus on a click, so the ring
  // in paintEvent appears for keyboard users.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  auto* centre = new QHBoxLayout(this);
  centre->setContentsMargins(16, 0, 16, 0);
  auto* pill = new QWidget;
  pill->setObjectName(QStringLiteral("findBoulderPill"));
  // Kept because paintEvent draws the background of the pill from this widget's geometry; the
  // widget itself just holds the layout.
  pill_ = pill;
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(14, 8, 14, 8);
  row->setSpacing(8);
  row->addWidget(themedIcon(QStringLiteral("search"), 20, &core::AppColors::accent));
  QLabel* text = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  text->setObjectName(QStringLiteral("findBoulderText"));
  // Without this the label's minimum would be its full text width, and a narrow window could not
  // shrink the card below it.
  text->setMinimumWidth(1);
  row->addWidget(text, 1);
  row->addWidget(themedIcon(QStringLiteral("arrow_forward"), 20, &core::AppColors::accent));
  centre->addStretch(1);
  centre->addWidget(pill, 0, Qt::AlignVCenter);
  centre->addStretch(1);
  // The pill and ring colours are read while painting, so a repaint is enough to follow the theme.
  core::onThemeChange(this, [this] { update(); });
  // The visible text is cut with an ellipsis at 420 px, while the accessible name keeps the whole
  // label.
  core::onLanguageChange(this, [this, text] {
    const QString label = core::l10nOf(this).homeFindBoulder();
    text->setText(text->fontMetrics().elidedText(label, Qt::ElideRight, 420));
    setAccessibleName(label);
  });
  setAccessibleDescription(QString());
}

void FindBoulderCard::open() { goFrom(this, QStringLiteral("/walls")); }

// Acts on release and only inside the card, so a press can be called off by dragging the pointer
// away first.
void FindBoulderCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

// Return, the keypad's Enter and Space do what a click does. Other keys go to the base class,
// which ignores them so that a parent can handle them.
void FindBoulderCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    open();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Paints from back to front: gradient, holds, pill, focus ring. Qt paints child widgets after
// their parent, so the icons and the text end up on top of the pill drawn here.
void FindBoulderCard::paintEvent(QPaintEvent*) {
  // The picture of a climbing wall: a blue gradient set with holds.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, 20, 20);
  // The clip rounds off the gradient and also cuts holds that reach over the edge of the card.
  p.setClipPath(clip);
  QLinearGradient wall(box.topLeft(), box.bottomRight());
  wall.setColorAt(0, QColor(0x17, 0x69, 0xCC));
  wall.setColorAt(1, QColor(0x0E, 0x9F, 0x9A));
  p.fillRect(box, wall);
  static const QColor holds[] = {QColor(0xF5, 0x9E, 0x0B), QColor(0xEF, 0x44, 0x44), QColor(0x22, 0xC5, 0x5E),
                                 QColor(0xFF, 0xFF, 0xFF), QColor(0xA8, 0x55, 0xF7)};
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 26; ++i) {
    // Positions come from the index alone, so each repaint at the same size gives the same
    // picture. With a box 300 wide and 99 high, i = 3 gives x = 314 mod 300 = 14, y = 170 mod 99 =
    // 71 and r = 5 + 21 mod 8 = 10, drawn 7.5 high. The lower bound of 1 keeps fmod from dividing
    // by zero in an empty box.
    const double x = std::fmod(i * 97.0 + 23.0, std::max(1.0, box.width()));
    const double y = std::fmod(i * 53.0 + 11.0, std::max(1.0, box.height()));
    const double r = 5 + (i * 7) % 8;
    QColor c = holds[i % 5];
    c.setAlphaF(0.85);
    p.setBrush(c);
    p.drawEllipse(QPointF(x, y), r, r * 0.75);
  }
  // The pill under the search text, in the card colour.
  const QRectF pill = QRectF(pill_->geometry());
  p.setBrush(core::AppColorsX::col(this).card);
  // Half the height as corner radius turns both ends into semicircles at any pill size.
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  if (hasFocus()) {
    // The clip follows the card's edge and would thin out the antialiased outer rim of the ring.
    // The ring's centre line lies 1 px inside the box, so the 2 px pen ends exactly on its edge;
    // radius 19 instead of 20 keeps the corners parallel.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(core::AppColorsX::col(this).accent, 2));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 19, 19);
  }
}

// ----- pinned walls -----

LikedWallsRow::LikedWallsRow(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("homeLikedWalls"));
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

// Moves between four states, told apart by the key: "-" signed out, "waiting" until the pinned
// walls arrive, "invite" when there are none, and otherwise a text made of the tiles.
void LikedWallsRow::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  if (!user) {
    shownKey_ = QStringLiteral("-");
    replaceSectionBody(this, body_, nullptr);
    return;
  }
  const auto walls = ref.watch(walls::allWallsProvider);
  const auto pinned = ref.watch(walls::pinnedWallDocsProvider);
  // Cover pictures by wall id. While the list of walls is not there the map stays empty and the
  // tiles fall back to the picture stored with the pin; the covers then change the key and cause a
  // rebuild.
  QHash<QString, std::optional<QString>> covers;
  if (const QList<walls::WallEntity>* list = walls.valueOrNull())
    for (const walls::WallEntity& w : *list) covers.insert(w.id, w.coverPhotoUrl());
  if (!pinned.valueOrNull()) {
    if (shownKey_ == QStringLiteral("waiting")) return;
    shownKey_ = QStringLiteral("waiting");
    // An empty area as high as the tiles, so the sections below do not jump when the row arrives.
    auto* space = new QWidget;
    space->setFixedHeight(kHeight);
    replaceSectionBody(this, body_, space);
    return;
  }
  const QList<Map>& docs = *pinned.valueOrNull();
  if (docs.isEmpty()) {
    if (shownKey_ == QStringLiteral("invite")) return;
    shownKey_ = QStringLiteral("invite");
    replaceSectionBody(this, body_, new HomeSideBox(new FindBoulderCard));
    return;
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  struct Tile {
    QString wallId, name;
    std::optional<QString> picture;
  };
  QList<Tile> tiles;
  QString key;
  for (const Map& doc : docs) {
    Tile t;
    t.wallId = FsParse::string(doc.value(QStringLiteral("wallId")));
    const QString name = FsParse::string(doc.value(QStringLiteral("wallName")));
    // The placeholder for a nameless wall is chosen before the censoring, and the censored name
    // goes into the key, so a different result of the filter redraws the tiles.
    t.name = core::CensorContext::censor(this, name.isEmpty() ? l.homeWallLabel() : name);
    const std::optional<QString> cover = covers.value(t.wallId);
    // The wall's current cover comes first, then the address saved in the pin. With neither, the
    // picture stays unset and the terrain icon is shown. An id missing from the map gives an empty
    // optional.
    t.picture = cover && !cover->isEmpty() ? cover : FsParse::nonEmpty(doc.value(QStringLiteral("wallImageUrl")));
    // Covers what a tile shows, in order: a rename, a new cover or a changed order of pins gives
    // another key.
    key += t.wallId + QLatin1Char('|') + t.name + QLatin1Char('|') + t.picture.value_or(QString()) + QLatin1Char(';');
    tiles.append(t);
  }
  if (key == shownKey_) return;
  shownKey_ = key;
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  for (const Tile& t : tiles) {
    auto* tile = new QWidget;
    tile->setFixedSize(kTileWidth, kHeight);
    // The picture and the name band are placed by hand in the fixed-size tile, without a layout.
    // The picture is created first, so the band created later lies above it.
    auto* picture = new core::DorvNetworkImage(t.picture.value_or(QString()), kWallDecodeWidth, tile);
    picture->setGeometry(0, 0, kTileWidth, kHeight);
    // Makes a new widget on each call, since error view and placeholder need one of their own. The
    // bottom margin of 24 lifts the icon away from the name band.
    const auto terrain = [] {
      auto* holder = new QWidget;
      auto* c = new QVBoxLayout(holder);
      c->setContentsMargins(0, 0, 0, 24);
      c->addWidget(themedIcon(QStringLiteral("terrain"), 30, &core::AppColors::textSecondary), 0, Qt::AlignCenter);
      return holder;
    };
    picture->setErrorView(terrain());
    // Set only without a picture; a tile that has one keeps the image widget's own placeholder
    // while loading.
    if (!t.picture) picture->setPlaceholder(terrain());
    auto* shade = new QLabel(tile);
    shade->setObjectName(QStringLiteral("homeWallName"));
    // A QLabel guesses the format by default. Plain text makes a name with angle brackets appear
    // as it was typed.
    shade->setTextFormat(Qt::PlainText);
    shade->setWordWrap(true);
    shade->setText(t.name);
    shade->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 170); padding: 4px 8px; "
                       "font-size: 13px; font-weight: 600; }"));
    // Room for two lines plus the vertical padding. Measured after the style sheet is set, because
    // that changes the font size.
    shade->setMaximumHeight(shade->fontMetrics().lineSpacing() * 2 + 10);
    // The band starts at y = 56 of the 100 px tile.
    shade->setGeometry(0, kHeight - 44, kTileWidth, 44);
    shade->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* card = new core::DorvCard(tile);
    card->setObjectName(QStringLiteral("homeWallTile_") + t.wallId);
    card->setCursor(Qt::PointingHandCursor);
    // Copied for the tap action, because the tiles live only until the end of this refresh.
    const QString wallId = t.wallId;
    card->setOnTap([this, wallId] { pushFrom(this, core::wallLocation(wallId)); });
    row->addWidget(card);
  }
  // Takes the spare width, so a few tiles stay together at the left instead of spreading out.
  row->addStretch(1);
  auto* scroll = new platform::ui::ScrollView(Qt::Horizontal);
  scroll->setObjectName(QStringLiteral("homeLikedWallsScroll"));
  scroll->setWidget(strip);
  scroll->setFixedHeight(kHeight + 8);
  replaceSectionBody(this, body_, new HomeSideBox(scroll));
}

}  // namespace dorv::home

/*
 * Builds the card of a saved route and the cards of routes still being uploaded to a wall.
 * RouteCard lays out all that follows from its input once, in the constructor; refresh() then only
 * follows the signed-in user, the user's attempts and the favourite flag, and changes the dot and
 * the heart. The tap handlers work from the input and from what the last refresh() stored.
 * PendingRouteCards keeps nothing between updates: each refresh() throws its cards away and builds
 * new ones from the job list. Work that outlives a call runs as detached coroutines, so what they
 * use after a wait has to be copied or checked for still being alive.
 */
#include "features/routes/presentation/widgets/route_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/data/database_provider.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/content_shield.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/grade/grade_scale_provider.h"
#include "core/upload/upload_jobs.h"
#include "core/utils/docdb_short_link_store.h"
#include "core/utils/route_tag_utils.h"
#include "core/utils/short_links.h"
#include "core/widgets/badges.h"
#include "core/widgets/content_menu_button.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/interaction.h"
#include "core/widgets/network_images.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/domain/authors.h"
#include "features/routes/presentation/widgets/authors_line.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/routes/presentation/widgets/tappable_grade.h"
#include "features/routes/presentation/routes_style.h"
#include "features/routes/presentation/widgets/focused_thumb.h"
#include "features/walls/presentation/providers/favorites.h"
#include "l10n/app_localizations.h"
#include "platform/async/task.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/icon.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/text.h"

namespace dorv::routes {

namespace {

constexpr QRgb kBrandBlue = kRouteAccent;
constexpr QRgb kFlashOrange = 0xFFC2410C;

// Without a photo, while it loads and when it fails: the route icon on a pale brand blue.
QWidget* thumbPlaceholder() {
  class Placeholder final : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(core::withOpacity(QColor::fromRgba(kBrandBlue), 0.08));
      p.drawRoundedRect(rect(), 12, 12);
      platform::ui::Icon(QStringLiteral("route"), 24, QColor::fromRgba(kBrandBlue))
          .paint(p, QRectF((width() - 24) / 2.0, (height() - 24) / 2.0, 24, 24));
    }
  };
  // Returned without a parent: the caller has to put it into a widget or layout that then owns it.
  auto* w = new Placeholder;
  w->setObjectName(QStringLiteral("routeThumbPlaceholder"));
  return w;
}

// The grade in the viewer's scale, white and bold on the brand blue.
class GradePill final : public QWidget {
 public:
  explicit GradePill(QString grade, QRgb tone = kBrandBlue) : grade_(std::move(grade)), tone_(tone) {
    setObjectName(QStringLiteral("routeCardGrade"));
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // Gives the text last painted, which may be in the viewer's scale; before the first paint it
  // falls back to the grade as passed in.
  QString text() const { return shown_.isEmpty() ? grade_ : shown_; }
  QSize sizeHint() const override {
    // The text width is rounded up so that the last glyph is not cut, plus 8 px on each side: an
    // advance of 17.3 gives 18 + 16 = 34 px.
    return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(label()))) + 16, 22);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    shown_ = label();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tone_));
    p.drawRoundedRect(rect(), 8, 8);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, shown_);
  }

 private:
  // The tone also decides the text: on the brand blue the grade goes through core::gradeLabel, on
  // any other tone it is shown as passed. A new tone therefore changes more than the colour.
  QString label() const { return tone_ == kBrandBlue ? core::gradeLabel(this, grade_) : grade_; }
  QString grade_;
  QRgb tone_;
  mutable QString shown_;
};

// A tag chip: the tag's label in the accent colour, 20 px high, on the brand blue at 7 %; the
// generator's tag as its sparkle.
QWidget* tagChip(const QString& tag) {
  auto* chip = new QWidget;
  chip->setObjectName(QStringLiteral("routeCardTag"));
  chip->setAttribute(Qt::WA_StyledBackground);
  chip->setFixedHeight(20);
  // The alpha runs from 0 to 255, so 18 / 255 is the 7 %. The selector names the chip's object
  // name, which keeps the background and the radius off the label or icon inside it.
  chip->setStyleSheet(QStringLiteral("QWidget#routeCardTag { background: rgba(23,105,204,18); border-radius: 6px; }"));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(6, 0, 6, 0);
  if (core::RouteTagUtils::isGeneratorTag(tag)) {
    auto* icon = new platform::ui::IconView;
    row->addWidget(icon);
    // The icon view is created empty and gets its picture only in this callback, since the accent
    // is painted into the icon and has to be redone for each theme.
    core::onThemeChange(icon, [icon] {
      icon->setIcon(platform::ui::Icon(QStringLiteral("auto_awesome"), 14, core::AppColorsX::col(icon).accent));
    });
    return chip;
  }
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(11);
  f.setWeight(QFont::DemiBold);
  label->setFont(f);
  row->addWidget(label);
  // The label's text is set only here. The tag is captured by value because the callback is kept
  // beyond the life of the parameter.
  core::onLanguageChange(
      label, [label, tag] { label->setText(core::RouteTagUtils::localizedLabel(core::l10nOf(label), tag)); });
  core::onThemeChange(label, [label] {
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(core::AppColorsX::col(label).accent.name()));
  });
  return chip;
}

// The strings are taken by value: copyLink() detaches the task and returns, so references to its
// arguments could dangle after the first wait. Without a database the task ends and writes
// nothing.
platform::async::Task<void> writeShortLink(platform::docdb::Database* db, QString grade, QString routeId, QString name,
                                           QString wallId) {
  if (!db) co_return;
  // Both objects live in the coroutine frame and so last until the awaited write has finished.
  core::DocdbShortLinkStore store(*db);
  core::ShortLinkService service(store);
  try {
    co_await service.ensureRouteShortLink(grade, routeId, name, wallId);
  } catch (...) {
    // The link in the clipboard is made from the ids; a failed write only leaves it unresolved
    // until someone shares the route again.
  }
}

}  // namespace

// Leaves wallName and onOpen unset: a card built from this input shows no wall link, and opening
// it only navigates, unless the caller fills them in.
RouteCardInput RouteCardInput::of(const ClimbingRoute& route) {
  RouteCardInput in;
  in.wallId = route.wallId;
  in.routeId = route.id;
  in.name = route.name;
  in.grade = route.grade;
  in.creatorId = route.creatorId;
  in.creatorName = route.creatorName;
  in.coAuthorIds = route.coAuthorIds;
  in.coAuthorNames = route.coAuthorNames;
  in.tags = route.tags;
  in.noMatching = route.noMatching;
  in.allFeet = route.allFeet;
  in.campus = route.campus;
  // Only the holds of photo 0 are taken, to match the one image used below, which is the first of
  // the list. Holds of other photos would be marked in the wrong picture.
  in.points.append(holdsOfPhoto(route.points, 0));
  if (!route.imageUrls.isEmpty()) in.imageUrl = route.imageUrls.first();
  in.hidden = route.hidden;
  in.gradeSetAt = route.gradeSetAt;
  return in;
}

// A missing count is read as 0 and a missing sent flag as false. Sent with 0 attempts is a flash,
// sent with 1 or more is sent, 2 attempts without a send are tried, and nothing at all is none.
ClimbStatus climbStatus(std::optional<qint64> attempts, std::optional<bool> sent) {
  const qint64 tries = attempts.value_or(0);
  if (sent.value_or(false)) return tries == 0 ? ClimbStatus::flash : ClimbStatus::sent;
  return tries > 0 ? ClimbStatus::tried : ClimbStatus::none;
}

// A 20 px circle with a card-coloured border: a tick on orange (flash) or blue (sent), "~" on grey
// (tried).
class RouteCard::StatusDot final : public QWidget {
 public:
  using QWidget::QWidget;
  // The dot hides itself for none, so the grey fill that paintEvent() falls back to is seen for
  // tried alone.
  void setStatus(ClimbStatus status) {
    status_ = status;
    setVisible(status != ClimbStatus::none);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    const QColor fill = status_ == ClimbStatus::flash  ? QColor::fromRgba(kFlashOrange)
                        : status_ == ClimbStatus::sent ? QColor::fromRgba(kBrandBlue)
                                                       : c.textMuted;
    p.setPen(QPen(c.card, 2));
    p.setBrush(fill);
    // The 2 px border is centred on the ellipse's outline, so the ellipse is inset by 1 px to keep
    // the outer half of the border inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    if (status_ == ClimbStatus::tried) {
      QFont f = font();
      f.setPixelSize(13);
      f.setBold(true);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(rect(), Qt::AlignCenter, QStringLiteral("~"));
    } else {
      platform::ui::Icon(QStringLiteral("check"), 13, Qt::white)
          .paint(p, QRectF((width() - 13) / 2.0, (height() - 13) / 2.0, 13, 13));
    }
  }

 private:
  ClimbStatus status_ = ClimbStatus::none;
};

RouteCard::RouteCard(RouteCardInput input, QWidget* parent) : ConsumerWidget(parent), input_(std::move(input)) {
  setObjectName(QStringLiteral("routeCard_") + input_.routeId);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  // The thumbnail with the progress dot over its bottom right corner (4 px outside it).
  auto* thumbBox = new QWidget;
  // A child widget is clipped to its parent, so the box is 4 px larger than the thumbnail to leave
  // room for the part of the dot that sticks out.
  thumbBox->setFixedSize(kThumb + 4, kThumb + 4);
  // Decoded at the thumbnail's device width (and, zoomed, at the width of the photo it shows).
  auto* thumb = new FocusedThumb(input_.imageUrl, input_.points, kThumb, core::deviceWidthOf(thumbBox, kThumb),
                                 &thumbPlaceholder, thumbBox);
  thumb->setObjectName(QStringLiteral("routeCardThumb"));
  thumb->setGeometry(0, 0, kThumb, kThumb);
  // Created after the thumbnail, which puts it on top among the siblings. Its position makes its
  // right and bottom edges meet those of the box, so it overlaps the thumbnail by kDot - 4 px.
  dot_ = new StatusDot(thumbBox);
  dot_->setObjectName(QStringLiteral("routeStatusDot"));
  dot_->setGeometry(kThumb + 4 - kDot, kThumb + 4 - kDot, kDot, kDot);
  // Stays hidden until refresh() has a status to show.
  dot_->hide();
  row->addWidget(thumbBox, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  auto* first = new QHBoxLayout;
  first->setSpacing(6);
  auto* name = new platform::ui::TextView;
  name->setObjectName(QStringLiteral("routeCardName"));
  name->setPixelSize(16);
  name->setWeight(QFont::Bold);
  name->setMaxLines(1);
  // With the width hint ignored, a long name cannot widen the card; it takes the space the badge
  // and the grade leave, down to the 24 px minimum set below.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setMinimumWidth(24);
  name->setText(core::CensorContext::censor(this, input_.name));
  core::onThemeChange(name, [name] { name->setColour(core::AppColorsX::col(name).text); });
  first->addWidget(name, 1);
  if (input_.hidden) first->addWidget(new core::PrivateRouteBadge(16));
  // The grade is its own tap target: an unknown grade ("?") or one still in its window opens the
  // grade question instead of the route page.
  first->addWidget(
      new TappableGrade(input_.grade, input_.wallId, input_.routeId, new GradePill(input_.grade), input_.gradeSetAt));
  texts->addLayout(first);

  const bool anyRule = input_.noMatching || input_.allFeet || input_.campus;
  // The row is added only when it has something in it; an empty one would still cost the 6 px
  // spacing of the column.
  if (anyRule || !input_.tags.isEmpty()) {
    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    if (input_.noMatching) second->addWidget(new core::RuleIconBox(QStringLiteral("front_hand")));
    if (input_.allFeet) second->addWidget(new core::RuleIconBox(QStringLiteral("directions_walk")));
    if (input_.campus) second->addWidget(new core::RuleIconBox(QStringLiteral("do_not_step")));
    for (const QString& tag : core::RouteTagUtils::ordered(input_.tags)) second->addWidget(tagChip(tag));
    // Takes up the spare width, so that the icons and chips stay packed at the left.
    second->addStretch(1);
    texts->addLayout(second);
  }

  // The creator's name alone decides: with an empty one no authors line appears, even if there are
  // co-authors.
  const bool authors = !input_.creatorName.isEmpty();
  const bool wall = input_.wallName.has_value();
  if (authors || wall) {
    auto* third = new QHBoxLayout;
    third->setSpacing(4);
    core::TextStyle small;
    small.size = 11;
    if (authors)
      third->addWidget(
          new AuthorsLine(authorsFrom(input_.coAuthorIds, input_.coAuthorNames, input_.creatorId, input_.creatorName),
                          small, QString(), &core::AppColors::textMuted),
          3);
    if (authors && wall) {
      auto* dotLabel = new QLabel(QStringLiteral("·"));
      dotLabel->setTextFormat(Qt::PlainText);
      QFont f = dotLabel->font();
      f.setPixelSize(11);
      f.setBold(true);
      dotLabel->setFont(f);
      core::followTextColour(dotLabel, &core::AppColors::textMuted);
      third->addWidget(dotLabel);
    }
    if (wall) {
      auto* wallName = new platform::ui::TextView;
      wallName->setObjectName(QStringLiteral("routeCardWall"));
      wallName->setPixelSize(11);
      wallName->setMaxLines(1);
      wallName->setText(core::CensorContext::censor(this, *input_.wallName));
      core::onThemeChange(wallName, [wallName] { wallName->setColour(core::AppColorsX::col(wallName).textMuted); });
      auto* link = new core::WallLink(input_.wallId, wallName);
      // As with the route name, a long wall name gives way instead of widening the card.
      link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      third->addWidget(link, 2);
    }
    texts->addLayout(third);
  }
  row->addLayout(texts, 1);

  // The right column: the heart, and the report menu below it.
  auto* side = new QVBoxLayout;
  side->setSpacing(0);
  side->setContentsMargins(0, 0, 0, 0);
  heartButton_ = new QPushButton;
  heartButton_->setObjectName(QStringLiteral("routeCardHeart"));
  heartButton_->setFlat(true);
  heartButton_->setFixedSize(kSide, kSide);
  heartButton_->setCursor(Qt::PointingHandCursor);
  heartButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  heartButton_->setIconSize(QSize(20, 20));
  connect(heartButton_, &QPushButton::clicked, this, [this] { toggleFavorite(); });
  heart_ = heartButton_;
  side->addWidget(heartButton_);
  auto* menu = new core::ContentMenuButton(
      core::ReportTarget::route, core::ContentShield::routePath(input_.wallId, input_.routeId), input_.creatorId);
  menu->setMetrics(kSide, kSide, 18);
  menu->setIconColour(core::AppColorsX::col(this).textSecondary);
  menu_ = menu;
  menuSlot_ = menu;
  side->addWidget(menu);
  // Keeps the heart and the menu at the top when the texts make the card taller than the two
  // buttons.
  side->addStretch(1);
  auto* sideBox = new QWidget;
  sideBox->setFixedWidth(kSide);
  sideBox->setLayout(side);
  row->addWidget(sideBox);

  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(12, 12, 12, 12));
  // The 10 px below the face are the gap to the next card; PendingCard leaves the same gap in its
  // own painting, so both kinds line up in one list.
  card->setMargin(QMargins(0, 0, 0, 10));
  card->setOnTap([this] { open(); });
  outer->addWidget(card);
  // Covers a change of language. refresh() sets the same two texts when the favourite flag flips,
  // so a change of wording has to be made in both places.
  core::onLanguageChange(this, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    const QString label = favorite_ ? l.wallRemoveFavourite() : l.wallAddFavourite();
    heartButton_->setToolTip(label);
    heartButton_->setAccessibleName(label);
  });
  // The colour is part of the rendered icon, so a new theme needs a new icon. The same choice of
  // icon and colour stands in refresh() and must agree with this one.
  core::onThemeChange(this, [this] {
    const core::AppColors c = core::AppColorsX::col(this);
    heartButton_->setIcon(platform::ui::Icon(favorite_ ? QStringLiteral("favorite") : QStringLiteral("favorite_border"),
                                             20, favorite_ ? QColor::fromRgba(core::kErrorRed) : c.textMuted)
                              .toQIcon());
  });
  // The labels are read when the menu opens: in the language in use then.
  platform::ui::installContextMenu(card, [this]() -> QList<platform::ui::MenuAction> {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    return {{l.routeOpenRoute(), [this] { open(); }}, {l.commonCopyLink(), [this] { copyLink(); }}};
  });
}

RouteCard::~RouteCard() { lifetime_.end(); }

void RouteCard::refresh(platform::state::WidgetRef& ref) {
  // Without a container there is nothing to watch, and the card keeps the state it had.
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  signedIn_ = user.has_value();
  uid_ = user ? user->uid : QString();
  std::optional<qint64> attempts;
  std::optional<bool> sent;
  // The statistics are watched only for a signed-in user. Signed out, both values stay empty, the
  // status becomes none and the dot disappears.
  if (signedIn_) {
    const auto stat = ref.watch(ascents::routeStatProvider(input_.routeId));
    // Two kinds of absence are tested: the pointer is null when the provider has no value to give,
    // and the optional is empty when the value holds no statistics. Both leave the status at none.
    if (const std::optional<RouteStat>* mine = stat.valueOrNull(); mine && *mine) {
      attempts = (*mine)->attempts;
      sent = (*mine)->sent;
    }
  }
  status_ = climbStatus(attempts, sent);
  dot_->setStatus(status_);
  // The short circuit skips the provider when nobody is signed in, so signing out also turns the
  // heart back to its empty form.
  const bool favorite = signedIn_ && ref.watch(walls::isRouteFavoriteProvider(input_.routeId));
  // The icon and the texts are rebuilt only when the flag flips; changes of theme and language are
  // handled by the callbacks set in the constructor.
  if (favorite != favorite_) {
    favorite_ = favorite;
    const core::AppColors c = core::AppColorsX::col(this);
    heartButton_->setIcon(platform::ui::Icon(favorite_ ? QStringLiteral("favorite") : QStringLiteral("favorite_border"),
                                             20, favorite_ ? QColor::fromRgba(core::kErrorRed) : c.textMuted)
                              .toQIcon());
    const l10n::AppLocalizations& l = core::l10nOf(this);
    heartButton_->setToolTip(favorite_ ? l.wallRemoveFavourite() : l.wallAddFavourite());
    heartButton_->setAccessibleName(heartButton_->toolTip());
  }
  heartButton_->setCursor(signedIn_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RouteCard::open() {
  // The callback runs before the navigation and does not replace it. The card is still used
  // afterwards, so the callback must not destroy it.
  if (input_.onOpen) input_.onOpen();
  if (platform::router::Router* router = platform::router::Router::of(this))
    router->push(core::routeLocation({input_.wallId, input_.routeId}));
}

void RouteCard::copyLink() {
  platform::state::ProviderContainer* c = widgetRef().container();
  platform::docdb::Database* db = c ? c->read(core::databaseProvider).get() : nullptr;
  // The write is not waited for: the link below is put together from the ids alone and can be
  // copied at once, even with no database.
  platform::async::detach(writeShortLink(db, input_.grade, input_.routeId, input_.name, input_.wallId));
  // The route id comes first here, while routePath() and routeLocation() above are given the wall
  // id first. Both are strings, so the compiler would not notice a swap.
  core::copyLinkWithNotice(this, core::ShortLinkService::routeUrl(input_.routeId, input_.wallId));
}

void RouteCard::toggleFavorite() {
  // Signed out, the heart does nothing.
  if (!signedIn_) return;
  platform::state::ProviderContainer* c = widgetRef().container();
  platform::docdb::Database* db = c ? c->read(core::databaseProvider).get() : nullptr;
  if (!db) return;
  platform::async::detach(
      walls::toggleRouteFavorite(*db, uid_, input_.routeId, favorite_, input_.name, input_.wallId, this));
}

// The order matters: a failure hides everything else, and a stalled job shows the waiting text
// without a percentage. Otherwise a progress of 0.456 is rounded to 46 and appended as " · 46 %".
QString pendingRouteStatusText(const core::UploadJob& job, const l10n::AppLocalizations& l) {
  if (job.phase == core::UploadPhase::failed) return l.uploadFailed();
  if (job.stalled) return l.uploadWaiting();
  return l.uploadSending() + QStringLiteral(" · %1 %").arg(qRound(job.progress * 100));
}

namespace {

// One upload: the local photo (or a cloud), the name and grade, a 5 px bar, the state, and a
// retry once it failed.
class PendingCard final : public QWidget {
 public:
  // Draws a copy of the job as it was when the card was made. The card has no way to take a newer
  // one: PendingRouteCards replaces it on every change, so the phase can be settled here once and
  // for all.
  PendingCard(const core::UploadJob& job, std::function<void()> retry) : job_(job) {
    setObjectName(QStringLiteral("pendingRouteCard"));
    const QRgb tone = job.phase == core::UploadPhase::failed ? core::kErrorRed : kBrandBlue;
    tone_ = QColor::fromRgba(tone);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    photo_ = new QLabel;
    photo_->setTextFormat(Qt::PlainText);
    photo_->setFixedSize(54, 54);
    photo_->setAlignment(Qt::AlignCenter);
    row->addWidget(photo_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* title = new QHBoxLayout;
    auto* name = new QLabel(job.meta.value(QStringLiteral("name")).toString());
    // Left to itself, QLabel guesses whether a text is rich text; a name with markup in it has to
    // appear as it was typed.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("pendingRouteName"));
    QFont nf = name->font();
    nf.setPixelSize(15);
    nf.setBold(true);
    name->setFont(nf);
    core::followTextColour(name, &core::AppColors::text);
    title->addWidget(name, 1);
    const QString grade = job.meta.value(QStringLiteral("grade")).toString();
    if (!grade.isEmpty()) title->addWidget(new GradePill(grade, tone));
    column->addLayout(title);
    // An empty widget that only reserves the place of the bar in the layout; paintEvent() draws
    // the track and the fill at its geometry.
    bar_ = new QWidget;
    bar_->setFixedHeight(5);
    column->addWidget(bar_);
    auto* status = new QLabel;
    status->setTextFormat(Qt::PlainText);
    status->setObjectName(QStringLiteral("pendingRouteStatus"));
    QFont sf = status->font();
    sf.setPixelSize(12);
    status->setFont(sf);
    if (job.phase == core::UploadPhase::failed) {
      QPalette pal = status->palette();
      // This red is set once in the palette and is the same in both themes, unlike the text colour
      // in the other branch, which follows the theme.
      pal.setColor(QPalette::WindowText, QColor(0xB9, 0x1C, 0x1C));
      status->setPalette(pal);
    } else {
      core::followTextColour(status, &core::AppColors::textSecondary);
    }
    column->addWidget(status);
    row->addLayout(column, 1);
    if (job.phase == core::UploadPhase::failed) {
      auto* again = new QPushButton;
      again->setObjectName(QStringLiteral("pendingRouteRetry"));
      again->setFlat(true);
      again->setCursor(Qt::PointingHandCursor);
      connect(again, &QPushButton::clicked, this, [retry] { retry(); });
      core::onThemeChange(again, [again] {
        again->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; padding: 6px 8px; }")
                .arg(core::AppColorsX::col(again).accent.name()));
      });
      core::onLanguageChange(again, [again] { again->setText(core::l10nOf(again).uploadRetry()); });
      row->addWidget(again, 0, Qt::AlignVCenter);
    }
    // The only place where the status text is set; it combines the job copy held by the card with
    // the language in use.
    core::onLanguageChange(this, [this, status] { status->setText(pendingRouteStatusText(job_, core::l10nOf(this))); });
    const QString path = job.meta.value(QStringLiteral("photo")).toString();
    if (!path.isEmpty()) {
      platform::async::detach(loadPhoto(path, lifetime_.token()));
    } else {
      photo_->setPixmap(platform::ui::Icon(QStringLiteral("cloud_upload"), 24, tone_).pixmap(devicePixelRatioF()));
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    QColor border = tone_;
    border.setAlphaF(0.35);
    p.setPen(QPen(border, 1));
    p.setBrush(c.card);
    // The half pixels put the 1 px border on whole pixels, and the other 10 px at the bottom are
    // the gap to the next card, for which sizeHint() adds the same 10. In a widget 88 px high the
    // outline ends at 77.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -10.5), 20, 20);
    // The progress bar: full once failed.
    const QRectF track(bar_->geometry());
    QColor trackColour = tone_;
    trackColour.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour);
    p.drawRoundedRect(track, 2.5, 2.5);
    // The clamp keeps the fill inside the track. On a track 200 px wide a progress of 0.25 fills
    // 50 px; a failed job ignores its progress and fills all 200.
    const double done = job_.phase == core::UploadPhase::failed ? 1.0 : std::clamp(job_.progress, 0.0, 1.0);
    p.setBrush(tone_);
    p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * done, track.height()), 2.5, 2.5);
    // A parent paints before its children, so this tinted square lies behind the cloud icon. It is
    // left out once a photo fills the place.
    if (!photoLoaded_) {
      QColor well = tone_;
      well.setAlphaF(0.10);
      p.setBrush(well);
      p.drawRoundedRect(QRectF(photo_->geometry()), 12, 12);
    }
  }
  QSize sizeHint() const override { return QWidget::sizeHint() + QSize(0, 10); }

 private:
  // The path is a copy, as the constructor's own string is gone when the coroutine resumes. The
  // card may be deleted during a wait, so the token is checked after each one before any member is
  // touched.
  platform::async::Task<void> loadPhoto(QString path, platform::async::AliveToken alive) {
    QImage image;
    try {
      // Decoded no wider than the square thumbnail needs to be covered at this screen's density.
      const QSize size = co_await core::fileImageSize(path);
      if (!alive) co_return;
      // An empty size skips the decoding and leaves the image null, and it keeps a height of 0 out
      // of the division below.
      if (!size.isEmpty()) {
        const double side = 54 * devicePixelRatioF();
        // The shorter side has to reach 54 px times the screen density. At density 1 a 4000 x 2000
        // photo is decoded 108 px wide and so 54 high; a 2000 x 4000 one has ratio 0.5, raised to
        // 1, and is decoded 54 px wide and 108 high.
        const int width = int(std::ceil(side * std::max(1.0, double(size.width()) / size.height())));
        image = co_await core::fileImage(path, width);
      }
    } catch (...) {
    }
    // Placed after the catch block so that it covers the second wait as well as a wait that ended
    // in an exception.
    if (!alive) co_return;
    // An empty size, an image that could not be decoded and an exception all end here, with the
    // same cloud that a job without a photo shows.
    if (image.isNull()) {
      photo_->setPixmap(platform::ui::Icon(QStringLiteral("cloud_upload"), 24, tone_).pixmap(devicePixelRatioF()));
      co_return;
    }
    QPixmap cover = QPixmap::fromImage(
        image.scaled(QSize(54, 54) * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    cover.setDevicePixelRatio(devicePixelRatioF());
    QPixmap rounded(cover.size());
    rounded.setDevicePixelRatio(devicePixelRatioF());
    // A new pixmap has undefined contents; it is cleared so that the corners outside the rounded
    // clip stay see-through.
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 54, 54), 12, 12);
    p.setClipPath(clip);
    p.drawPixmap(0, 0, cover);
    p.end();
    photoLoaded_ = true;
    photo_->setPixmap(rounded);
    // Setting the pixmap repaints only the label; the card itself must also repaint to drop the
    // tinted square behind it.
    update();
  }

  core::UploadJob job_;
  QColor tone_;
  QLabel* photo_;
  QWidget* bar_;
  bool photoLoaded_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace

PendingRouteCards::PendingRouteCards(QString wallId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)) {
  setObjectName(QStringLiteral("pendingRouteCards"));
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(0, 0, 0, 0);
  // No spacing, since each card already brings its 10 px gap at the bottom.
  rows_->setSpacing(0);
  // Hidden until there is an upload to show, so that it takes no room in the surrounding layout.
  setVisible(false);
}

// Ends the tokens captured by the retry callbacks, which hold a plain pointer to this widget and
// return early once their token is no longer alive.
PendingRouteCards::~PendingRouteCards() { lifetime_.end(); }

void PendingRouteCards::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const QList<core::UploadJob> jobs = ref.watch(core::uploadJobsProvider);
  // The old cards have to go first; otherwise every update of the job list would add a second set
  // below them.
  core::emptyLayout(rows_);
  shown_ = 0;
  const platform::async::AliveToken alive = lifetime_.token();
  for (const core::UploadJob& job : jobs) {
    // Keeps the route uploads of this wall that are not done. Failed ones remain, since their card
    // offers the retry.
    if (job.kind() != QStringLiteral("route") || job.meta.value(QStringLiteral("wallId")).toString() != wallId_ ||
        job.phase == core::UploadPhase::done)
      continue;
    // Copied because the job list is local to this call, while the retry callback may run much
    // later.
    const QString id = job.id;
    rows_->addWidget(new PendingCard(job, [this, alive, id] {
      if (!alive) return;
      // The container is looked up at the time of the tap, not captured, and a tap without one
      // does nothing.
      if (platform::state::ProviderContainer* c = widgetRef().container())
        c->notifier(core::uploadJobsProvider).retry(id);
    }));
    ++shown_;
  }
  setVisible(shown_ > 0);
}

}  // namespace dorv::routes

/*
 * Shows the directory of climbers with a search field, and opens a climber on a tap. Typing goes
 * through onText and setQuery, which keep two texts: query_ filters at once, while searchQuery_
 * follows after a pause and drives the remote search. Both lead to refresh, which reads the
 * providers, merges and filters the users, and turns the stack to the loader, error, empty or list
 * page. The list's builder makes rows from shown_, so shown_ must be replaced before the list is
 * told to refresh.
 */
#include "features/users/presentation/users_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPainter>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/analytics/analytics.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/sentence_dates.h"
#include "core/widgets/text_styles.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/router/app_router.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/presentation/internal/user_avatar.h"
#include "features/users/presentation/user_providers.h"
#include "platform/router/router.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/text.h"
#include "platform/state/provider_container.h"

namespace dorv::users {

namespace {

bool matches(const AppUser& user, const QString& q) {
  return user.displayName.toLower().contains(q) || user.email.toLower().contains(q);
}

// One climber: avatar (with the supporter badge), name, member since, chevron; a tap opens them.
class UserTile final : public QWidget {
 public:
  UserTile(const AppUser& user, QWidget* context, std::function<void()> open) : open_(std::move(open)) {
    setObjectName(QStringLiteral("userTile_") + user.uid);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(14);
    const std::optional<core::SupportTier> tier = core::supportTierForUser(
        user.supportTierCents ? std::optional<int>(int(*user.supportTierCents)) : std::nullopt, user.supportTierId);
    auto* avatarBox = new QWidget(this);
    avatarBox->setFixedSize(52, 52);
    auto* avatar = new internal::UserAvatar(24, 0.10, 18, avatarBox);
    avatar->move(2, 2);
    // The initial comes from the first non-empty word: " Ann Lee" gives "Ann", where a plain split
    // would give an empty string.
    avatar->setUser(user.photoUrl.value_or(QString()), internal::avatarInitial(user.displayName.section(
                                                           QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)));
    if (tier) (new core::SupportTierBadge(*tier, 16, avatarBox))->move(0, 0);
    row->addWidget(avatarBox);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // One line, cut with an ellipsis: a long name never pushes the chevron off the card.
    name_ = new platform::ui::TextView(core::CensorContext::censor(context, user.displayName));
    name_->setObjectName(QStringLiteral("userName"));
    name_->setMaxLines(1);
    name_->setPixelSize(16);
    name_->setWeight(QFont::DemiBold);
    core::onThemeChange(name_, [name = name_] { name->setColour(core::AppColorsX::col(name).text); });
    nameRow->addWidget(name_, 0);
    if (tier) nameRow->addWidget(new core::SupportTierBadge(*tier, 16, this));
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    auto* joined = new platform::ui::TextView;
    joined->setObjectName(QStringLiteral("userJoined"));
    joined->setMaxLines(1);
    joined->setPixelSize(12);
    core::onThemeChange(joined, [joined] { joined->setColour(core::AppColorsX::col(joined).textMuted); });
    core::onLanguageChange(joined, [joined, created = user.createdAt] {
      const l10n::AppLocalizations& l = core::l10nOf(joined);
      joined->setText(l.profileJoined() + QLatin1Char(' ') +
                      (created.isValid() ? core::formatDateInSentence(l.localeName(), QStringLiteral("yMMMM"), created)
                                         : QString()));
    });
    texts->addWidget(joined);
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(QStringLiteral("chevron_right"));
    chevron->setTextFormat(Qt::PlainText);
    chevron->setFont(core::materialIconFont(22));
    core::followTextColour(chevron, &core::AppColors::textMuted);
    row->addWidget(chevron);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::AppColorsX::col(this).card);
    p.drawRoundedRect(rect(), 16, 16);
  }
  // Only the primary button opens the climber: the right button belongs to context menus and the
  // mouse's back button to the back request.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // A press dragged off the tile opens nothing. pressed_ is cleared before open_ runs, and the
    // tile is not touched after it.
    const bool wasPressed = std::exchange(pressed_, false);
    if (wasPressed && rect().contains(event->position().toPoint()) && open_) open_();
  }

 private:
  std::function<void()> open_;
  platform::ui::TextView* name_;
  bool pressed_ = false;
};

}  // namespace

// An empty query returns the directory in its own order and ignores remote. Otherwise the
// directory's matches go in first and remote adds only users not yet there, so the directory's
// copy wins: with "ann", a remote Annika is added only if her uid is not in the result already.
QList<AppUser> filterUsers(const QList<AppUser>& directory, const QList<AppUser>& remote, const QString& query) {
  if (query.isEmpty()) return directory;
  const QString q = query.toLower();
  QList<AppUser> out;
  QHash<QString, qsizetype> at;
  for (const AppUser& user : directory) {
    if (!matches(user, q)) continue;
    if (const auto it = at.constFind(user.uid); it != at.constEnd()) {
      out[*it] = user;  // a later copy replaces the earlier one in its place
    } else {
      at.insert(user.uid, out.size());
      out.append(user);
    }
  }
  for (const AppUser& user : remote)
    if (matches(user, q) && !at.contains(user.uid)) {
      at.insert(user.uid, out.size());
      out.append(user);
    }
  // The positions held in at are void once this moves the entries, so the sort must come last.
  std::stable_sort(out.begin(), out.end(), [](const AppUser& a, const AppUser& b) {
    return a.displayName.toLower() < b.displayName.toLower();  // UTF-16 code units
  });
  return out;
}

UsersScreen::UsersScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("usersScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("usersBar"));
  bar->setBackFallback(QStringLiteral("/home"));
  auto* band = new QWidget;
  auto* bandRow = new QHBoxLayout(band);
  bandRow->setContentsMargins(16, 0, 16, 8);
  new core::SidePadding(this, bandRow);
  search_ = new QLineEdit(band);
  search_->setObjectName(QStringLiteral("usersSearch"));
  QFont sf = search_->font();
  sf.setPixelSize(16);
  search_->setFont(sf);
  // clear() does not emit textEdited, so the query is reset by hand.
  core::dorvSearchDecoration(search_, QString(), [this] {
    search_->clear();
    setQuery(QString());
  });
  core::onLanguageChange(this, [this, bar] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    bar->setTitle(l.usersTitle());
    search_->setPlaceholderText(l.usersSearch());
  });
  bandRow->addWidget(search_);
  bar->setBottom(band, 60);
  root->addWidget(bar);
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { onText(t); });

  auto* body = new QWidget(this);
  // The first widget added becomes the current one, so the loader shows until refresh picks a
  // page.
  stack_ = new QStackedLayout(body);
  loader_ = new QWidget;
  (new QVBoxLayout(loader_))->addWidget(new core::ClimberLoader(56, loader_), 0, Qt::AlignCenter);
  stack_->addWidget(loader_);
  errorHolder_ = new QWidget;
  new QVBoxLayout(errorHolder_);
  stack_->addWidget(errorHolder_);
  empty_ = new QLabel;
  empty_->setTextFormat(Qt::PlainText);
  empty_->setObjectName(QStringLiteral("usersEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  stack_->addWidget(empty_);
  // Rows are built only as they come into view; the side inset is measured on every resize.
  list_ = new platform::ui::LazyList;
  list_->setObjectName(QStringLiteral("usersList"));
  list_->setSpacing(10);
  list_->setLeadingPadding(8);
  list_->setTrailingPadding(100);
  // A tile is about 72 high: the 52 of the avatar box plus margins of 10 above and below.
  list_->setEstimatedItemExtent(72);
  list_->setBuilder([this](int index) -> QWidget* {
    // When no user is left, refresh empties shown_ but leaves the list's item count as it was, so
    // an index past the end gets no row.
    if (index < 0 || index >= shown_.size()) return nullptr;
    ++rowsBuilt_;
    auto* holder = new QWidget;
    auto* l = new QHBoxLayout(holder);
    const int side = int(core::contentSidePadding(this));
    l->setContentsMargins(side, 0, side, 0);
    // Copied, because shown_ may hold another user at this index by the time of the tap.
    const QString uid = shown_[index].uid;
    l->addWidget(new UserTile(shown_[index], this, [this, alive = lifetime_.token(), uid] {
      if (!alive) return;
      if (platform::state::ProviderContainer* c = widgetRef().container())
        c->read(core::routerProvider)->push(core::userLocation(uid));
    }));
    return holder;
  });
  stack_->addWidget(list_);
  root->addWidget(body, 1);
}

// The row taps and the timer both hold a bare this: ending the lifetime turns late taps into
// no-ops, and cancelling stops the pending search.
UsersScreen::~UsersScreen() {
  lifetime_.end();
  debounce_.cancel();
}

// While the loader or error page shows, this still gives the users listed before.
QStringList UsersScreen::listedUids() const {
  QStringList uids;
  for (const AppUser& u : shown_) uids.append(u.uid);
  return uids;
}

void UsersScreen::onText(const QString& text) {
  // Tests the old query_, so it must run before setQuery: typing "a", "an", "ann" is tracked once,
  // and again only after the field was emptied.
  if (query_.isEmpty() && !text.isEmpty())
    core::Analytics::instance().track(QStringLiteral("search"), QStringLiteral("users"));
  setQuery(text);
}

// Each change replaces the timer: "a", "an", "ann" typed quickly filter the directory at every
// step but start one remote search, for "ann". The timer keeps its own copy of the text and trims
// it, while query_ stays as typed.
void UsersScreen::setQuery(const QString& text) {
  query_ = text;
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  // Cancelled with the screen, so a late tick finds nothing to change.
  debounce_ =
      platform::async::ScopedTimer(scheduler, scheduler.after(std::chrono::milliseconds(kDebounceMs), [this, text] {
        searchQuery_ = text.trimmed();
        scheduleRefresh();
      }));
  scheduleRefresh();
}

void UsersScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  // The screen is made before it joins the page; the theme's colours are known from here on.
  const core::AppColors colors = core::AppColorsX::col(this);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colors.background);
  setPalette(pal);
  empty_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(colors.textSecondary.name()));
  const auto directory = ref.watch(allUsersProvider);
  if (!directory.hasValue()) {
    if (directory.hasError()) {
      // takeAt only detaches the item, so the old view and its item are deleted by hand; otherwise
      // error views would pile up. On the first error there is none.
      QLayoutItem* old = errorHolder_->layout()->takeAt(0);
      if (old) {
        delete old->widget();
        delete old;
      }
      errorHolder_->layout()->addWidget(new core::AsyncErrorView(directory.error()));
      stack_->setCurrentWidget(errorHolder_);
    } else {
      stack_->setCurrentWidget(loader_);
    }
    return;
  }
  QList<AppUser> remote;
  // Matches the 2-character floor in usersSearch. While the search loads or has no value, remote
  // stays empty and the directory's own matches are shown.
  if (searchQuery_.size() >= 2) {
    const auto found = ref.watch(usersSearchProvider(searchQuery_));
    if (const QList<AppUser>* r = found.valueOrNull(); r && !found.isLoading()) remote = *r;
  }
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  QList<AppUser> list;
  // remote may still belong to an older searchQuery_; filterUsers tests it against the current
  // query_, so with "ann" searched and "annb" typed only matches for "annb" pass. Hidden uids are
  // dropped after the merge, which covers both sources.
  for (const AppUser& user : filterUsers(*directory.valueOrNull(), remote, query_))
    if (!shield.hiddenUids().contains(user.uid)) list.append(user);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (list.isEmpty()) {
    // Makes listedUids() report nobody and the next non-empty list differ from shown_, so its rows
    // are built.
    shown_.clear();
    empty_->setText(query_.isEmpty() ? l.usersNone() : l.usersNoResult(query_));
    stack_->setCurrentWidget(empty_);
    return;
  }
  // Comes before the equality test: an unchanged list may be returning from the loader or error
  // page.
  stack_->setCurrentWidget(list_);
  if (list == shown_) return;
  shown_ = list;
  list_->setItemCount(int(shown_.size()));
  // The count alone would not reveal a new list of the same length, so the rows are rebuilt.
  list_->refreshAll();
}

void UsersScreen::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const int side = int(core::contentSidePadding(this));
  // Only rows already built need the new inset; later ones get it in the builder. A first index
  // below 0 skips the loop.
  for (int i = list_->firstBuiltIndex(); i >= 0 && i <= list_->lastBuiltIndex(); ++i)
    if (QWidget* holder = list_->itemWidget(i)) holder->layout()->setContentsMargins(side, 0, side, 0);
}

}  // namespace dorv::users

/*
 * Builds two pages about one wall's people: the list of its climbers and their ranking by sends.
 * Both follow one pattern: the constructor sets up bar, page stack and loader, then refresh()
 * watches a provider, compares the result with what is on screen and swaps in an error, empty or
 * list page under a state name. The climber ids come from three live queries merged into one set,
 * and each row then watches its own user. The ranking is computed from the wall's sends by
 * buildRanking(), which needs no widget.
 */
#include "features/walls/presentation/screens/wall_people_screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/navigation/safe_navigation.h"
#include "core/router/locations.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/interaction.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/users/presentation/user_providers.h"
#include "features/walls/presentation/walls_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/task.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/router/router.h"
#include "platform/state/stream_provider.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"

namespace dorv::walls {

namespace {

using platform::async::Stream;
using platform::docdb::Map;

constexpr QRgb kOnlineGreen = kWallOnlineGreen;

// Reads the given field of the whole result again on each snapshot, so an id disappears from the
// set once no document of the query carries it.
Stream<QSet<QString>> idsOf(platform::docdb::QueryReference query, QString field) {
  return query.snapshots().map([field](const platform::docdb::QuerySnapshot& snapshot) {
    QList<Map> docs;
    for (const platform::docdb::DocumentSnapshot& doc : snapshot.docs()) docs.append(doc.data());
    return idsOfField(docs, field);
  });
}

// The ids of the wall's people, live, while a page shows them.
const auto wallClimberIdsProvider = platform::state::StreamProvider<QSet<QString>>::family<QString>::autoDispose(
    [](platform::state::Ref& ref, const QString& wallId) -> Stream<QSet<QString>> {
      // The database is watched, not read once, so the queries are set up anew when it changes.
      // Without one the answer is an empty set, which takes the page from its loader to the empty
      // text.
      const platform::docdb::Database* database = ref.watch(core::databaseProvider);
      if (!database) return Stream<QSet<QString>>::value({});
      const platform::docdb::Database& db = *database;
      // A person can be in several of these sets, say with a favourite and two routes of their
      // own, and still gets one row because the sets are united.
      return combineSets(
          {idsOf(core::WallSpaceRefs::favoritesFor(db).where("wallId", "==", wallId), QStringLiteral("userId")),
           idsOf(core::WallSpaceRefs::statsFor(db).where("wallId", "==", wallId), QStringLiteral("uid")),
           idsOf(core::WallSpaceRefs::routesOf(db, wallId), QStringLiteral("creatorId"))});
    });

using core::centredLoader;
using core::personAvatar;

void openUser(QWidget* from, const QString& uid) { core::openUserPage(from, uid); }

// One person: avatar with presence, name and badge, "Online" or a chevron; a tap opens their page.
class ClimberTile final : public platform::state::ConsumerWidget {
 public:
  explicit ClimberTile(QString uid) : uid_(std::move(uid)) {
    setObjectName(QStringLiteral("climberTile_") + uid_);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 10, 16, 10);
    row_->setSpacing(12);
    // Holds the row's height while the user loads or when none is found, so the rows below do not
    // jump when the content arrives.
    setMinimumHeight(64);
  }
  bool shows() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override {
    if (!ref.container()) return;
    const auto user = ref.watch(users::userByIdProvider(uid_));
    // The row is built from nothing on each refresh. Widgets left from the previous one would
    // otherwise stand beside the new ones.
    core::emptyLayout(row_);
    shown_ = false;
    // The placeholder is for the first load only: a user who is loading again but already has a
    // value keeps the full row. The blank letter gives an avatar without an initial.
    if (user.isLoading() && !user.hasValue()) {
      row_->addWidget(personAvatar(QStringLiteral(" "), QString(), 0.12));
      row_->addStretch(1);
      return;
    }
    // There are two ways to have no user: a failed load or no value gives a null pointer, and a
    // user that does not exist gives an empty optional. Both must be tested before the double
    // dereference below.
    const std::optional<auth::AppUser>* found = user.hasError() ? nullptr : user.valueOrNull();
    if (!found || !*found) return;  // a missing user leaves an empty row
    const auth::AppUser& u = **found;
    shown_ = true;
    const bool online = u.currentlyOnline();
    auto* avatarBox = new QWidget;
    avatarBox->setFixedSize(46, 46);
    auto* avatar = personAvatar(u.displayName, u.photoUrl.value_or(QString()), 0.12);
    avatar->setParent(avatarBox);
    avatar->move(0, 0);
    auto* dot = new PresenceDot(online);
    dot->setParent(avatarBox);
    // Puts the 12 px dot in the bottom right corner of the 46 px avatar, from 34 to 46 in both
    // directions.
    dot->setGeometry(46 - 12, 46 - 12, 12, 12);
    auto* avatarTap = new core::KeyTapDetector(avatarBox, [this] { openUser(this, uid_); });
    avatarTap->setFixedSize(46, 46);
    row_->addWidget(avatarTap);
    QLabel* name = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
    name->setObjectName(QStringLiteral("climberName"));
    // A name of nothing but spaces counts as missing and is replaced by the general word for a
    // climber.
    const QString shownName = u.displayName.trimmed().isEmpty() ? core::l10nOf(this).roleClimber() : u.displayName;
    name->setText(core::CensorContext::censor(this, shownName));
    // An explicit minimum replaces the label's own, which is the width of its whole text. Without
    // it a long name would force the row wider than the page.
    name->setMinimumWidth(20);
    row_->addWidget(name, 1);
    std::optional<int> cents;
    if (u.supportTierCents) cents = int(*u.supportTierCents);
    if (const std::optional<core::SupportTier> tier = core::supportTierForUser(cents, u.supportTierId)) {
      auto* badge = new core::SupportTierBadge(*tier, 14);
      badge->setFixedSize(14, 14);
      row_->addWidget(badge);
    }
    if (online) {
      auto* pill = new QLabel(core::l10nOf(this).presenceOnline());
      pill->setTextFormat(Qt::PlainText);
      pill->setObjectName(QStringLiteral("climberOnline"));
      QFont f = pill->font();
      f.setPixelSize(11);
      f.setBold(true);
      pill->setFont(f);
      // name() writes the text colour without its alpha, while the tint's alpha is passed as the
      // fourth number so that the pill stays translucent.
      pill->setStyleSheet(
          QStringLiteral("color: %1; background: rgba(%2,%3,%4,%5); border-radius: 8px; padding: 2px 8px;")
              .arg(QColor(kWallBadgeGreenText).name())
              .arg(qRed(kWallBadgeGreenTint))
              .arg(qGreen(kWallBadgeGreenTint))
              .arg(qBlue(kWallBadgeGreenTint))
              .arg(qAlpha(kWallBadgeGreenTint)));
      row_->addWidget(pill);
    } else {
      row_->addWidget(
          new core::MaterialIcon(QStringLiteral("chevron_right"), 20, core::AppColorsX::col(this).textMuted));
    }
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    // A row without a user, still loading or not found, does not react to the tap. The avatar has
    // a tap handler of its own for the same page.
    if (shown_) openUser(this, uid_);
  }

 private:
  class PresenceDot final : public QWidget {
   public:
    explicit PresenceDot(bool online) : online_(online) {}

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const core::AppColors c = core::AppColorsX::col(this);
      p.setPen(QPen(c.background, 1.5));
      p.setBrush(online_ ? QColor::fromRgba(kOnlineGreen) : c.textMuted);
      // The outline is 1.5 px wide and drawn half outside the ellipse, so the ellipse is moved in
      // by 0.75 on each side: 10.5 px of ellipse plus the outline fill the 12 px exactly and
      // nothing is cut off.
      p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }

   private:
    bool online_;
  };
  QString uid_;
  QHBoxLayout* row_;
  // Set again by each refresh: true only while the row holds a found user. The tap on the row
  // depends on it.
  bool shown_ = false;
};

// A centred icon over a centred text in the secondary colour: the page of an empty list.
QWidget* emptyListPage(const QString& icon, int iconSize, const QColor& iconColour, int textPixels,
                       const QString& objectName, QString (*text)(const l10n::AppLocalizations&)) {
  auto* box = new QWidget;
  auto* c = new QVBoxLayout(box);
  c->addStretch(1);
  c->addWidget(new core::MaterialIcon(icon, iconSize, iconColour), 0, Qt::AlignCenter);
  auto* label = core::themedLabel(textPixels, QFont::Normal, &core::AppColors::textSecondary);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  // The text is handed over as a function, not as a string, so it can be asked for again in the
  // new language.
  core::onLanguageChange(label, [label, text] { label->setText(text(core::l10nOf(label))); });
  c->addWidget(label);
  c->addStretch(1);
  return box;
}

// The scrolling column of a list's rows, with the given margins and no spacing.
QVBoxLayout* listColumn(platform::ui::ScrollView** scroll, QWidget** content, QMargins margins) {
  *scroll = new platform::ui::ScrollView;
  *content = new QWidget;
  // The column already belongs to the content widget, but the content is not yet in the scroll
  // view: the caller adds its rows first and then hands it over with setWidget().
  auto* list = new QVBoxLayout(*content);
  list->setContentsMargins(margins);
  list->setSpacing(0);
  return list;
}

}  // namespace

// Duplicates fall together and empty texts are dropped: values "a", "", "b", "a" and one missing
// field give {a, b}. One value of another type throws, so no partial set is returned for that
// snapshot.
QSet<QString> idsOfField(const QList<Map>& documents, const QString& field) {
  QSet<QString> out;
  for (const Map& doc : documents) {
    const platform::docdb::Value v = doc.value(field);
    if (v.isNull()) continue;
    if (v.type() != platform::docdb::ValueType::String) throw std::runtime_error("a user id that is not a text");
    if (!v.toString().isEmpty()) out.insert(v.toString());
  }
  return out;
}

// Keeps one slot per source and sends the union of all slots whenever one changes. With two
// sources, {a, b} from the first gives {a, b}; {b, c} from the second then gives {a, b, c}; and
// {b} from the first after that gives {b, c}. An error does not touch the slots, so a later set is
// still united with the last good ones.
Stream<QSet<QString>> combineSets(QList<Stream<QSet<QString>>> sources) {
  return Stream<QSet<QString>>::create([sources](platform::async::Sink<QSet<QString>> sink) -> std::function<void()> {
    // Shared, because the callbacks live on after this function has returned and all of them must
    // see the same slots. A source that has not answered yet counts as an empty set.
    auto latest = std::make_shared<QList<QSet<QString>>>(QList<QSet<QString>>(sources.size()));
    auto subscriptions = std::make_shared<std::vector<platform::async::Subscription>>();
    for (qsizetype i = 0; i < sources.size(); ++i)
      subscriptions->push_back(sources[i].listen(
          [latest, sink, i](const QSet<QString>& ids) {
            (*latest)[i] = ids;
            // Built afresh each time. Adding to the previous union would never let go of an id
            // that a source has dropped.
            QSet<QString> all;
            for (const QSet<QString>& s : *latest) all.unite(s);
            sink.add(all);
          },
          [sink](std::exception_ptr e) { sink.addError(std::move(e)); }, [] {}));
    // The returned function ends the listening to every source. It holds the subscriptions, which
    // would otherwise go out of scope here.
    return [subscriptions] {
      for (platform::async::Subscription& s : *subscriptions) s.cancel();
    };
  });
}

WallClimbersScreen::WallClimbersScreen(QString wallId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)) {
  setObjectName(QStringLiteral("wallClimbersScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setBackFallback(core::wallLocation(wallId_));
  core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).climbersOnThisWall()); });
  column->addWidget(bar);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  show(QStringLiteral("loading"), centredLoader());
  // The background is filled from the palette's Window colour, so the palette has to be written
  // again whenever the theme changes.
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

void WallClimbersScreen::show(const QString& state, QWidget* body) { pages_->showBody(state, body); }

QString WallClimbersScreen::state() const { return pages_->state(); }

void WallClimbersScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto ids = ref.watch(wallClimberIdsProvider(wallId_));
  if (ids.hasError()) {
    // An error page that is already up stays: its text follows the language by itself and does not
    // depend on which error came.
    if (pages_->state() == QStringLiteral("error")) return;
    auto* text = core::themedLabel(15, QFont::Normal, &core::AppColors::textSecondary);
    text->setAlignment(Qt::AlignCenter);
    text->setContentsMargins(32, 32, 32, 32);
    // A failure reads the same as a wall without climbers; only state() tells the two apart.
    core::onLanguageChange(text, [text] { text->setText(core::l10nOf(text).climbersOnThisWallEmpty()); });
    // listedIds() reports what is on screen, and the error page lists nobody.
    listed_.clear();
    show(QStringLiteral("error"), text);
    return;
  }
  const QSet<QString>* value = ids.valueOrNull();
  // Nothing has arrived yet, so the page on show, at first the loader, stays.
  if (!value) return;
  // A set has no order to rely on. Sorting keeps the rows in place between updates and makes the
  // comparison with listed_ meaningful.
  QStringList sorted = QStringList(value->begin(), value->end());
  std::sort(sorted.begin(), sorted.end());  // by code unit: the ids' own order, not the names'
  // An unchanged list is not rebuilt, which keeps its scroll position and its loaded rows. The
  // state must be asked too: listed_ starts empty, so a first answer without ids would equal it
  // and leave the loader up.
  if (sorted == listed_ && (pages_->state() == QStringLiteral("list") || pages_->state() == QStringLiteral("empty")))
    return;
  listed_ = sorted;
  if (sorted.isEmpty()) {
    show(QStringLiteral("empty"),
         core::centredEmptyView(QStringLiteral("group"), QStringLiteral("climbersEmpty"),
                                [](const l10n::AppLocalizations& l) { return l.climbersOnThisWallEmpty(); }));
    return;
  }
  platform::ui::ScrollView* scroll = nullptr;
  QWidget* content = nullptr;
  QVBoxLayout* list = listColumn(&scroll, &content, QMargins(0, 8, 0, 8));
  // Must be set before applySide(), which works on this pointer. It turns null by itself when the
  // page with this column is destroyed.
  list_ = list;
  applySide();
  for (qsizetype i = 0; i < sorted.size(); ++i) {
    if (i > 0) list->addWidget(core::indentedDivider(72));
    // Each tile watches its own user, so a changed name or presence redraws one row and not the
    // list.
    list->addWidget(new ClimberTile(sorted[i]));
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading over the
  // page.
  list->addStretch(1);
  scroll->setWidget(content);
  show(QStringLiteral("list"), scroll);
}

void WallClimbersScreen::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  applySide();
}

void WallClimbersScreen::applySide() {
  // There is no column before the first list is built, nor after its page has been destroyed.
  if (!list_) return;
  // The rows add 16 px themselves: a wanted padding of 40 gives 24 here, and one of 10 gives 0
  // rather than a negative margin.
  const int side = std::max(0, int(core::contentSidePadding(this)) - 16);
  const QMargins m = list_->contentsMargins();
  if (m.left() != side || m.right() != side) list_->setContentsMargins(side, m.top(), side, m.bottom());
}

// Counts one send per entry of the list, in one pass, and sorts afterwards. Sends by a, b, b, c
// give a 1, b 2, c 1, and so the ranking b, a, c.
QList<LeaderboardEntry> WallLeaderboardScreen::buildRanking(const QList<routes::RouteStat>& sends) {
  QList<LeaderboardEntry> entries;
  // Maps a uid to its index in entries. An index stays valid when the list grows, while a
  // reference or pointer might not.
  QHash<QString, qsizetype> at;
  for (const routes::RouteStat& s : sends) {
    auto it = at.find(s.uid);
    if (it == at.end()) {
      it = at.insert(s.uid, entries.size());
      entries.append({s.uid, QString(), std::nullopt, 0});
    }
    LeaderboardEntry& e = entries[*it];
    ++e.sends;
    // The last send that carries a name or photo decides; one without them does not erase what an
    // earlier send gave.
    if (s.userName) e.name = *s.userName;
    if (s.userPhotoUrl) e.photoUrl = s.userPhotoUrl;
  }
  // A null name means that no send carried one. The uid stands in, so the row has something to
  // show and to tap.
  for (LeaderboardEntry& e : entries)
    if (e.name.isNull()) e.name = e.uid;
  // The sort must be stable, or climbers with equal counts could swap places from one update to
  // the next.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.sends > b.sends; });
  return entries;
}

QString WallLeaderboardScreen::rankMark(int place) {
  switch (place) {
    case 1:
      return QStringLiteral("🥇");
    case 2:
      return QStringLiteral("🥈");
    case 3:
      return QStringLiteral("🥉");
    default:
      return QStringLiteral("#%1").arg(place);
  }
}

WallLeaderboardScreen::WallLeaderboardScreen(QString wallId, QString wallName, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), wallName_(std::move(wallName)) {
  setObjectName(QStringLiteral("wallLeaderboardScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setBackFallback(core::wallLocation(wallId_));
  core::onLanguageChange(bar, [this, bar] { bar->setTitle(titleText()); });
  column->addWidget(bar);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  show(QStringLiteral("loading"), centredLoader());
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

// The wall's name is censored each time the title is asked for, and wallName_ keeps the name as it
// was passed in.
QString WallLeaderboardScreen::titleText() const {
  return core::isolatedText(core::CensorContext::censor(this, wallName_)) + QStringLiteral(" — ") +
         core::l10nOf(this).lbTitle();
}

void WallLeaderboardScreen::show(const QString& state, QWidget* body) { pages_->showBody(state, body); }

QString WallLeaderboardScreen::state() const { return pages_->state(); }

void WallLeaderboardScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto sends = ref.watch(ascents::wallSendsProvider(wallId_));
  if (sends.hasError()) {
    shown_.clear();
    show(QStringLiteral("error"), new core::AsyncErrorView(sends.error()));
    return;
  }
  const QList<routes::RouteStat>* value = sends.valueOrNull();
  if (!value) return;
  const QList<LeaderboardEntry> ranking = buildRanking(*value);
  if (ranking == shown_ && pages_->state() != QStringLiteral("loading")) return;
  shown_ = ranking;
  if (ranking.isEmpty()) {
    // The accent at a fifth of its strength, so the large icon stays behind the text.
    QColor tint = QColor::fromRgba(kWallAccent);
    tint.setAlphaF(0.2);
    show(QStringLiteral("empty"),
         emptyListPage(QStringLiteral("emoji_events"), 64, tint, 16, QStringLiteral("leaderboardEmpty"),
                       [](const l10n::AppLocalizations& l) { return l.lbNoData(); }));
    return;
  }
  platform::ui::ScrollView* scroll = nullptr;
  QWidget* content = nullptr;
  const int side = int(core::contentSidePadding(this));
  QVBoxLayout* list = listColumn(&scroll, &content, QMargins(side, 16, side, 100));
  for (qsizetype i = 0; i < ranking.size(); ++i) {
    const LeaderboardEntry& e = ranking[i];
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // The place is the position in the list, so equal counts still get different places: two
    // climbers with five sends each at the top show the gold and the silver medal.
    const int place = int(i) + 1;
    QLabel* mark = core::themedLabel(place <= 3 ? 28 : 16, place <= 3 ? QFont::Normal : QFont::Bold,
                                     &core::AppColors::textSecondary);
    mark->setObjectName(QStringLiteral("leaderboardRank"));
    mark->setText(rankMark(place));
    mark->setAlignment(Qt::AlignCenter);
    // A fixed width for medals and numbers alike keeps the avatars and names of all rows in line.
    mark->setFixedWidth(36);
    h->addWidget(mark);
    h->addSpacing(14);
    // A copy for the tap handlers: they run long after refresh() has returned, when the ranking
    // that e refers to is gone.
    const QString uid = e.uid;
    auto* avatar = new core::KeyTapDetector(personAvatar(e.name, e.photoUrl.value_or(QString()), 0.10),
                                            [this, uid] { openUser(this, uid); });
    avatar->setFixedSize(44, 44);
    h->addWidget(avatar);
    h->addSpacing(12);
    QLabel* name = core::themedLabel(16, QFont::DemiBold, &core::AppColors::accent);
    name->setObjectName(QStringLiteral("leaderboardName"));
    QFont nf = name->font();
    nf.setUnderline(true);
    name->setFont(nf);
    name->setText(core::CensorContext::censor(this, e.name));
    name->setMinimumWidth(20);
    auto* nameTap = new core::KeyTapDetector(name, [this, uid] { openUser(this, uid); });
    // The name takes the spare width, which pushes the count to the right edge.
    h->addWidget(nameTap, 1);
    auto* count = new QVBoxLayout;
    count->setSpacing(0);
    QLabel* number = core::themedLabel(24, QFont::ExtraBold, &core::AppColors::accent);
    number->setObjectName(QStringLiteral("leaderboardSends"));
    number->setText(QString::number(e.sends));
    number->setAlignment(Qt::AlignRight);
    count->addWidget(number);
    QLabel* unit = core::themedLabel(11, QFont::Normal, &core::AppColors::textMuted);
    core::onLanguageChange(unit, [unit] { unit->setText(core::l10nOf(unit).lbSends()); });
    unit->setAlignment(Qt::AlignRight);
    count->addWidget(unit);
    h->addLayout(count);
    auto* card = new core::DorvCard(row);
    card->setPadding(QMargins(16, 14, 16, 14));
    // The bottom margin is the gap between the cards, as the column itself has no spacing.
    card->setMargin(QMargins(0, 0, 0, 10));
    list->addWidget(card);
  }
  list->addStretch(1);
  scroll->setWidget(content);
  show(QStringLiteral("list"), scroll);
}

}  // namespace dorv::walls

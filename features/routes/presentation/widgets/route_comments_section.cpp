/*
 * Shows the newest comments of one route as they change, with a row for writing a new one. The
 * section's refresh watches the signed-in user, admin mode, the content shield and the comments
 * stream, and rebuilds the list of tiles from them; each tile then follows its author's document
 * by itself. Writing goes the other way: submit checks the text, and post commits the comment
 * together with a rate limit stamp. Neither post nor removeComment edits the list, which changes
 * when the stream brings new documents. Both are coroutines that can outlive the widget, so they
 * take a lifetime token before they first wait and test it before touching the section again.
 */
#include "features/routes/presentation/widgets/route_comments_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/content_shield.h"
#include "core/moderation/profanity_setting.h"
#include "core/network/write_soon.h"
#include "core/providers/admin_provider.h"
#include "core/router/locations.h"
#include "core/services/rate_limits.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/minute_tick.h"
#include "core/utils/time_ago.h"
#include "core/widgets/badges.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/interaction.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "core/widgets/user_lookup.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "l10n/app_localizations.h"
#include "platform/async/task.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/docdb/error.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/stream_provider.h"
#include "platform/ui/icon.h"
#include "features/routes/presentation/routes_style.h"

namespace dorv::routes {

namespace {

using platform::async::Stream;
using platform::async::Task;
using platform::docdb::Map;
using platform::docdb::Value;

// A comment as stored, with the document's path next to its fields. The path is the comment's
// identity here: deleting, reporting and hiding by the shield go by it, while the map is read
// field by field with type checks.
struct CommentDoc {
  QString path;
  Map data;
  bool operator==(const CommentDoc&) const = default;
};

// The newest 50 comments of a route, live, while a section shows them.
const auto routeCommentsProvider =
    platform::state::StreamProvider<QList<CommentDoc>>::family<QPair<QString, QString>>::autoDispose(
        [](platform::state::Ref& ref, const QPair<QString, QString>& ids) -> Stream<QList<CommentDoc>> {
          // The database is watched, not just read, so the provider depends on it. Without a
          // database the stream gives one empty list, which counts as an answer: the section then
          // shows its empty text instead of an endless progress circle.
          const platform::docdb::Database* db = ref.watch(core::databaseProvider);
          if (!db) return Stream<QList<CommentDoc>>::value({});
          // The pair holds the wall first and the route second, as refresh packs it. Both are
          // plain strings, so the compiler would not notice a swap.
          return core::WallSpaceRefs::commentsOf(*db, ids.first, ids.second)
              .orderBy("createdAt", platform::docdb::Direction::Descending)
              .limit(RouteCommentsSection::kLimit)
              .snapshots()
              .map([](const platform::docdb::QuerySnapshot& snapshot) {
                QList<CommentDoc> out;
                for (const platform::docdb::DocumentSnapshot& doc : snapshot.docs())
                  out.append({doc.path(), doc.data()});
                return out;
              });
        });

// A missing field and one of another type both give an empty string, and callers take empty as
// "not there". One badly stored comment therefore shows gaps but cannot upset the list.
QString textOf(const Map& m, const char* key) {
  const Value v = m.value(QString::fromLatin1(key));
  return v.type() == platform::docdb::ValueType::String ? v.toString() : QString();
}

// A missing or non-numeric count is 0. A fractional one is cut towards zero, so 2.7 counts as 2.
qint64 attemptsOf(const Map& m) {
  const Value v = m.value(QStringLiteral("attempts"));
  return v.isNumber() ? qint64(v.toDouble()) : 0;
}

// One comment: the author (their current name and photo once their document is in), the progress
// badge, the text, when, and the delete button or the report menu.
class CommentTile final : public platform::state::ConsumerWidget {
 public:
  // Builds what depends on the stored comment once; a changed comment gets a new tile from the
  // section. What comes from the author's live document is filled in later by showAuthor. The
  // argument of onDelete says whether the user has to confirm first.
  CommentTile(CommentDoc doc, std::optional<QString> viewer, bool adminMode, std::function<void(bool ask)> onDelete)
      : doc_(std::move(doc)), viewer_(std::move(viewer)) {
    setObjectName(QStringLiteral("commentTile"));
    uid_ = textOf(doc_.data, "uid");
    // The uid must not be empty, so a comment stored without an author belongs to nobody, whoever
    // is looking.
    const bool own = !uid_.isEmpty() && viewer_ && *viewer_ == uid_;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(10);
    avatar_ = new core::LetterAvatar(17, 0.12, 15);
    QWidget* avatarHost = avatar_;
    // Without a uid there is no page to open, so avatar and name stay plain widgets that do not
    // react to a tap.
    if (!uid_.isEmpty()) {
      auto* tap = new core::KeyTapDetector(avatar_, [this] { openAuthor(); });
      tap->setFixedSize(34, 34);
      avatarHost = tap;
    }
    row->addWidget(avatarHost, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    name_ = core::themedLabel(14, QFont::DemiBold, &core::AppColors::text);
    name_->setObjectName(QStringLiteral("commentAuthor"));
    if (!uid_.isEmpty()) {
      auto* tap = new core::KeyTapDetector(name_, [this] { openAuthor(); });
      head->addWidget(tap);
    } else {
      head->addWidget(name_);
    }
    // Left empty here to hold the place between the name and the progress badge; showAuthor fills
    // it once the author's support tier is known.
    badgeSlot_ = new QHBoxLayout;
    head->addLayout(badgeSlot_);
    auto* badge = new QLabel;
    badge->setTextFormat(Qt::PlainText);
    badge->setObjectName(QStringLiteral("commentBadge"));
    QFont bf = badge->font();
    bf.setPixelSize(11);
    bf.setBold(true);
    badge->setFont(bf);
    head->addWidget(badge);
    head->addStretch(1);
    column->addLayout(head);
    auto* body = core::themedLabel(14, QFont::Normal, &core::AppColors::text);
    body->setObjectName(QStringLiteral("commentText"));
    body->setWordWrap(true);
    // The text is censored for display and the stored document stays as it was written.
    body->setText(core::CensorContext::censor(this, textOf(doc_.data, "text")));
    column->addWidget(body);
    auto* when = core::themedLabel(11, QFont::Normal, &core::AppColors::textMuted);
    when->setObjectName(QStringLiteral("commentTime"));
    column->addWidget(when);
    row->addLayout(column, 1);
    // One button at most: delete for the author or in admin mode, otherwise the report menu. A
    // comment without a uid gets neither unless admin mode is on, since the menu needs an author
    // to act on.
    if (own || adminMode) {
      auto* remove = new QPushButton;
      remove->setObjectName(QStringLiteral("commentDelete"));
      remove->setFlat(true);
      remove->setCursor(Qt::PointingHandCursor);
      remove->setFixedSize(28, 28);
      const bool adminStyle = !own;
      // On one's own comment adminStyle is false, so onDelete(true) asks first; this holds in
      // admin mode too. On somebody else's comment adminStyle is true, and onDelete(false) deletes
      // at once.
      connect(remove, &QPushButton::clicked, this, [onDelete, adminStyle] { onDelete(!adminStyle); });
      core::onThemeChange(remove, [remove, adminStyle] {
        const core::AppColors c = core::AppColorsX::col(remove);
        remove->setIcon(platform::ui::Icon(QStringLiteral("close"), adminStyle ? 16 : 18,
                                           adminStyle ? QColor(Qt::white) : c.textMuted)
                            .toQIcon());
        // The radius of 14 is half of the fixed 28 pixel size, which makes the admin's button a
        // full circle. Change the two together.
        remove->setStyleSheet(adminStyle
                                  ? QStringLiteral("QPushButton { background: %1; border: none; border-radius: 14px; }")
                                        .arg(QColor(kCommentAdminDelete).name())
                                  : QStringLiteral("QPushButton { background: transparent; border: none; }"));
      });
      core::onLanguageChange(remove, [remove] { remove->setToolTip(core::l10nOf(remove).delete_comment_button()); });
      row->addWidget(remove, 0, Qt::AlignTop);
    } else if (!uid_.isEmpty()) {
      auto* menu = new QPushButton;
      menu->setObjectName(QStringLiteral("commentMenu"));
      menu->setFlat(true);
      menu->setCursor(Qt::PointingHandCursor);
      menu->setFixedSize(28, 28);
      core::onThemeChange(menu, [menu] {
        menu->setIcon(
            platform::ui::Icon(QStringLiteral("more_horiz"), 18, core::AppColorsX::col(menu).textSecondary).toQIcon());
        menu->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
      });
      connect(menu, &QPushButton::clicked, this, [this] {
        // The container is fetched at the moment of the click and may be null, in which case the
        // click does nothing.
        platform::state::ProviderContainer* c = widgetRef().container();
        if (c)
          platform::async::detach(moderation::showContentMenu(this, *c, uid_, core::ReportTarget::comment, doc_.path));
      });
      row->addWidget(menu, 0, Qt::AlignTop);
    }
    // Shared by the language change and the minute tick, because the label holds relative text
    // that goes stale in both cases. If createdAt is not a timestamp, the label is hidden rather
    // than showing a made-up time.
    const auto showWhen = [this, when] {
      const Value created = doc_.data.value(QStringLiteral("createdAt"));
      when->setVisible(created.type() == platform::docdb::ValueType::Timestamp);
      if (created.type() == platform::docdb::ValueType::Timestamp)
        when->setText(core::formatTimeAgo(core::l10nOf(this), created.toTimestamp().toDateTime()));
    };
    // No other code sets the badge's text, so its wording comes from here at the start as well as
    // after a change of language.
    core::onLanguageChange(this, [this, badge, showWhen] {
      badge->setText(commentBadgeText(doc_.data, core::l10nOf(this)));
      showWhen();
    });
    // "5 min" moves on while the page stays open.
    core::onMinuteTick(when, showWhen);
    // The colours follow the same commentBadge result as the text, so a new badge kind needs a
    // case here and in commentBadgeText. The flash and sent fills are nearly transparent (alpha 31
    // and 26 of 255) and let the card's ground show through.
    core::onThemeChange(badge, [this, badge] {
      const core::AppColors c = core::AppColorsX::col(badge);
      QColor ink, fill;
      switch (commentBadge(doc_.data)) {
        // The theme's warning orange is made for light grounds: on the dark card a lighter orange reads.
        case CommentBadge::flash:
          ink = core::AppColorsX::isDark(badge) ? QColor(0xFB, 0x92, 0x3C) : c.warning;
          fill = QColor(0xFF, 0x6B, 0x35, 31);
          break;
        // The green itself on the dark card; a deeper green of the same hue on the light one, where
        // the bright green would not read.
        case CommentBadge::sent:
          ink = core::AppColorsX::isDark(badge) ? QColor(0x10, 0xB9, 0x81) : QColor(0x04, 0x78, 0x57);
          fill = QColor(0x10, 0xB9, 0x81, 26);
          break;
        case CommentBadge::tried:
          ink = c.textSecondary;
          fill = c.border;
          break;
        case CommentBadge::project:
          ink = c.textMuted;
          fill = c.border;
          break;
      }
      // The fill is written with HexArgb because the plain colour name drops the alpha, which
      // would turn the faint tint into a solid block. The ink is opaque and can do without it.
      badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 8px;")
                               .arg(ink.name(), fill.name(QColor::HexArgb)));
    });
    // Shows the name and photo stored in the comment right away, so that the tile is not blank
    // while the author's document loads.
    showAuthor(std::nullopt);
  }

 protected:
  // Replaces the stored author details with the live ones. Without a uid there is nothing to look
  // up, and what the constructor showed stays.
  void refresh(platform::state::WidgetRef& ref) override {
    if (!ref.container() || uid_.isEmpty()) return;
    const auto user = ref.watch(core::userByIdProvider(uid_));
    // There are two levels of absence: a null pointer means no answer yet or an error, an empty
    // optional means an answer without a user. Both fall back to the details stored in the
    // comment.
    const std::optional<core::AvatarUser>* u = user.hasError() ? nullptr : user.valueOrNull();
    showAuthor(u && *u ? std::optional<core::AvatarUser>(**u) : std::nullopt);
  }

 private:
  // Live values win over stored ones, but only where they are filled in. With "Ana" stored and an
  // empty live name the tile keeps "Ana"; with nothing stored and "Ana" live it shows "Ana"; with
  // neither it shows "?". The support tier is not stored in the comment, so it needs the live
  // document.
  void showAuthor(const std::optional<core::AvatarUser>& live) {
    QString name = textOf(doc_.data, "userName").trimmed();
    if (name.isEmpty()) name = QStringLiteral("?");
    QString photo = textOf(doc_.data, "userPhotoUrl");
    std::optional<core::SupportTier> tier;
    if (live) {
      if (!live->displayName.isEmpty()) name = live->displayName;
      if (!live->photoUrl.isEmpty()) photo = live->photoUrl;
      tier = core::supportTierForUser(live->supportCents, live->supportTierId.isEmpty()
                                                              ? std::nullopt
                                                              : std::optional<QString>(live->supportTierId));
    }
    name_->setText(core::CensorContext::censor(this, name));
    avatar_->show(name, photo);
    // This runs again on each refresh, so the old badge has to go first or the badges would pile
    // up next to the name.
    core::emptyLayout(badgeSlot_);
    if (tier) badgeSlot_->addWidget(new core::SupportTierBadge(*tier, 13));
  }
  void openAuthor() {
    if (platform::router::Router* router = platform::router::Router::of(this)) router->push(core::userLocation(uid_));
  }

  // The tile's own copy of the comment. The language, theme and minute callbacks read it long
  // after the constructor has returned.
  CommentDoc doc_;
  std::optional<QString> viewer_;
  QString uid_;
  core::LetterAvatar* avatar_;
  QLabel* name_;
  QHBoxLayout* badgeSlot_;
};

}  // namespace

// Here attempts are the tries before the send. Sent with 0 attempts is a flash and sent with 3 is
// an ordinary send; not sent with 3 is tried and not sent with 0 is a project. The comparison with
// Value(true) makes a missing or non-boolean field count as not sent.
CommentBadge commentBadge(const Map& comment) {
  const bool sent = comment.value(QStringLiteral("sent")) == Value(true);
  const qint64 attempts = attemptsOf(comment);
  if (sent) return attempts == 0 ? CommentBadge::flash : CommentBadge::sent;
  return attempts > 0 ? CommentBadge::tried : CommentBadge::project;
}

// The project case leaves the switch and shares the return at the end, so a value outside the enum
// would also get a text.
QString commentBadgeText(const Map& comment, const l10n::AppLocalizations& l) {
  switch (commentBadge(comment)) {
    case CommentBadge::flash:
      return l.commentBadgeFlash();
    case CommentBadge::sent: {
      const qint64 attempts = attemptsOf(comment);
      // The count is added from one attempt on, so a send with 3 attempts ends in "(3×)". A
      // negative stored number still lands in this case, and then the count is left out.
      return attempts >= 1 ? l.ascentSend() + QStringLiteral(" (%1×)").arg(attempts) : l.ascentSend();
    }
    case CommentBadge::tried:
      return l.commentBadgeTried();
    case CommentBadge::project:
      break;
  }
  return l.dojmyNotSent();
}

// Builds the whole section once, including the input row; refresh decides later whether the row is
// visible. The call of updateSendButton has to stay at the end, since it uses the field, the
// button and the progress circle's parent.
RouteCommentsSection::RouteCommentsSection(QString wallId, QString routeId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), routeId_(std::move(routeId)) {
  setObjectName(QStringLiteral("routeCommentsSection"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  QLabel* title = core::themedLabel(17, QFont::Bold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("commentsTitle"));
  core::onLanguageChange(title, [title] { title->setText(core::l10nOf(title).dojmy()); });
  column->addWidget(title);
  auto* listBox = new QWidget;
  list_ = new QVBoxLayout(listBox);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  // Stands in the list itself, so the first refresh that has comments clears it away together with
  // the other rows.
  auto* waiting = new core::CircularProgressIndicator(18, 2);
  waiting->setFixedHeight(36);
  list_->addWidget(waiting, 0, Qt::AlignCenter);
  column->addWidget(listBox);

  divider_ = new QWidget;
  divider_->setFixedHeight(1);
  core::onThemeChange(divider_, [this] {
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(core::AppColorsX::col(divider_).border.name()));
  });
  column->addWidget(divider_);
  inputRow_ = new QWidget;
  auto* input = new QHBoxLayout(inputRow_);
  input->setContentsMargins(0, 0, 0, 0);
  input->setSpacing(8);
  inputAvatar_ = new core::LetterAvatar(16, 0.12, 14);
  inputAvatar_->setObjectName(QStringLiteral("commentInputAvatar"));
  // A child of the avatar that is in no layout of the row, so it can lie over the picture. Its
  // size and position are therefore set by hand in showInputAuthor.
  inputBadge_ = new QWidget(inputAvatar_);
  auto* badgeBox = new QHBoxLayout(inputBadge_);
  badgeBox->setContentsMargins(0, 0, 0, 0);
  input->addWidget(inputAvatar_, 0, Qt::AlignVCenter);
  field_ = new core::DorvTextArea;
  field_->setObjectName(QStringLiteral("commentField"));
  // At most what a stored comment may hold (its text counted as the rules count it, so that an
  // emoji-rich comment is never refused as a whole); the field grows to three lines.
  field_->setMaxLength(kMaxLength);
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    fitField();
    updateSendButton();
  });
  // The field's padding comes from its themed style sheet: measure again when the theme changes.
  core::onThemeChange(field_, [this] { fitField(); });
  input->addWidget(field_, 1);
  send_ = new QPushButton;
  send_->setObjectName(QStringLiteral("commentSend"));
  send_->setFixedSize(40, 40);
  send_->setCursor(Qt::PointingHandCursor);
  connect(send_, &QPushButton::clicked, this, [this] { submit(); });
  core::onThemeChange(send_, [this] {
    send_->setIcon(platform::ui::Icon(QStringLiteral("send"), 22, core::AppColorsX::col(send_).accent).toQIcon());
    send_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  });
  core::onLanguageChange(this, [this] {
    field_->setPlaceholderText(core::l10nOf(this).your_thoughts());
    send_->setToolTip(core::l10nOf(this).dojmyAdd());
  });
  // While a post runs, a small progress circle stands where the send button was.
  auto* sendBox = new QWidget;
  sendBox->setFixedSize(40, 40);
  auto* sendStack = new QStackedLayout(sendBox);
  // With StackAll both pages may be visible at once, which leaves showing and hiding to
  // updateSendButton. The fixed box around them keeps the field's width the same when they change
  // places.
  sendStack->setStackingMode(QStackedLayout::StackAll);
  sendStack->addWidget(send_);
  sendProgress_ = new core::CircularProgressIndicator(18, 2);
  sendProgress_->setObjectName(QStringLiteral("commentSending"));
  // The layout makes this box the parent of the progress circle, and updateSendButton hides the
  // circle through that parent. Another widget put between the two would change what gets hidden.
  auto* progressBox = new QWidget;
  auto* progressCentre = new QVBoxLayout(progressBox);
  progressCentre->setContentsMargins(0, 0, 0, 0);
  progressCentre->addWidget(sendProgress_, 0, Qt::AlignCenter);
  sendStack->addWidget(progressBox);
  input->addWidget(sendBox, 0, Qt::AlignBottom);
  column->addWidget(inputRow_);
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 14, 16, 14));
  outer->addWidget(card);
  updateSendButton();
}

// Ends the lifetime so that the tokens held by a waiting post or removeComment read as dead, and
// those coroutines stop before they use the destroyed section.
RouteCommentsSection::~RouteCommentsSection() { lifetime_.end(); }

// An empty field keeps the height of one line, two lines get two, and five lines stay at the
// height of three.
void RouteCommentsSection::fitField() {
  const int lines = std::clamp(int(field_->document()->lineCount()), 1, 3);
  field_->setFixedHeight(field_->heightForLines(lines));
}

// Called from refresh with the details already merged, so it can run many times; the badge box is
// emptied each time. Of " Ana Maria" the avatar gets "Ana". The badge must be sized before it is
// moved, as its position is worked out from its width and height.
void RouteCommentsSection::showInputAuthor(const QString& name, const QString& photoUrl,
                                           const std::optional<core::SupportTier>& tier) {
  // The first character of the first word, as the avatar shows for every name.
  inputAvatar_->show(name.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty), photoUrl);
  QLayout* box = inputBadge_->layout();
  core::emptyLayout(box);
  inputBadge_->setVisible(tier.has_value());
  if (!tier) return;
  box->addWidget(new core::SupportTierBadge(*tier, 12));
  inputBadge_->adjustSize();
  // At the avatar's lower right corner.
  inputBadge_->move(inputAvatar_->width() - inputBadge_->width() + 2,
                    inputAvatar_->height() - inputBadge_->height() + 2);
}

// Brings the button in line with the text and sending_, so it has to be called after a change to
// either. Text of nothing but spaces or line breaks leaves the button disabled.
void RouteCommentsSection::updateSendButton() {
  send_->setEnabled(!sending_ && !field_->toPlainText().trimmed().isEmpty());
  send_->setVisible(!sending_);
  sendProgress_->parentWidget()->setVisible(sending_);
}

// Rebuilds what depends on the watched values. It also stores signedIn_, which submit relies on
// between two refreshes.
void RouteCommentsSection::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  signedIn_ = user.has_value();
  divider_->setVisible(signedIn_);
  inputRow_->setVisible(signedIn_);
  if (user) {
    QString name = user->displayName;
    QString photo = user->photoUrl.value_or(QString());
    std::optional<core::SupportTier> tier;
    const auto live = ref.watch(core::userByIdProvider(user->uid));
    // The account's own name and photo are the starting point, and the live user document replaces
    // those it has filled in. An error or a missing document leaves the account's values and no
    // tier.
    if (const std::optional<core::AvatarUser>* u = live.hasError() ? nullptr : live.valueOrNull(); u && *u) {
      if (!(*u)->displayName.isEmpty()) name = (*u)->displayName;
      if (!(*u)->photoUrl.isEmpty()) photo = (*u)->photoUrl;
      tier = core::supportTierForUser((*u)->supportCents, (*u)->supportTierId.isEmpty()
                                                              ? std::nullopt
                                                              : std::optional<QString>((*u)->supportTierId));
    }
    showInputAuthor(name, photo, tier);
  }
  const bool adminMode = ref.watch(core::adminModeEffectiveProvider);
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  const auto comments = ref.watch(routeCommentsProvider(qMakePair(wallId_, routeId_)));
  const QList<CommentDoc>* docs = comments.valueOrNull();
  if (!docs) return;  // the small indicator stays until the first answer
  // The list is rebuilt from scratch on each refresh, so tiles are short-lived: nothing that must
  // last may be kept in one, and no pointer to one may be held across a refresh.
  core::emptyLayout(list_);
  shown_.clear();
  if (docs->isEmpty()) {
    QLabel* empty = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
    empty->setObjectName(QStringLiteral("commentsEmpty"));
    empty->setWordWrap(true);
    core::onLanguageChange(empty, [empty] { empty->setText(core::l10nOf(empty).dojmyEmpty()); });
    list_->addWidget(empty);
    return;
  }
  const std::optional<QString> viewer = user ? std::optional<QString>(user->uid) : std::nullopt;
  for (const CommentDoc& doc : *docs) {
    const Value uid = doc.data.value(QStringLiteral("uid"));
    // The query's limit is applied before this filter, so hidden authors can leave fewer tiles
    // than the limit allows. A uid of another type cannot be matched with a blocked user and is
    // not tested.
    if (uid.type() == platform::docdb::ValueType::String && shield.hidesUser(uid.toString())) continue;
    if (shield.hidesPath(doc.path)) continue;
    const QString path = doc.path;
    // The callback captures the section and a copy of the path, not the tile, because a refresh
    // can destroy the tile while the deletion is still running.
    list_->addWidget(new CommentTile(doc, viewer, adminMode,
                                     [this, path](bool ask) { platform::async::detach(removeComment(path, ask)); }));
    // Filled after both filters, so it lists the paths of the tiles that were really made, in the
    // order shown.
    shown_.append(doc.path);
  }
}

// Repeats the button's conditions before anything starts; sending_ keeps a second call from
// posting the same text twice. The trimmed text is what gets measured and stored.
void RouteCommentsSection::submit() {
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty() || text.size() > kMaxLength || sending_) return;
  if (!signedIn_) return;
  platform::async::detach(post(text));
}

// The text is taken by value because the coroutine goes on after submit has returned. The early
// returns come before sending_ is set, so they have nothing to undo.
Task<void> RouteCommentsSection::post(QString text) {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  // Providers are read once here rather than watched, since a post needs the values of this
  // moment. The user is read again because signedIn_ dates from the last refresh.
  const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
  platform::docdb::Database* database = c->read(core::databaseProvider);
  if (!user || !database) co_return;
  // The author's progress on the route now, as far as it is known (the page's attempts panel
  // keeps the record watched).
  bool sent = false;
  // With no record known the comment is stored as not sent with 0 attempts and gets the project
  // badge. These values are stored with the comment, so later progress on the route does not
  // change its badge.
  qint64 attempts = 0;
  const auto stat = c->read(ascents::routeStatProvider(routeId_));
  if (const std::optional<RouteStat>* mine = stat.valueOrNull(); mine && *mine) {
    sent = (*mine)->sent;
    attempts = (*mine)->attempts;
  }
  // Checked before the row switches to sending, so a refused user sees the note and keeps the text
  // in the field.
  if (core::RateLimits::remaining(core::RateLimitedAction::comment) > std::chrono::milliseconds(0)) {
    core::dorvNote(this, core::l10nOf(this).errorTooManyRequests());
    co_return;
  }
  sending_ = true;
  updateSendButton();
  const platform::async::AliveToken alive = lifetime_.token();
  platform::docdb::Database& db = *database;
  // The comment and the rate limit stamp go into one batch, so they are stored together or not at
  // all.
  platform::docdb::WriteBatch batch = db.batch();
  // The progress is stored under the names commentBadge and attemptsOf read, so renaming a field
  // means changing both sides. The time comes from the server, which keeps the newest-first order
  // independent of a wrong clock on the device.
  batch.set(core::WallSpaceRefs::commentsOf(db, wallId_, routeId_).doc(),
            Map{{"uid", user->uid},
                {"userName", user->displayName},
                {"userPhotoUrl", user->photoUrl ? Value(*user->photoUrl) : Value()},
                {"text", text},
                {"sent", sent},
                {"attempts", attempts},
                {"createdAt", Value::serverTimestamp()}});
  core::RateLimits::stamp(batch, db, user->uid, core::RateLimitedAction::comment);
  // The exception is kept instead of being handled in the catch block, so that success and failure
  // both pass the same lifetime check before any widget is touched.
  std::exception_ptr failure;
  try {
    co_await core::writeSoon(batch.commit());
  } catch (...) {
    failure = std::current_exception();
  }
  // Comes before the lifetime check because neither call needs the widget: a comment that went
  // through counts even if the page has been closed meanwhile.
  if (!failure) {
    core::RateLimits::markPerformed(core::RateLimitedAction::comment);
    core::Analytics::instance().track(QStringLiteral("comment_add"));
  }
  // From here on the section's own members are used, which would be gone if it was destroyed
  // during the wait.
  if (!alive) co_return;
  if (failure) {
    // Rethrowing is the way to get at the type of the kept exception. Anything other than a
    // permission error leaves denied false and gives the general message.
    bool denied = false;
    try {
      std::rethrow_exception(failure);
    } catch (const platform::docdb::DocdbError& e) {
      denied = e.code() == platform::docdb::ErrorCode::PermissionDenied;
    } catch (...) {
    }
    const l10n::AppLocalizations& l = core::l10nOf(this);
    core::dorvNote(this, denied ? l.no_permission_add_comment() : l.comment_send_failed(), {.error = true});
  } else {
    // Clearing happens on success alone, so after a failure the text is still there to send again.
    // It also fires textChanged, but sending_ is still true then, so the button returns with the
    // update below.
    field_->clear();
    field_->clearFocus();
  }
  // Reached after success and failure alike; without it the progress circle would stay and no
  // further comment could be sent.
  sending_ = false;
  updateSendButton();
}

// The path is a copy, as the tile it came from may be destroyed while the dialog is open or the
// deletion runs. With ask false the dialog is skipped.
Task<void> RouteCommentsSection::removeComment(QString path, bool ask) {
  const platform::async::AliveToken alive = lifetime_.token();
  if (ask) {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    core::ConfirmOptions options;
    options.title = l.delete_comment_confirmation();
    options.body = l.confirm_delete_comment();
    options.cancelLabel = l.commonCancelLabel();
    options.confirmLabel = l.commonDelete();
    options.destructive = true;
    if (!co_await core::showDorvConfirm(this, options)) co_return;
  }
  // The page can close while the dialog is open, so this has to come before widgetRef is used.
  if (!alive) co_return;
  platform::state::ProviderContainer* c = widgetRef().container();
  platform::docdb::Database* db = c ? c->read(core::databaseProvider).get() : nullptr;
  if (!db) co_return;
  try {
    // Nothing is taken out of the list here on success; the tile goes when the comments stream
    // reports the change and refresh rebuilds the list.
    co_await db->doc(path).remove();
  } catch (const platform::docdb::DocdbError& e) {
    // The deletion is another wait, so the token is tested again before a note is shown. If the
    // section is gone, the failure passes without a message.
    if (alive)
      core::dorvNote(this,
                     e.code() == platform::docdb::ErrorCode::PermissionDenied
                         ? core::l10nOf(this).no_permission_delete_comment()
                         : core::l10nOf(this).comment_delete_failed(),
                     {.error = true});
  } catch (...) {
    // Catches what is not a database error too, so that no exception leaves this detached task.
    if (alive) core::dorvNote(this, core::l10nOf(this).comment_delete_failed(), {.error = true});
  }
}

}  // namespace dorv::routes

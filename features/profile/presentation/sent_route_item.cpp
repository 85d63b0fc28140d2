/*
 * Merges one stored send with two live documents into a plain value struct, and rebuilds the card
 * only when that struct or its displayed text changes. The first refresh() of a row with usable
 * ids starts listening to the route and the wall. Each snapshot is stored in route_ or wall_ and
 * leads back into refresh(), which works out a new SentRouteLayoutInput, compares it with the last
 * one and calls rebuild() if they differ. The widget builders work from that finished input and
 * read no documents themselves, so every fallback is decided in refresh().
 */
#include "features/profile/presentation/sent_route_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/fs_parse.h"
#include "core/utils/route_tag_utils.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/profile/domain/sent_tags.h"
#include "features/profile/presentation/internal/route_rows.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/widgets/focused_thumb.h"
#include "platform/docdb/client/database.h"
#include "platform/router/router.h"
#include "platform/ui/flow_layout.h"

namespace dorv::profile {

using platform::docdb::Map;
using routes::RouteStat;

namespace internal {

QString attemptsLabel(const QWidget* context, qint64 attempts) { return core::l10nOf(context).attemptsCount(attempts); }

QColor brandIconColour(const QWidget* context) {
  return core::AppTheme::at(context).dark ? core::AppColorsX::col(context).accent : QColor::fromRgba(core::kBrandBlue);
}

// Taken from the light palette whatever the current theme, so a flash keeps one colour behind the
// white badge text.
QColor flashBadgeFill() { return core::AppColors::light().warning; }

QWidget* routeThumb(const std::optional<QString>& image, const QList<routes::RoutePoint>& holds, int size,
                    int decodeWidth, const QString& placeholderIcon, int iconSize, const QWidget* context) {
  // Resolved here because the placeholder builder below captures values only; it can then run
  // after this function has returned, without touching the context widget.
  const QColor iconColour = brandIconColour(context);
  auto* thumb =
      new routes::FocusedThumb(image, holds, size, decodeWidth, [size, placeholderIcon, iconSize, iconColour] {
        auto* box = new QLabel(placeholderIcon);
        box->setObjectName(QStringLiteral("routePreviewPlaceholder"));
        box->setTextFormat(Qt::PlainText);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedSize(size, size);
        box->setFont(core::materialIconFont(iconSize));
        QColor tint = QColor::fromRgba(core::kBrandBlue);
        tint.setAlphaF(0.10);
        // HexArgb keeps the 10% alpha in the style sheet; a plain name() would drop it and paint
        // solid blue. The icon colour is opaque, so the short form is enough there.
        box->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px;")
                               .arg(tint.name(QColor::HexArgb), iconColour.name()));
        return box;
      });
  thumb->setFixedSize(size, size);
  return thumb;
}

QWidget* gradeBadge(const QString& grade, const QColor& fill, QWidget* context) {
  auto* badge = new QLabel(core::gradeLabel(context, grade));
  badge->setObjectName(QStringLiteral("gradeBadge"));
  badge->setTextFormat(Qt::PlainText);
  badge->setAlignment(Qt::AlignCenter);
  // A minimum, not a fixed size: a short label gives a 44 by 44 square, a longer one widens the
  // badge.
  badge->setMinimumSize(44, 44);
  badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; font-size: 14px;"
                                      " font-weight: 800; padding: 0 6px;")
                           .arg(fill.name()));
  return badge;
}

}  // namespace internal

namespace {

QLabel* line(const QString& text, int px, int weight, const QColor& colour, const QString& name) {
  auto* l = new QLabel;
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  l->setText(text);
  l->setMinimumWidth(0);
  // Ignored, together with the zero minimum width, lets a layout squeeze the label below its text
  // width. A caller that needs the whole text visible must set another policy, as the attempts
  // label does.
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return l;
}

// One line cut with an ellipsis at the label's width.
class ElidedLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  // The whole text is kept apart from QLabel's own text, which holds the cut form; otherwise a
  // label that was narrowed once could not regain its letters when widened.
  void setFull(const QString& text) {
    full_ = text;
    elide();
  }
  const QString& full() const { return full_; }
  // Its whole text when there is room; as narrow as an ellipsis when there is not.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()}; }
  // QLabel's own minimum follows the text it currently shows, which would stop a layout from
  // narrowing the label any further.
  QSize minimumSizeHint() const override {
    return {fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")), QLabel::minimumSizeHint().height()};
  }

 protected:
  // Cutting again inside a resize does not feed back into the width: both hints measure full_ or a
  // constant, not the shortened text set here.
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    elide();
  }

 private:
  void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()))); }
  QString full_;
};

ElidedLabel* elided(const QString& text, int px, int weight, const QColor& colour, const QString& name) {
  auto* l = new ElidedLabel;
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Comes after the font, since setFull() measures the text at once. The tooltip then offers the
  // full text even when the label is cut.
  l->setFull(text);
  l->setToolTip(text);
  return l;
}

// The row's look: thumbnail, name, wall and attempts, date, tags, grade badge.
QWidget* sentRouteLayout(const SentRouteLayoutInput& in, QWidget* context) {
  const core::AppTheme theme = core::AppTheme::at(context);
  const core::AppColors& c = theme.colors;
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(internal::routeThumb(in.imageUrl, in.holds, 62, 380, QStringLiteral("route"), 26, context), 0,
                 Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  // Censored for display only; the input keeps the raw name. That is why refresh() compares the
  // censored text separately.
  column->addWidget(elided(core::CensorContext::censor(context, in.routeName), int(theme.titleMedium.size), 700, c.text,
                           QStringLiteral("sentRouteName")));
  auto* wallRow = new QHBoxLayout;
  wallRow->setSpacing(0);
  ElidedLabel* wall = elided(in.wallName, 13, 400, c.textSecondary, QStringLiteral("sentRouteWall"));
  // Replaces the Ignored policy from elided(), so the wall name asks for its own text width and
  // the attempts follow directly behind it, with the stretch taking what is left.
  wall->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  wallRow->addWidget(new core::WallLink(in.wallId, wall));
  QLabel* attempts =
      line(QStringLiteral(" | ") + in.attemptsText, 13, 400, c.textSecondary, QStringLiteral("sentRouteAttempts"));
  attempts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Pins the attempts to their full width. When the row gets tight, the wall name is the part that
  // shrinks to an ellipsis.
  attempts->setMinimumWidth(attempts->sizeHint().width());
  wallRow->addWidget(attempts);
  wallRow->addStretch(1);
  column->addLayout(wallRow);
  if (in.sentAt)
    column->addWidget(line(core::shortDate(context, in.sentAt->toLocalTime()), 12, 400, c.textMuted,
                           QStringLiteral("sentRouteDate")));
  if (!in.tags.isEmpty()) {
    auto* wrap = new QWidget;
    wrap->setObjectName(QStringLiteral("sentRouteTags"));
    auto* flow = new platform::ui::FlowLayout(wrap, 4, 4);
    flow->setContentsMargins(0, 2, 0, 0);
    QColor tint = QColor::fromRgba(core::kBrandBlue);
    tint.setAlphaF(0.10);
    for (const QString& tag : core::RouteTagUtils::ordered(in.tags)) {
      auto* chip = new QWidget;
      chip->setObjectName(QStringLiteral("sentRouteTag"));
      // Has Qt paint this bare container's background from its style sheet.
      chip->setAttribute(Qt::WA_StyledBackground);
      chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(tint.name(QColor::HexArgb)));
      auto* cl = new QHBoxLayout(chip);
      cl->setContentsMargins(6, 2, 6, 2);
      core::TextStyle style;
      style.size = 11;
      style.weight = 600;
      style.colour = c.accent;
      cl->addWidget(new core::RouteTagLabel(tag, style));
      flow->addWidget(chip);
    }
    column->addWidget(wrap);
  }
  // The text column takes all spare width, while thumbnail and badge keep their own sizes at the
  // top edge.
  row->addLayout(column, 1);
  row->addWidget(internal::gradeBadge(
                     in.grade, in.flash ? internal::flashBadgeFill() : QColor::fromRgba(core::kBrandBlue), context),
                 0, Qt::AlignTop);
  return w;
}

// Turns an empty string into no value, so that chained value_or() calls pass over it: an empty
// userGrade with originalGrade "6B" ends at "6B".
std::optional<QString> orNone(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// Decides whether a row is rebuilt, so a field added to the struct must be compared here too, or
// its changes stay off the screen. The hold counts are compared first, which keeps the index in
// the loop within both lists.
bool SentRouteLayoutInput::sameAs(const SentRouteLayoutInput& o) const {
  if (wallId != o.wallId || grade != o.grade || routeName != o.routeName || wallName != o.wallName ||
      attemptsText != o.attemptsText || tags != o.tags || imageUrl != o.imageUrl || flash != o.flash ||
      sentAt != o.sentAt || holds.size() != o.holds.size())
    return false;
  for (qsizetype i = 0; i < holds.size(); ++i)
    if (holds[i].toMap() != o.holds[i].toMap()) return false;
  return true;
}

QString SentRouteListItem::attemptsText(const QWidget* context, const RouteStat& send) {
  // Zero attempts means a flash even if triesUnknown is set. refresh() uses the same test for the
  // badge colour, so the two must change together.
  if (send.attempts == 0) return core::l10nOf(context).ascentFlash();
  if (send.triesUnknown) return core::l10nOf(context).sentTriesUnknown();
  return internal::attemptsLabel(context, send.attempts);
}

SentRouteListItem::SentRouteListItem(RouteStat send, QList<RouteStat> shown, QWidget* parent)
    : ConsumerWidget(parent), send_(std::move(send)), shown_(std::move(shown)) {
  // Reads the member, because the parameter of the same kind has already been moved from.
  setObjectName(QStringLiteral("sentRoute_") + send_.routeId);
  // Both ids are needed to address the documents. A row lacking either shows only its stored
  // values, opens no listener and takes no tap.
  valid_ = !send_.wallId.trimmed().isEmpty() && !send_.routeId.trimmed().isEmpty();
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 10);
}

SentRouteListItem::~SentRouteListItem() = default;

void SentRouteListItem::refresh(platform::state::WidgetRef& ref) {
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  if (valid_ && !subscribed_) {
    // Set before listening starts, so a later pass, including one caused by a snapshot, does not
    // subscribe again.
    subscribed_ = true;
    if (platform::docdb::Database* db = ref.watch(core::databaseProvider)) {
      // Both listeners swallow errors, leaving route_ and wall_ with the last values received.
      routeSub_ = core::WallSpaceRefs::routeDoc(*db, send_.wallId, send_.routeId)
                      .snapshots()
                      .listen(
                          [this](const platform::docdb::DocumentSnapshot& doc) {
                            // A document that does not exist becomes an empty map, distinct from
                            // nullopt, which means that no snapshot has arrived yet. The fields
                            // fall back alike in both cases, but only a received snapshot lets the
                            // shield hide the row.
                            route_ = doc.exists() ? std::optional<Map>(doc.data()) : std::optional<Map>(Map());
                            widgetRef().refreshNow();
                          },
                          [](std::exception_ptr) {});
      wallSub_ = core::WallSpaceRefs::wallDoc(*db, send_.wallId)
                     .snapshots()
                     .listen(
                         [this](const platform::docdb::DocumentSnapshot& doc) {
                           wall_ = doc.exists() ? std::optional<Map>(doc.data()) : std::optional<Map>(Map());
                           widgetRef().refreshNow();
                         },
                         [](std::exception_ptr) {});
    }
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  SentRouteLayoutInput in;
  in.attemptsText = attemptsText(this, send_);
  in.flash = send_.attempts == 0;
  in.sentAt = send_.sentAt;
  bool hidden = false;
  if (!valid_) {
    // Without live data the user's own grade wins over the stored original, and "?" stands in when
    // both are missing or empty.
    in.grade = orNone(send_.userGrade).value_or(orNone(send_.originalGrade).value_or(QStringLiteral("?")));
    in.routeName = orNone(send_.routeName).value_or(l.routeFallbackName());
    in.wallName = l.wallUnknownName();
  } else {
    const Map route = route_.value_or(Map());
    const Map wall = wall_.value_or(Map());
    using core::FsParse;
    const std::optional<QString> creator = FsParse::stringOrNull(route.value(QStringLiteral("creatorId")));
    // Until the first route snapshot the creator is unknown, so the row stays visible.
    hidden = route_ && shield.hidesRoute(creator, send_.routeId, send_.wallId);
    in.wallId = send_.wallId;
    // The live name comes first, then the stored one, then the generic name. The stored name is
    // trimmed before the empty test, so one made of blanks also ends at the generic name.
    in.routeName =
        FsParse::nonEmpty(route.value(QStringLiteral("name")))
            .value_or(orNone(send_.routeName ? std::optional<QString>(send_.routeName->trimmed()) : std::nullopt)
                          .value_or(l.routeFallbackName()));
    // The route's current grade outranks the one saved with the send: live "7A" and userGrade "6C"
    // show "7A", while without a live grade "6C" is shown.
    in.grade =
        FsParse::nonEmpty(route.value(QStringLiteral("grade")))
            .value_or(orNone(send_.userGrade).value_or(orNone(send_.originalGrade).value_or(QStringLiteral("?"))));
    // Takes the first entry that is not blank, so a list of "", " " and "b.jpg" gives "b.jpg". The
    // single imageUrl field is read only if the list yields nothing.
    for (const QString& url : FsParse::stringList(route.value(QStringLiteral("imageUrls"))))
      if (!url.trimmed().isEmpty()) {
        in.imageUrl = url;
        break;
      }
    if (!in.imageUrl) in.imageUrl = FsParse::nonEmpty(route.value(QStringLiteral("imageUrl")));
    in.holds = safeThumbnailPoints(route.value(QStringLiteral("points")));
    for (const QString& tag : FsParse::stringList(route.value(QStringLiteral("tags"))))
      if (!tag.trimmed().isEmpty()) in.tags << tag;
    in.wallName = FsParse::nonEmpty(wall.value(QStringLiteral("name"))).value_or(l.wallUnknownName());
  }
  // The grade badge and the name follow the scale and the filter of the nearest scopes.
  const QString key = core::gradeLabel(this, in.grade) + QChar(0x1F) + core::CensorContext::censor(this, in.routeName);
  // built_ forces the first build even when the input equals the defaults. The key catches changes
  // the raw values miss: after a switch of grade scale, in.grade is still "6A" but its label may
  // differ.
  if (built_ && in.sameAs(input_) && hidden == hidden_ && key == shownKey_) return;
  built_ = true;
  input_ = in;
  hidden_ = hidden;
  shownKey_ = key;
  rebuild();
}

void SentRouteListItem::rebuild() {
  // Taking an item out of a layout does not delete its widget, so both are deleted here. takeAt(0)
  // returns null once the layout is empty, which ends the loop.
  while (QLayoutItem* item = layout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (hidden_) {
    // A route of a blocked creator takes no room in the list.
    layout_->setContentsMargins(0, 0, 0, 0);
    setFixedHeight(0);
    return;
  }
  // Undoes setFixedHeight(0), which had set both limits; without this a row that becomes visible
  // again would stay flat.
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  layout_->setContentsMargins(0, 0, 0, 10);
  auto* card = new core::DorvCard(sentRouteLayout(input_, this));
  card->setObjectName(QStringLiteral("sentRouteCard"));
  card->setPadding(QMargins(12, 12, 12, 12));
  if (valid_) {
    card->setGuardedTap(true);
    card->setOnTap([this] { open(); });
  }
  layout_->addWidget(card);
}

// Publishes the order of the whole list before the push, so it is already in place when the
// route's screen is built. Without a router nothing opens, though the order has still been
// published.
void SentRouteListItem::open() {
  QList<routes::RouteKey> order;
  order.reserve(shown_.size());
  for (const RouteStat& s : shown_) order.append({s.wallId, s.routeId});
  routes::publishRouteOrder(this, order);
  if (auto* router = platform::router::Router::of(this))
    router->push(core::routeLocation({send_.wallId, send_.routeId}));
}

}  // namespace dorv::profile

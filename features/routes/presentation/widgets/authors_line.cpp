/*
 * Cuts the authors into text pieces that one routine, piecesFor(), hands to measuring, badge
 * placing, painting and shownText(), so they agree on where a name starts. relayout() finds how
 * many names fit, keeps that in shown_ and rebuilds the badge child widgets; paintEvent() then
 * draws the text for shown_ around them. A resize, a language change or a changed support tier
 * goes through relayout(), while a theme change just repaints. The chip row is filled once in its
 * constructor.
 */
#include "features/routes/presentation/widgets/authors_line.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/badges.h"
#include "core/widgets/user_lookup.h"
#include "features/routes/domain/authors.h"
#include "l10n/app_localizations.h"
#include "platform/ui/scroll_view.h"

namespace dorv::routes {

AuthorsLine::AuthorsLine(QList<core::AuthorRef> authors, core::TextStyle style, QString suffix,
                         QColor core::AppColors::*colour, QWidget* parent)
    : ConsumerWidget(parent),
      authors_(std::move(authors)),
      style_(std::move(style)),
      suffix_(std::move(suffix)),
      colour_(colour) {
  setObjectName(QStringLiteral("authorsLine"));
  // names_ and tiers_ run parallel to authors_: index i means the same author in all three lists.
  // The tiers start empty and are filled by refresh().
  for (const core::AuthorRef& a : authors_) names_.append(firstName(a.name));
  for (qsizetype i = 0; i < authors_.size(); ++i) tiers_.append(std::nullopt);
  // Measuring and painting both read font(), so the style's font has to be set on the widget
  // itself.
  setFont(style_.font());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  core::onThemeChange(this, [this] { update(); });
  core::onLanguageChange(this, [this] { relayout(); });
}

void AuthorsLine::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  bool changed = false;
  for (qsizetype i = 0; i < authors_.size(); ++i) {
    // An author with a blank id has no user to look up and so keeps an empty tier, which means no
    // badge.
    const QString uid = authors_[i].uid.trimmed();
    std::optional<core::SupportTier> tier;
    if (!uid.isEmpty()) {
      const auto user = ref.watch(core::userByIdProvider(uid));
      // Two layers can be empty here: the provider may have no value yet, or the value may hold no
      // user. Either way the tier stays empty until a later refresh.
      if (const std::optional<core::AvatarUser>* u = user.valueOrNull(); u && *u)
        tier = core::supportTierForUser((*u)->supportCents, (*u)->supportTierId.isEmpty()
                                                                ? std::nullopt
                                                                : std::optional<QString>((*u)->supportTierId));
    }
    // Tiers are compared by presence and id, so a user update that leaves the tier alone rebuilds
    // no badges. The presence test comes first: past it, a set tier means tiers_[i] is set too.
    if (tier.has_value() != tiers_[i].has_value() || (tier && tier->id != tiers_[i]->id)) changed = true;
    tiers_[i] = tier;
  }
  if (changed) relayout();
}

// Each name carries its own separator in front. Of four names with n = 2 the pieces are "Peter",
// ", Jana" and a tail with authorsMore(2); with n = 4 the last name is joined by authorsAnd()
// instead of a comma. A count outside 0 to total is clamped.
QList<AuthorsLine::Piece> AuthorsLine::piecesFor(int n) const {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QList<Piece> pieces;
  const int total = int(names_.size());
  n = std::clamp(n, 0, total);
  const bool all = n == total;
  for (int i = 0; i < n; ++i) {
    QString text;
    if (i > 0) text = all && i == n - 1 ? QLatin1Char(' ') + l.authorsAnd() + QLatin1Char(' ') : QStringLiteral(", ");
    text += names_[i];
    pieces.append({text, tiers_.value(i)});
  }
  // The tail is a piece without a badge, so the count of the others and the suffix take part in
  // the width test like a name.
  QString tail;
  if (n < total) tail = QLatin1Char(' ') + l.authorsMore(total - n);
  tail += suffix_;
  if (!tail.isEmpty()) pieces.append({tail, std::nullopt});
  return pieces;
}

// A badge adds 3 + 16 = 19 to the width, the same step that relayout() and paintEvent() take after
// a name.
double AuthorsLine::widthFor(int n) const {
  const QFontMetricsF fm(font());
  double w = 0;
  for (const Piece& p : piecesFor(n)) {
    w += fm.horizontalAdvance(p.text);
    if (p.badge) w += kBadgeGap + kBadgeRoom;
  }
  return w;
}

int AuthorsLine::shownNames() const {
  if (authors_.isEmpty()) return 0;
  return namesThatFit(
      int(names_.size()), [this](int n) { return widthFor(n); }, width());
}

QString AuthorsLine::shownText() const {
  QString out;
  for (const Piece& p : piecesFor(shownNames())) out += p.text;
  return out;
}

QSize AuthorsLine::sizeHint() const {
  const int h = std::max(kBadgeSize, int(std::ceil(QFontMetricsF(font()).height())));
  if (authors_.isEmpty()) return QSize(0, 0);
  // The preferred width has room for all names. The minimum width is 0, so a layout may squeeze
  // the line and names drop out instead.
  return QSize(int(std::ceil(widthFor(int(names_.size())))), h);
}

QSize AuthorsLine::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void AuthorsLine::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  relayout();
}

void AuthorsLine::relayout() {
  if (authors_.isEmpty()) {
    shown_ = 0;
    return;
  }
  shown_ = shownNames();
  for (QWidget* b : badges_) b->deleteLater();
  badges_.clear();
  // Badges sit right after their names, centred on the line; those past the width are left out.
  const QFontMetricsF fm(font());
  double x = 0;
  for (const Piece& p : piecesFor(shown_)) {
    x += fm.horizontalAdvance(p.text);
    if (!p.badge) continue;
    x += kBadgeGap;
    // The test uses the drawn size of 13, not the 16 reserved. At a width of 100, a badge at x =
    // 87 still fits and one at 88 is left out.
    if (x + kBadgeSize <= width()) {
      auto* badge = new core::SupportTierBadge(*p.badge, kBadgeSize, this);
      badge->setGeometry(int(std::round(x)), (height() - kBadgeSize) / 2, kBadgeSize, kBadgeSize);
      badge->show();
      badges_.append(badge);
    }
    x += kBadgeRoom;
  }
  updateGeometry();
  update();
}

void AuthorsLine::paintEvent(QPaintEvent*) {
  if (authors_.isEmpty()) return;
  QPainter p(this);
  p.setFont(font());
  // The theme colour is looked up at each paint, which is why a theme change needs no new layout.
  const QColor colour = colour_ ? core::AppColorsX::col(this).*colour_ : style_.colour;
  p.setPen(colour);
  const QFontMetricsF fm(font());
  // Uses the stored shown_ rather than a fresh count, so the text matches the badges placed by the
  // last relayout().
  const QList<Piece> pieces = piecesFor(shown_);
  double x = 0;
  // drawText() takes the baseline, not the top: in a height of 20, a font 16 high with an ascent
  // of 12 is drawn at 2 + 12 = 14.
  const double baseline = (height() - fm.height()) / 2 + fm.ascent();
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    const double room = width() - x;
    if (room <= 0) break;
    const double w = fm.horizontalAdvance(piece.text);
    if (w > room) {
      // Even the chosen names overflow: the rest of the line is cut with an ellipsis.
      p.drawText(QPointF(x, baseline), fm.elidedText(piece.text, Qt::ElideRight, room));
      break;
    }
    p.drawText(QPointF(x, baseline), piece.text);
    x += w;
    if (piece.badge) x += kBadgeGap + kBadgeRoom;
  }
}

AuthorChipsRow::AuthorChipsRow(const QList<core::AuthorRef>& authors, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("authorChipsRow"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (authors.isEmpty()) {
    setFixedHeight(0);
    return;
  }
  auto* scroll = new platform::ui::ScrollView(Qt::Horizontal);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (qsizetype i = 0; i < authors.size(); ++i) {
    row->addWidget(new core::AuthorChip(authors[i], i == 0));
    ++chips_;
  }
  row->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  // Measured after the chips are in, because the row's height comes from them.
  setFixedHeight(content->sizeHint().height());
}

}  // namespace dorv::routes

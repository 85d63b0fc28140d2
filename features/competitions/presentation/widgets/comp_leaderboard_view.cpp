/*
 * Shows a competition's ranking as a lazily built list, or a message, an error or a loader in its
 * place. refresh() picks the state in a fixed order (frozen, no value, hidden, empty, ranking) and
 * showWidget() swaps the body when the state changes. While the ranking stays up, new boards go
 * through setBoard() into the header and the rows already built, which rewrite what differs.
 * shown_, board_ and list_ together describe what is on screen, and refresh() compares against
 * them to skip needless work.
 */
#include "features/competitions/presentation/widgets/comp_leaderboard_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/server_clock.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/error_views.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/scroll_view.h"

namespace dorv::competitions {

namespace {

constexpr std::chrono::seconds kFreezeCheck{5};

QColor rankAccent() { return QColor::fromRgba(kCompBlue); }

QLabel* rankLabel(int pixelSize, QFont::Weight weight, bool = false) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  label->setFont(f);
  return label;
}

// For theme colours: the label keeps following the role when the theme changes.
void colourLabel(QLabel* label, QColor core::AppColors::*role) { core::followTextColour(label, role); }

// For fixed colours that no theme touches. HexArgb keeps the alpha, which the faded white captions
// on the filled card need.
void colourLabel(QLabel* label, QColor colour) {
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
}

// A centred large faded icon above a centred text.
QWidget* rankMessage(const QString& icon, const QString& objectName,
                     std::function<QString(const l10n::AppLocalizations&)> text) {
  // The text comes as a function so that the label can ask for it again in a new language. That is
  // why the view's own language handler can leave the message states alone.
  auto* box = new QWidget;
  box->setObjectName(objectName);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(32, 32, 32, 32);
  column->addStretch(1);
  auto* mark = new core::MaterialIcon(icon, 56, QColor());
  core::onThemeChange(mark, [mark] { mark->setColor(core::withOpacity(core::AppColorsX::col(mark).accent, 0.85)); });
  column->addWidget(mark, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  QLabel* label = rankLabel(15, QFont::Normal);
  label->setObjectName(QStringLiteral("compLeaderboardMessage"));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  colourLabel(label, &core::AppColors::textSecondary);
  core::onLanguageChange(label, [label, text] { label->setText(text(core::l10nOf(label))); });
  column->addWidget(label);
  column->addStretch(1);
  return box;
}

// A value above its small label in a fixed-width cell.
QWidget* rankStat(const QString& objectName, qint64 value, const QString& label, bool onCard) {
  // writeStats() finds the cell by this objectName and the figure inside it by "statValue"; a name
  // changed here must change there too, or the figure silently stops updating.
  auto* cell = new QWidget;
  cell->setObjectName(objectName);
  cell->setFixedWidth(40);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QLabel* number = rankLabel(15, QFont::Bold, true);
  number->setObjectName(QStringLiteral("statValue"));
  number->setText(QString::number(value));
  number->setAlignment(Qt::AlignCenter);
  QLabel* caption = rankLabel(10, QFont::DemiBold);
  caption->setObjectName(QStringLiteral("statLabel"));
  caption->setText(label);
  caption->setAlignment(Qt::AlignCenter);
  if (onCard) {
    colourLabel(number, Qt::white);
    colourLabel(caption, core::withOpacity(Qt::white, 0.7));
  } else {
    colourLabel(number, &core::AppColors::text);
    colourLabel(caption, &core::AppColors::textMuted);
  }
  column->addWidget(number);
  column->addWidget(caption);
  return cell;
}

// The captions are written once, in the language of the moment. writeStats() later touches the
// figures alone, so another language needs new cells.
void addStats(QHBoxLayout* row, const LeaderboardEntry& e, const l10n::AppLocalizations& l, bool onCard) {
  row->addWidget(rankStat(QStringLiteral("statTops"), e.tops, l.compRankTops(), onCard));
  row->addWidget(rankStat(QStringLiteral("statZones"), e.zones, l.compRankZones(), onCard));
  row->addWidget(rankStat(QStringLiteral("statAttTop"), e.attemptsToTop, l.compRankAttTop(), onCard));
  row->addWidget(rankStat(QStringLiteral("statAttZone"), e.attemptsToZone, l.compRankAttZone(), onCard));
}

// The small red dot whose opacity swings between 0.35 and 1.0 while the ranking is live.
class LiveDot final : public QWidget {
 public:
  LiveDot() {
    setObjectName(QStringLiteral("compLiveDot"));
    setFixedSize(10, 10);
    swing_ = new platform::ui::Animation(this);
    connect(swing_, &platform::ui::Animation::valueChanged, this, [this] { update(); });
    // Each finished swing starts the next from where it stands towards the far end: from 1.0 it
    // heads for 0.35, and from 0.35 back to 1.0.
    connect(swing_, &platform::ui::Animation::finished, this, [this] {
      // Animations switched off end at once: one swing is all there is then.
      if (platform::ui::AnimationDriver::instance().animationsEnabled())
        swing_->start(swing_->value(), swing_->value() > 0.5 ? 0.35 : 1.0, 1200, QEasingCurve::InOutSine);
    });
    swing_->start(0.35, 1.0, 1200, QEasingCurve::InOutSine);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The clamp keeps the dot visible and the opacity valid even when the animation's value lies
    // outside the swing.
    p.setBrush(core::withOpacity(QColor::fromRgba(kCompRed), std::clamp(swing_->value(), 0.35, 1.0)));
    p.drawEllipse(rect());
  }

 private:
  platform::ui::Animation* swing_;
};

// "Results refresh in {n} s", again every second.
class RefreshCountdown final : public QLabel {
 public:
  RefreshCountdown() {
    setObjectName(QStringLiteral("compRefreshCountdown"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    colourLabel(this, &core::AppColors::textMuted);
    platform::async::Scheduler& s = platform::async::defaultScheduler();
    // The tick captures this, so the timer is held as a member of the label it writes to.
    timer_ = platform::async::ScopedTimer(s, s.every(std::chrono::seconds(1), [this] { show(); }));
    core::onLanguageChange(this, [this] { show(); });
  }

 private:
  // Counts on the server clock, so the number does not depend on how the device's clock is set.
  void show() { setText(core::l10nOf(this).compRankingRefreshIn(secondsToNextRefresh(core::ServerClock::now()))); }
  platform::async::ScopedTimer timer_;
};

// The letter or the photo of a climber in a 32 px circle.
class Avatar final : public QWidget {
 public:
  Avatar(const QString& name, const std::optional<QString>& photoUrl) {
    setFixedSize(32, 32);
    const QString trimmed = name.trimmed();
    // The name is trimmed first, so leading blanks do not become the letter; a blank name shows
    // "?".
    letter_ = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
    if (photoUrl && !photoUrl->isEmpty()) {
      auto* photo = new core::DorvCachedImage(*photoUrl, {}, {}, 96, this);
      photo->setObjectName(QStringLiteral("compAvatarPhoto"));
      photo->setGeometry(rect());
      photo_ = photo;
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(rankAccent(), 0.15));
    p.drawEllipse(rect());
    // The letter stands in until the photo is loaded. Leaving it out afterwards keeps it from
    // showing through or around the photo, which is a child painted above this widget.
    if (photo_ && photo_->isLoaded()) return;
    p.setPen(rankAccent());
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }
  // Cuts the square photo to a circle. The size is fixed before photo_ exists, but Qt delivers a
  // hidden widget's resize event before it is first shown, so the mask is still set.
  void resizeEvent(QResizeEvent*) override {
    if (!photo_) return;
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    photo_->setMask(QRegion(circle.toFillPolygon().toPolygon()));
  }

 private:
  QString letter_;
  core::DorvCachedImage* photo_ = nullptr;
};

// A rounded card: the viewer's own row tinted with the accent and edged with it.
class RowCard final : public QWidget {
 public:
  // A filled card ignores own_: paintEvent() returns before it looks at the flag. The header's
  // position card uses that form, the rows the other.
  RowCard(bool own, bool filled) : own_(own), filled_(filled) {}
  bool own() const { return own_; }
  void setOwn(bool own) {
    own_ = own;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors& c = core::AppColorsX::col(this);
    // Half a pixel of inset on each side keeps a stroke 1 px wide inside the widget, where it is
    // not clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (filled_) {
      p.setPen(Qt::NoPen);
      p.setBrush(rankAccent());
      p.drawRoundedRect(box, 18, 18);
      return;
    }
    p.setPen(QPen(own_ ? rankAccent() : c.border, own_ ? 1.5 : 1));
    p.setBrush(own_ ? core::withOpacity(rankAccent(), 0.10) : c.card);
    p.drawRoundedRect(box, 14, 14);
  }

 private:
  bool own_;
  bool filled_;
};

// Goes by the rank and not by the position in the list, so climbers who share rank 2 both get the
// silver medal; rank 4 gives "4".
QString placeOf(qint64 rank) {
  switch (rank) {
    case 1:
      return QStringLiteral("\U0001F947");
    case 2:
      return QStringLiteral("\U0001F948");
    case 3:
      return QStringLiteral("\U0001F949");
    default:
      return QString::number(rank);
  }
}

// Writes the four figures of `e` into the cells addStats made in `within`; false when they showed them.
bool writeStats(QWidget* within, const LeaderboardEntry& e) {
  // The two arrays are read by the same index, so their order must agree. A cell that is not found
  // is skipped and does not count as a change.
  const qint64 values[] = {e.tops, e.zones, e.attemptsToTop, e.attemptsToZone};
  const char* cells[] = {"statTops", "statZones", "statAttTop", "statAttZone"};
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    QWidget* cell = within->findChild<QWidget*>(QString::fromLatin1(cells[i]));
    QLabel* value = cell ? cell->findChild<QLabel*>(QStringLiteral("statValue")) : nullptr;
    const QString text = QString::number(values[i]);
    if (value && value->text() != text) {
      value->setText(text);
      changed = true;
    }
  }
  return changed;
}

// One climber's row: the place, the avatar, the name (with "(you)" for the viewer), the finish
// flag and the figures, in a card that the viewer's own row tints. A new ranking writes its texts
// in place.
class RankRowItem final : public QWidget {
 public:
  // Builds an empty row with zero figures; show() fills it and must be called before the row means
  // anything. The avatar and the flag are missing until then, as they depend on the entry.
  RankRowItem() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 0);
    card_ = new RowCard(false, false);
    row_ = new QHBoxLayout(card_);
    row_->setContentsMargins(12, 10, 12, 10);
    row_->setSpacing(8);
    place_ = rankLabel(15, QFont::Bold, true);
    place_->setObjectName(QStringLiteral("compRankPlace"));
    place_->setFixedWidth(30);
    place_->setAlignment(Qt::AlignCenter);
    colourLabel(place_, &core::AppColors::textSecondary);
    row_->addWidget(place_);
    name_ = rankLabel(15, QFont::Bold);
    name_->setObjectName(QStringLiteral("compRankName"));
    // Ignored lets a long name be cut off instead of widening the row; the stretch of 1 gives it
    // the width that the other cells leave.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    colourLabel(name_, &core::AppColors::text);
    row_->addWidget(name_, 1);
    addStats(row_, LeaderboardEntry{}, core::l10nOf(this), false);
    outer->addWidget(card_);
  }

  // Shows `e`; false when it showed it already.
  bool show(const LeaderboardEntry& e, bool own) {
    const QString shownName =
        own ? e.name + QStringLiteral(" (") + core::l10nOf(this).compYou() + QStringLiteral(")") : e.name;
    // The first call reports a change even if the entry happens to equal the empty defaults.
    bool changed = !shown_;
    shown_ = true;
    if (uid_ != e.uid) {
      uid_ = e.uid;
      card_->setObjectName(QStringLiteral("compRankRow_") + e.uid);
      changed = true;
    }
    if (own != card_->own()) {
      card_->setOwn(own);
      changed = true;
    }
    if (rank_ != e.rank) {
      const bool medal = e.rank >= 1 && e.rank <= 3;
      // The font changes only when a row enters or leaves the medal places, or shows its first
      // rank. From 3 to 4 it goes from 20 to 15 px; from 2 to 1 the new medal is enough.
      if (medal != (rank_ >= 1 && rank_ <= 3) || rank_ < 0) {
        QFont f = place_->font();
        f.setPixelSize(medal ? 20 : 15);
        place_->setFont(f);
      }
      rank_ = e.rank;
      place_->setText(placeOf(e.rank));
      changed = true;
    }
    // A new avatar is made only for another name or photo; making one at every update would drop a
    // photo that is already loaded. Index 1 puts it between the place and the name.
    if (!avatar_ || avatarName_ != e.name || avatarPhoto_ != e.photoUrl) {
      delete avatar_;
      avatar_ = new Avatar(e.name, e.photoUrl);
      avatarName_ = e.name;
      avatarPhoto_ = e.photoUrl;
      row_->insertWidget(1, avatar_);
      changed = true;
    }
    if (name_->text() != shownName) {
      name_->setText(shownName);
      name_->setToolTip(core::plainToolTip(shownName));
      changed = true;
    }
    // flag_ doubles as the record of what is shown: it is set exactly while the finish flag is in
    // the row.
    if (e.finished != bool(flag_)) {
      if (e.finished) {
        auto* flag = new core::MaterialIcon(QStringLiteral("flag"), 16, QColor());
        flag->setObjectName(QStringLiteral("compRankFinished"));
        core::onThemeChange(flag, [flag] { flag->setColor(core::AppColorsX::col(flag).textMuted); });
        row_->insertWidget(row_->indexOf(name_) + 1, flag);
        flag_ = flag;
      } else {
        delete flag_;
        flag_ = nullptr;
      }
      changed = true;
    }
    // writeStats() has to stand on the left: with changed first, the || would skip it whenever
    // something else had changed, and the old figures would stay.
    return writeStats(card_, e) || changed;
  }

 private:
  RowCard* card_;
  QHBoxLayout* row_;
  QLabel* place_;
  QLabel* name_;
  QWidget* avatar_ = nullptr;
  QWidget* flag_ = nullptr;
  QString uid_;
  QString avatarName_;
  std::optional<QString> avatarPhoto_;
  // No rank shown yet; show() then sets the place's font whatever the first rank is.
  qint64 rank_ = -1;
  bool shown_ = false;
};

// The list's first item: the live dot, the title, the information dot and the count, and below
// them the viewer's own position when the viewer is ranked.
class RankHeaderItem final : public QWidget {
 public:
  explicit RankHeaderItem(QString uid) : uid_(std::move(uid)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    dot_ = new LiveDot;
    header->addWidget(dot_);
    title_ = rankLabel(17, QFont::Bold);
    title_->setObjectName(QStringLiteral("compRankingTitle"));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    colourLabel(title_, &core::AppColors::text);
    header->addWidget(title_, 1);
    // The information texts, like the caption of the position card, are taken once. The list is
    // rebuilt for another language, so they need no handler here.
    const l10n::AppLocalizations& l = core::l10nOf(this);
    auto* info = new core::InfoDot(l.compRankingInfo(), l.compRankingInfoTitle());
    info->setObjectName(QStringLiteral("compRankingInfo"));
    header->addWidget(info);
    counter_ = rankLabel(12, QFont::Normal, true);
    counter_->setObjectName(QStringLiteral("compClimbersCount"));
    colourLabel(counter_, &core::AppColors::textMuted);
    header->addWidget(counter_);
    column->addLayout(header);
    column_ = column;
  }

  void show(const Leaderboard& board) {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    // isHidden() tells the dot's own state, whereas isVisible() would also be false while the list
    // itself is not on screen.
    if (dot_->isHidden() != board.isFinal) dot_->setVisible(!board.isFinal);
    title_->setText(board.isFinal ? l.compFinalResults() : l.compLiveResults());
    QString count = l.compClimbersCount(int(board.entries.size()));
    if (board.updatedAt)
      count += QStringLiteral(" · ") +
               core::formatDate(l.localeName(), core::DatePattern::skeleton(QStringLiteral("Hms")), *board.updatedAt);
    counter_->setText(count);
    // An empty uid means there is no viewer to look up, and so no position card.
    const std::optional<LeaderboardEntry> own = uid_.isEmpty() ? std::nullopt : board.entryFor(uid_);
    if (!own) {
      // ownRank_ is a child of the card and goes with it. The stale pointer is not read, because
      // the code below sets it again whenever own_ is null.
      delete own_;
      own_ = nullptr;
      return;
    }
    // The card is built at the first ranking that contains the viewer and then reused; later
    // boards change its rank and figures only.
    if (!own_) {
      auto* card = new RowCard(true, true);
      card->setObjectName(QStringLiteral("compOwnPosition"));
      auto* row = new QHBoxLayout(card);
      row->setContentsMargins(16, 14, 16, 14);
      ownRank_ = rankLabel(30, QFont::ExtraBold, true);
      ownRank_->setObjectName(QStringLiteral("compOwnRank"));
      colourLabel(ownRank_, Qt::white);
      row->addWidget(ownRank_);
      QLabel* caption = rankLabel(13, QFont::DemiBold);
      caption->setText(l.compYourPosition());
      colourLabel(caption, Qt::white);
      row->addWidget(caption, 1);
      addStats(row, *own, l, true);
      column_->addWidget(card);
      own_ = card;
    }
    ownRank_->setText(QStringLiteral("#") + QString::number(own->rank));
    writeStats(own_, *own);
  }

 private:
  QString uid_;
  QVBoxLayout* column_;
  LiveDot* dot_;
  QLabel* title_;
  QLabel* counter_;
  QWidget* own_ = nullptr;
  QLabel* ownRank_ = nullptr;
};

// The refresh countdown below the rows of a live ranking.
QWidget* countdownItem() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 0, 16, 0);
  column->addWidget(new RefreshCountdown);
  return box;
}

}  // namespace

int secondsToNextRefresh(const QDateTime& time) {
  const qint64 ms = time.toMSecsSinceEpoch();
  // Milliseconds since the last multiple of 5 s. The added 5000 makes the remainder positive for
  // times before 1970: -1 gives 4999.
  const qint64 r = ((ms % 5000) + 5000) % 5000;
  // Adding 999 rounds up, so the countdown does not reach 0: 4200 ms into the period leaves 800
  // and shows 1, 1000 ms in shows 4, and exactly on the multiple shows 5.
  const qint64 seconds = (5000 - r + 999) / 1000;
  return int(std::clamp<qint64>(seconds, 1, 5));
}

CompLeaderboardView::CompLeaderboardView(std::optional<CompetitionEntity> competition, QString compId, QString uid,
                                         int bottomPadding, QWidget* parent)
    : ConsumerWidget(parent),
      competition_(std::move(competition)),
      compId_(std::move(compId)),
      uid_(std::move(uid)),
      bottomPadding_(bottomPadding) {
  setObjectName(QStringLiteral("compLeaderboardView"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // The list's texts are written once per ranking: another language writes it again.
  core::onLanguageChange(this, [this] {
    // Dropping board_ defeats the comparison in refresh(), which would otherwise find the same
    // ranking and return. The old list stays on screen as body_ until that refresh replaces it.
    if (shown_ != Shown::ranking) return;
    board_.reset();
    list_ = nullptr;  // built again, captions and all
    widgetRef().scheduleRefresh();
  });
  platform::async::Scheduler& s = platform::async::defaultScheduler();
  // A freeze begins by the passing of time, with no new data to announce it, so the state is
  // looked at again at this interval. Ungated competitions cause no refresh here.
  freezeTimer_ = platform::async::ScopedTimer(s, s.every(kFreezeCheck, [this] {
    if (gated()) widgetRef().scheduleRefresh();
  }));
}

CompLeaderboardView::~CompLeaderboardView() = default;

void CompLeaderboardView::setCompetition(std::optional<CompetitionEntity> competition) {
  competition_ = std::move(competition);
  widgetRef().scheduleRefresh();
}

bool CompLeaderboardView::gated() const {
  // True while a freeze can still apply; a finished or migrated competition shows its ranking
  // whatever the minutes say. A true result also means competition_ is set, which refresh() relies
  // on when it dereferences it.
  return competition_ && competition_->leaderboardFreezeMinutes > 0 &&
         competition_->status != CompetitionStatus::finished && competition_->status != CompetitionStatus::migrated;
}

void CompLeaderboardView::showWidget(Shown shown, QWidget* widget) {
  // board_ and list_ describe the old body, so they are cleared with it. refresh() must set them
  // after this call, not before, or they would be lost.
  shown_ = shown;
  board_.reset();
  list_ = nullptr;
  // The old body is deleted from the event loop, not at once; the layout's parent becomes the
  // owner of the new one.
  if (body_) body_->deleteLater();
  body_ = widget;
  column_->addWidget(body_);
}

namespace {
// Compares entries position by position, so the same climbers in another order count as a new
// board. It must cover every field the rows and the header show: a change in a field left out here
// would not reach the screen.
bool sameBoard(const Leaderboard& a, const Leaderboard& b) {
  if (a.hidden != b.hidden || a.isFinal != b.isFinal || a.updatedAt != b.updatedAt ||
      a.entries.size() != b.entries.size())
    return false;
  for (qsizetype i = 0; i < a.entries.size(); ++i) {
    const LeaderboardEntry& x = a.entries[i];
    const LeaderboardEntry& y = b.entries[i];
    if (x.uid != y.uid || x.name != y.name || x.photoUrl != y.photoUrl || x.rank != y.rank || x.tops != y.tops ||
        x.zones != y.zones || x.attemptsToTop != y.attemptsToTop || x.attemptsToZone != y.attemptsToZone ||
        x.finished != y.finished)
      return false;
  }
  return true;
}
}  // namespace

void CompLeaderboardView::refresh(platform::state::WidgetRef& ref) {
  // Watched before any of the returns below, so the view keeps its interest in the ranking while
  // another state is up.
  const platform::state::AsyncValue<Leaderboard> value = ref.watch(leaderboardProvider(compId_));
  // The freeze comes first and hides even a ranking that has already arrived. Returning when the
  // message is already up keeps the five-second check from rebuilding it.
  if (gated() && competition_->rankingFrozenAt(core::ServerClock::now())) {
    if (shown_ == Shown::frozen) return;
    const qint64 minutes = competition_->leaderboardFreezeMinutes;
    showWidget(Shown::frozen,
               rankMessage(QStringLiteral("visibility_off"), QStringLiteral("compRankingFrozen"),
                           [minutes](const l10n::AppLocalizations& l) { return l.compRankingFrozen(int(minutes)); }));
    return;
  }
  const Leaderboard* board = value.valueOrNull();
  // An error is shown only when there is no board; a board that comes along with an error is still
  // displayed.
  if (!board) {
    if (value.hasError()) {
      if (shown_ == Shown::error) return;
      showWidget(Shown::error, new core::AsyncErrorView(value.error()));
      return;
    }
    // body_ is asked too, so that the loader is built even if shown_ says loading while nothing
    // has been put up yet.
    if (shown_ == Shown::loading && body_) return;
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("compLeaderboardLoading"));
    (new QVBoxLayout(loading))->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
    showWidget(Shown::loading, loading);
    return;
  }
  // Hidden is tested before empty, so a hidden board without entries shows the hidden message and
  // not the empty one.
  if (board->hidden) {
    if (shown_ == Shown::hidden) return;
    showWidget(Shown::hidden, rankMessage(QStringLiteral("visibility_off"), QStringLiteral("compLeaderboardHidden"),
                                          [](const l10n::AppLocalizations& l) { return l.compLeaderboardHidden(); }));
    return;
  }
  if (board->entries.isEmpty()) {
    if (shown_ == Shown::empty) return;
    showWidget(Shown::empty, rankMessage(QStringLiteral("leaderboard"), QStringLiteral("compLeaderboardEmpty"),
                                         [](const l10n::AppLocalizations& l) { return l.compLeaderboardEmpty(); }));
    return;
  }
  // An unchanged ranking stops here, which leaves the rows and the scroll position untouched.
  if (shown_ == Shown::ranking && board_ && sameBoard(*board_, *board)) return;
  // list_ is null although a ranking is shown after a change of language; a new list is then built
  // with new captions.
  if (shown_ != Shown::ranking || !list_) {
    auto* list = new LeaderboardRowList(uid_, bottomPadding_);
    showWidget(Shown::ranking, list);
    list_ = list;
  }
  list_->setBoard(*board);
  board_ = *board;
}

// ----- LeaderboardRowList

LeaderboardRowList::LeaderboardRowList(QString uid, int bottomPadding, QWidget* parent)
    : LazyList(Qt::Vertical, parent), uid_(std::move(uid)) {
  setObjectName(QStringLiteral("compRankingList"));
  setSpacing(8);
  setTrailingPadding(bottomPadding);
  setEstimatedItemExtent(56);
  // Items are built on demand from board_. Item 0 is the header, items 1 to n are the entries, and
  // the countdown, if there is one, comes last.
  setBuilder([this](int index) { return build(index); });
}

QWidget* LeaderboardRowList::build(int index) {
  if (index == 0) {
    auto* header = new RankHeaderItem(uid_);
    header->show(board_);
    // Remembered so that setBoard() can update the header in place.
    header_ = header;
    return header;
  }
  const qsizetype i = index - 1;
  // An index past the entries is the countdown: with 12 entries, item 13 gives i = 12, which no
  // entry has.
  if (i >= board_.entries.size()) return countdownItem();
  ++rowsBuilt_;
  auto* row = new RankRowItem;
  const LeaderboardEntry& e = board_.entries.at(i);
  // The test for an empty uid keeps an entry without one from being marked as the viewer's.
  row->show(e, !uid_.isEmpty() && e.uid == uid_);
  return row;
}

void LeaderboardRowList::setBoard(const Leaderboard& board) {
  // Stored before the item count changes, because the builder reads board_ for each item it makes.
  board_ = board;
  const qsizetype rows = board_.entries.size();
  // With 12 entries and a countdown the list has 14 items, without it 13.
  setItemCount(int(rows) + 1 + (hasCountdown() ? 1 : 0));
  // The list may have dropped or rebuilt its first item, so header_ is used only if it is still
  // the widget at index 0.
  if (header_ && itemWidget(0) == header_) static_cast<RankHeaderItem*>(header_)->show(board_);
  // A negative index means nothing is built yet; the builder will read the new board when it runs.
  if (firstBuiltIndex() < 0) return;
  // The built rows show the new ranking; the others are built from it when they come into view.
  for (int index = std::max(1, firstBuiltIndex()); index <= lastBuiltIndex(); ++index) {
    QWidget* widget = itemWidget(index);
    if (!widget) continue;
    // Tells a climber's row from the countdown, the other kind of widget that can stand after the
    // header.
    auto* row = dynamic_cast<RankRowItem*>(widget);
    const qsizetype i = index - 1;
    // A row that still has an entry is rewritten in place. When 12 entries become 13, item 13 was
    // the countdown and now needs a row; when 13 become 12, it is the reverse. A countdown that
    // stays at its index is left alone.
    if (i < rows && row) {
      const LeaderboardEntry& e = board_.entries.at(i);
      if (row->show(e, !uid_.isEmpty() && e.uid == uid_)) ++rowsRewritten_;
    } else if ((i < rows) != bool(row)) {
      refreshItem(index);  // a row where the countdown was, or the countdown where a row was
    }
  }
}

}  // namespace dorv::competitions

/*
 * Turns a route's sends and the backend's grade votes into a card of statistics and a slider of
 * perceived difficulty. The free functions do the arithmetic without touching a widget; the card's
 * refresh() watches both sources, runs the records through these functions and writes the results
 * into labels and slider. The slider keeps its own copy of average, vote count and grades, and its
 * bar reads marker position and colour back from it at each paint. New data or a changed grade
 * therefore takes one path: refresh(), then setValues(), then a relabelling and a repaint.
 */
#include "features/routes/presentation/widgets/route_community_stats_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/constants/grade_scales.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/routes/presentation/providers/route_sends_providers.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"

namespace dorv::routes {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

constexpr int kCardPadding = 16;
constexpr int kMarkerRadius = 9;
constexpr int kTrackHeight = 10;

// Halves go away from zero: one flash in eight sends is 12.5 %, which becomes 13.
int roundHalfAway(double v) { return int(std::lround(v)); }

// Rounds to tenths before formatting, so that 2.25 goes through 22.5 and 23 to "2.3". A whole
// number keeps its decimal: 2 gives "2.0".
QString oneDecimal(double v) { return QString::number(std::round(v * 10) / 10, 'f', 1); }

// One label and its value on a line.
QWidget* statRow(const QString& objectName, QLabel*& label, QLabel*& value) {
  // The row is returned without a parent; the caller's layout adopts it. Both labels come back
  // through the reference parameters because they change at different times: the label with the
  // language, the value with the data.
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 4, 0, 4);
  h->setSpacing(12);
  label = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  label->setWordWrap(true);
  h->addWidget(label, 1);
  value = core::themedLabel(15, QFont::Bold, &core::AppColors::text);
  value->setObjectName(objectName);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  h->addWidget(value);
  return row;
}

}  // namespace

// An unrecognised word gives none, not 0. A 0 would count as a vote for "as graded" and pull the
// average to the middle, whereas none leaves the send out of the vote altogether. " Harder " gives
// 1 after trimming and lower-casing.
std::optional<int> difficultyOpinionToScore(const std::optional<QString>& opinion) {
  if (!opinion) return std::nullopt;
  const QString o = opinion->trimmed().toLower();
  const auto isOneOf = [&o](std::initializer_list<QStringView> words) {
    return std::any_of(words.begin(), words.end(), [&o](QStringView w) { return o == w; });
  };
  if (isOneOf({u"easier", u"lahsie", u"ľahšie"})) return -1;
  if (isOneOf({u"ok", u"akurat", u"akurát"})) return 0;
  if (isOneOf({u"harder", u"tazsie", u"ťažšie"})) return 1;
  return std::nullopt;
}

// One pass gathers everything. A send with 0 attempts is a flash and still counts in the average:
// sends with 0, 1 and 3 attempts give 3 climbs, a flash rate of 33 and an average of "1.3".
CommunityStats communityStatsOf(const QList<RouteStat>& sends) {
  CommunityStats s;
  s.climbs = int(sends.size());
  int flashes = 0;
  qint64 total = 0;
  int opinionSum = 0;
  for (const RouteStat& send : sends) {
    if (send.attempts == 0) ++flashes;
    total += send.attempts;
    // The divisor of the opinion average is the number of recognised opinions, not of sends. With
    // "easier", "harder", "harder" and one send without an opinion, the sum is 1 over 3 votes,
    // about 0.33.
    if (const std::optional<int> score = difficultyOpinionToScore(send.difficultyOpinion)) {
      ++s.opinionVotes;
      opinionSum += *score;
    }
  }
  // Guards the divisions; without sends the defaults of CommunityStats stay, so the average reads
  // "0" and not "0.0".
  if (s.climbs > 0) {
    s.flashRate = roundHalfAway(100.0 * flashes / s.climbs);
    s.averageAttempts = oneDecimal(double(total) / s.climbs);
  }
  if (s.opinionVotes > 0) s.opinionAverage = double(opinionSum) / s.opinionVotes;
  return s;
}

// Entries that are not numbers count neither in the sum nor in the number of votes, and a `votes`
// value that is no map gives an empty tally. The mean is not limited to -1 to 1 here;
// markerFraction() does that when the marker is placed.
GradeVoteTally gradeVoteTallyOf(const Map& document) {
  GradeVoteTally t;
  const Value votes = document.value(QStringLiteral("votes"));
  if (votes.type() != ValueType::Map) return t;
  qint64 sum = 0;
  for (const Value& v : votes.toMap()) {
    if (!v.isNumber()) continue;
    sum += v.toInt();  // a fraction is cut toward zero
    ++t.count;
  }
  if (t.count > 0) t.mean = double(sum) / t.count;
  return t;
}

// ---- the slider ---------------------------------------------------------------------------------

class DifficultyAverageSlider::Bar final : public QWidget {
 public:
  // Keeps a plain pointer to the slider. The slider's layout makes the bar its child, so the bar
  // does not outlive what it points to.
  explicit Bar(DifficultyAverageSlider* slider) : slider_(slider) {
    setObjectName(QStringLiteral("difficultyBar"));
    setFixedHeight(2 * kMarkerRadius + 4);
    setMinimumWidth(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The marker's radius is kept free at both ends, so that it never leaves the widget.
    const QRectF track(kMarkerRadius, (height() - kTrackHeight) / 2.0, width() - 2.0 * kMarkerRadius, kTrackHeight);
    // The gradient runs between the track's own ends, not the widget's, so its pure end colours
    // lie where the marker stands at -1 and +1.
    QLinearGradient gradient(track.topLeft(), track.topRight());
    gradient.setColorAt(0, QColor::fromRgba(kBarFrom));
    gradient.setColorAt(1, QColor::fromRgba(kBarTo));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    // In a bar 218 wide the track starts at 9 and is 200 wide, so an average of 0.5 has the
    // fraction 0.75 and the marker's centre at 159.
    const QPointF centre(track.left() + slider_->markerFraction() * track.width(), height() / 2.0);
    p.setBrush(slider_->markerColour());
    p.setPen(QPen(Qt::white, 2.5));
    // The pen is centred on the outline: a radius of 7.75 plus half of the 2.5 pen makes exactly
    // kMarkerRadius, the room the track leaves at each end.
    p.drawEllipse(centre, kMarkerRadius - 1.25, kMarkerRadius - 1.25);
  }

 private:
  DifficultyAverageSlider* slider_;
};

DifficultyAverageSlider::DifficultyAverageSlider(double average, int votes, QString grade,
                                                 std::optional<QString> authorGrade, QWidget* parent)
    : QWidget(parent),
      average_(average),
      votes_(votes),
      grade_(std::move(grade)),
      authorGrade_(std::move(authorGrade)) {
  setObjectName(QStringLiteral("difficultyAverageSlider"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  titleRow_ = new QWidget;
  auto* titleLayout = new QHBoxLayout(titleRow_);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->setSpacing(2);
  column->addWidget(titleRow_);
  bar_ = new Bar(this);
  column->addWidget(bar_);
  auto* labels = new QHBoxLayout;
  labels->setSpacing(8);
  easier_ = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  easier_->setObjectName(QStringLiteral("difficultyEasier"));
  middle_ = core::themedLabel(13, QFont::Bold, &core::AppColors::text);
  middle_->setObjectName(QStringLiteral("difficultyMiddle"));
  middle_->setAlignment(Qt::AlignCenter);
  harder_ = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  harder_->setObjectName(QStringLiteral("difficultyHarder"));
  harder_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  labels->addWidget(easier_, 1);
  labels->addWidget(middle_, 1);
  labels->addWidget(harder_, 1);
  // The three labels have no parent until here; adding their layout to the column makes them
  // children of the slider.
  column->addLayout(labels);
  author_ = core::themedLabel(12, QFont::Normal, &core::AppColors::textMuted);
  author_->setObjectName(QStringLiteral("difficultyAuthorGrade"));
  author_->setWordWrap(true);
  column->addWidget(author_);
  core::onLanguageChange(this, [this] { retranslate(); });
  // The info dot takes its colour when it is made.
  core::onThemeChange(titleRow_, [this] { retranslate(); });
}

// The bar needs its own update() because it paints from average_ and votes_, which no label change
// would tell it about.
void DifficultyAverageSlider::setValues(double average, int votes, QString grade, std::optional<QString> authorGrade) {
  average_ = average;
  votes_ = votes;
  grade_ = std::move(grade);
  authorGrade_ = std::move(authorGrade);
  retranslate();
  bar_->update();
}

// Maps -1 to 1 onto 0 to 1. A mean outside that range, which whole-number votes such as 3 can
// produce, is held at the end of the track.
double DifficultyAverageSlider::markerFraction() const { return (std::clamp(average_, -1.0, 1.0) + 1) / 2; }

QColor DifficultyAverageSlider::markerColour() const { return QColor::fromRgba(votes_ > 0 ? kMarker : kMarkerNoVotes); }

// Runs for a change of language, theme or values. The title row is emptied and built anew because
// the info dot gets its texts in its constructor; the labels under the bar live on and only get
// new text. The cast relies on the constructor having given titleRow_ a QHBoxLayout.
void DifficultyAverageSlider::retranslate() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* row = static_cast<QHBoxLayout*>(titleRow_->layout());
  core::emptyLayout(row);
  QLabel* title = core::themedLabel(16, QFont::Bold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("perceivedDifficultyTitle"));
  title->setText(l.perceived_difficulty());
  row->addWidget(title);
  auto* info = new core::InfoDot(l.perceivedDifficultyInfo(), l.perceivedDifficultyInfoTitle(), titleRow_);
  info->setObjectName(QStringLiteral("perceivedDifficultyInfo"));
  row->addWidget(info);
  row->addStretch(1);

  easier_->setText(l.ascentEasier());
  harder_->setText(l.ascentHarder());
  // With an unknown grade there is nothing to name in the middle, so the label falls back to the
  // "just right" wording.
  middle_->setText(core::GradeScales::isUnknown(grade_) ? l.ascentJustRight() : core::gradeLabel(this, grade_));
  // An author's grade of blanks alone counts as none and hides the line.
  const bool hasAuthor = authorGrade_ && !authorGrade_->trimmed().isEmpty();
  author_->setVisible(hasAuthor);
  if (hasAuthor) author_->setText(l.gradeAuthorOriginal(core::gradeLabel(this, *authorGrade_)));
}

// ---- the card -----------------------------------------------------------------------------------

RouteCommunityStatsCard::RouteCommunityStatsCard(QString wallId, QString routeId, QString grade,
                                                 std::optional<QString> authorGrade, QWidget* parent)
    : ConsumerWidget(parent),
      wallId_(std::move(wallId)),
      routeId_(std::move(routeId)),
      grade_(std::move(grade)),
      authorGrade_(std::move(authorGrade)) {
  setObjectName(QStringLiteral("routeCommunityStatsCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* statsInner = new QWidget;
  auto* statsColumn = new QVBoxLayout(statsInner);
  statsColumn->setContentsMargins(0, 0, 0, 0);
  statsColumn->setSpacing(6);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  QLabel* heading = core::themedLabel(16, QFont::Bold, &core::AppColors::text);
  heading->setObjectName(QStringLiteral("routeStatisticsTitle"));
  header->addWidget(heading, 1);
  auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 22, core::AppColorsX::col(this).textMuted);
  core::onThemeChange(chevron, [chevron] { chevron->setColor(core::AppColorsX::col(chevron).textMuted); });
  header->addWidget(chevron);
  statsColumn->addLayout(header);

  auto* rowsHolder = new QWidget;
  // A stack, so that refresh() can put an error view in the rows' place while the heading and the
  // tap on the card stay as they are.
  rowsStack_ = new QStackedLayout(rowsHolder);
  rows_ = new QWidget;
  auto* rowsColumn = new QVBoxLayout(rows_);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  rowsColumn->setSpacing(0);
  QLabel *climbsLabel, *flashLabel, *averageLabel;
  rowsColumn->addWidget(statRow(QStringLiteral("communityClimbs"), climbsLabel, climbs_));
  rowsColumn->addWidget(statRow(QStringLiteral("communityFlashRate"), flashLabel, flashRate_));
  rowsColumn->addWidget(statRow(QStringLiteral("communityAverageAttempts"), averageLabel, average_));
  rowsStack_->addWidget(rows_);
  statsColumn->addWidget(rowsHolder);
  core::onLanguageChange(this, [this, heading, climbsLabel, flashLabel, averageLabel] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    heading->setText(l.route_statistics());
    climbsLabel->setText(l.number_of_climbs_routes());
    flashLabel->setText(l.flashRateLabel());
    averageLabel->setText(l.average_attempts_route());
  });

  auto* statsCard = new core::DorvCard(statsInner);
  statsCard->setObjectName(QStringLiteral("routeStatisticsCard"));
  statsCard->setPadding(QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding));
  statsCard->setOnTap([this] { openSends(); });
  column->addWidget(statsCard);

  // Takes the members, since the constructor's parameters were moved from in the initialiser list.
  // With 0 votes the marker starts in the middle in its paler colour.
  slider_ = new DifficultyAverageSlider(0, 0, grade_, authorGrade_);
  auto* sliderCard = new core::DorvCard(slider_);
  sliderCard->setObjectName(QStringLiteral("perceivedDifficultyCard"));
  sliderCard->setPadding(QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding));
  column->addWidget(sliderCard);

  // Until refresh() has run with a container, these are the values on view.
  climbs_->setText(QStringLiteral("0"));
  flashRate_->setText(QStringLiteral("0%"));
  average_->setText(QStringLiteral("0"));
}

// Equal values return early and cause no refresh. The slider is not told here; it gets the new
// grades when the scheduled refresh() calls setValues().
void RouteCommunityStatsCard::setGrade(QString grade, std::optional<QString> authorGrade) {
  if (grade == grade_ && authorGrade == authorGrade_) return;
  grade_ = std::move(grade);
  authorGrade_ = std::move(authorGrade);
  scheduleRefresh();
}

// The pointer alone does not tell: error_ stays in the stack, hidden, after the sends have loaded
// again.
bool RouteCommunityStatsCard::showsError() const { return error_ && rowsStack_->currentWidget() == error_; }

void RouteCommunityStatsCard::openSends() {
  if (platform::router::Router* router = platform::router::Router::of(this))
    router->push(core::routeSendsLocation({wallId_, routeId_}), QString());
}

void RouteCommunityStatsCard::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto sends = ref.watch(routeSendsProvider({wallId_, routeId_}));
  const auto votes = ref.watch(gradeVotesProvider(routeId_));
  // Until the first answer the card counts no sends; a failed query says so instead of a zero.
  const bool failed = sends.hasError() && !sends.isLoading();
  const QList<RouteStat>* list = failed ? nullptr : sends.valueOrNull();
  stats_ = list ? communityStatsOf(*list) : CommunityStats{};
  if (failed) {
    // An error view on show is kept over repeated refreshes. One left from an earlier failure is
    // replaced, since it was built from that failure's error.
    if (!showsError()) {
      if (error_) {
        rowsStack_->removeWidget(error_);
        error_->deleteLater();
      }
      error_ = new core::AsyncErrorView(sends.error());
      rowsStack_->addWidget(error_);
      rowsStack_->setCurrentWidget(error_);
    }
  } else {
    rowsStack_->setCurrentWidget(rows_);
  }
  // Also written under the error view, where stats_ is back to its zeros, so no old figures stand
  // in the hidden rows.
  climbs_->setText(QString::number(stats_.climbs));
  flashRate_->setText(QString::number(stats_.flashRate) + QLatin1Char('%'));
  average_->setText(stats_.averageAttempts);

  // The backend's tally once it exists; before it answers, when it fails or while there is
  // none, the opinions of the sends.
  double average = stats_.opinionAverage;
  int count = stats_.opinionVotes;
  // Two levels of absence: a null pointer means no answer yet or an error, an empty optional means
  // no such document. Both keep the opinions of the sends. A document without numeric votes does
  // replace them, with 0 and 0.
  const std::optional<Map>* document = votes.hasError() ? nullptr : votes.valueOrNull();
  if (document && *document) {
    const GradeVoteTally tally = gradeVoteTallyOf(**document);
    average = tally.mean;
    count = tally.count;
  }
  // The grade's label follows the viewer's scale.
  (void)core::GradeScaleScope::of(this);
  slider_->setValues(average, count, grade_, authorGrade_);
}

}  // namespace dorv::routes

/*
 * Builds the page of a route's sends and keeps it in step with the watched provider. The
 * constructor sets up the bar and a page stack showing a loader; after that refresh swaps in the
 * error, empty or list body through show, and listed_ changes along with it. For a list, the sends
 * go through orderSends and each becomes a SendTile. A tile lays out its row once, and its
 * language handler fills in the date, name and opinion, the last through difficultyLabel.
 */
#include "features/routes/presentation/screens/route_sends_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/interaction.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/text_styles.h"
#include "features/ascents/presentation/widgets/send_colours.h"
#include "features/routes/presentation/widgets/route_community_stats_card.h"
#include "features/routes/presentation/providers/route_sends_providers.h"
#include "l10n/app_localizations.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"

namespace dorv::routes {

namespace {

constexpr int kTagRadius = 8;

// A small rounded tag: 11 px text in the theme's `ink` on `fill`.
QLabel* smallTag(const QString& objectName, QColor core::AppColors::*ink, QColor fill, QFont::Weight weight) {
  auto* tag = new QLabel;
  tag->setTextFormat(Qt::PlainText);
  tag->setObjectName(objectName);
  QFont f = tag->font();
  f.setPixelSize(11);
  f.setWeight(weight);
  tag->setFont(f);
  // HexArgb keeps the alpha of the fill, so a fill at 0.12 stays a faint tint. The background is
  // fixed here, while the text colour is left to followTextColour.
  tag->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; padding: 1px 7px;")
                         .arg(fill.name(QColor::HexArgb))
                         .arg(kTagRadius));
  core::followTextColour(tag, ink);
  return tag;
}

// A 12 px icon in the muted colour.
QWidget* smallIcon(const QString& name) {
  // The empty QColor is only a starting value; the theme handler supplies the real colour.
  auto* icon = new core::MaterialIcon(name, 12, QColor());
  core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).textMuted); });
  return icon;
}

// One send: the climber's avatar and name (with the flash badge for a flash), the date, the
// attempts and the opinion; a tap opens the climber's page when the record names them.
class SendTile final : public QWidget {
 public:
  explicit SendTile(RouteStat stat) : stat_(std::move(stat)) {
    setObjectName(QStringLiteral("sendTile_") + stat_.uid);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(12);
    // A missing name and one of blanks both end up empty here, and the language handler below then
    // puts the word for a climber in their place.
    const QString trimmed = stat_.userName.value_or(QString()).trimmed();
    core::LetterAvatar* avatar = core::personAvatar(trimmed, stat_.userPhotoUrl.value_or(QString()), 0.12);
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    // One line, cut with an ellipsis.
    auto* name = new platform::ui::TextView;
    name->setObjectName(QStringLiteral("sendName"));
    name->setPixelSize(15);
    name->setWeight(QFont::DemiBold);
    name->setMaxLines(1);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    core::onThemeChange(name, [name] { name->setColour(core::AppColorsX::col(name).text); });
    head->addWidget(name, 0);
    QLabel* flash = nullptr;
    // Zero attempts stands for a flash. For any other count the pointer stays null, which the
    // language handler has to test for.
    if (stat_.attempts == 0) {
      QColor fill = ascents::kFlashOrange;
      fill.setAlphaF(0.12);
      flash = smallTag(QStringLiteral("sendFlashBadge"), &core::AppColors::warning, fill, QFont::Bold);
      head->addWidget(flash, 0, Qt::AlignVCenter);
    }
    head->addStretch(1);
    text->addLayout(head);

    auto* details = new QWidget;
    auto* flow = new platform::ui::FlowLayout(details, 10, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    // date_ is assigned inside the call and has no text yet; the language handler writes it,
    // because the date's form depends on the language.
    flow->addWidget(pair(smallIcon(QStringLiteral("calendar_today")), date_ = detailLabel(QStringLiteral("sendDate"))));
    // Three attempts read "3×". A flash has no count, since its badge already tells it, and a
    // record with unknown tries shows no number.
    if (stat_.attempts > 0 && !stat_.triesUnknown) {
      QLabel* attempts = detailLabel(QStringLiteral("sendAttempts"));
      attempts->setText(QString::number(stat_.attempts) + QStringLiteral("×"));
      flow->addWidget(pair(smallIcon(QStringLiteral("repeat")), attempts));
    }
    QColor tagFill = QColor::fromRgba(core::kBrandBlue);
    tagFill.setAlphaF(0.08);
    // Made for every send, even without an opinion, because its text is known only once the
    // language is; the handler hides it when the label is empty.
    QLabel* opinion = smallTag(QStringLiteral("sendOpinion"), &core::AppColors::accent, tagFill, QFont::DemiBold);
    flow->addWidget(opinion);
    text->addWidget(details);
    row->addLayout(text, 1);

    auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 20, QColor());
    core::onThemeChange(chevron, [chevron] { chevron->setColor(core::AppColorsX::col(chevron).textMuted); });
    row->addWidget(chevron, 0, Qt::AlignVCenter);

    // Holds every text that depends on the language, so a switch rewrites the labels in place
    // without building the row again. The captured widgets belong to this tile, to which the
    // handler is tied.
    core::onLanguageChange(this, [this, name, avatar, flash, opinion, trimmed] {
      const l10n::AppLocalizations& l = core::l10nOf(this);
      const QString shown = trimmed.isEmpty() ? l.roleClimber() : trimmed;
      name->setText(shown);
      avatar->show(shown, stat_.userPhotoUrl.value_or(QString()));
      if (flash) flash->setText(l.commentBadgeFlash());
      date_->setText(stat_.sentAt ? core::shortDate(this, *stat_.sentAt) : QStringLiteral("—"));
      const QString label = RouteSendsScreen::difficultyLabel(l, stat_.difficultyOpinion);
      opinion->setText(label);
      opinion->setVisible(!label.isEmpty());
    });
    // A record without a uid has no page to open, so its row gets neither the hand cursor nor
    // keyboard focus.
    if (!stat_.uid.isEmpty()) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
    }
  }

 protected:
  // QWidget ignores a press by default, and the release would then go to the parent; accepting it
  // brings the release to this tile.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Letting go outside the row opens nothing, so a press can be called off by dragging away.
    if (rect().contains(event->position().toPoint())) open();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      open();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  void open() {
    // The test is needed here too, as a click still reaches a row that has no uid.
    if (!stat_.uid.isEmpty()) core::openUserPage(this, stat_.uid);
  }
  static QLabel* detailLabel(const QString& objectName) {
    QLabel* label = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
    label->setObjectName(objectName);
    return label;
  }
  static QWidget* pair(QWidget* icon, QLabel* label) {
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    h->addWidget(icon, 0, Qt::AlignVCenter);
    h->addWidget(label, 0, Qt::AlignVCenter);
    return box;
  }

  RouteStat stat_;
  QLabel* date_ = nullptr;
};

}  // namespace

QList<RouteStat> RouteSendsScreen::orderSends(QList<RouteStat> sends) {
  // Two undated sends compare as equal, and the stable sort then keeps their given order. For
  // example, A undated, B of 1 March, C of 5 March and D undated come out as C, B, A, D.
  std::stable_sort(sends.begin(), sends.end(), [](const RouteStat& a, const RouteStat& b) {
    if (a.sentAt.has_value() != b.sentAt.has_value()) return a.sentAt.has_value();
    // Both dates are present or both are missing at this point, so testing a is enough before
    // reading either one.
    return a.sentAt && *a.sentAt > *b.sentAt;
  });
  return sends;
}

QString RouteSendsScreen::difficultyLabel(const l10n::AppLocalizations& l, const std::optional<QString>& opinion) {
  if (!opinion || opinion->isEmpty()) return {};
  // The same words as the community card's opinion scores.
  switch (difficultyOpinionToScore(opinion).value_or(2)) {
    case -1:
      return l.ascentEasier();
    case 0:
      return l.ascentJustRight();
    case 1:
      return l.ascentHarder();
    default:
      return *opinion;
  }
}

RouteSendsScreen::RouteSendsScreen(RouteKey route, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(route.wallId)), routeId_(std::move(route.routeId)) {
  setObjectName(QStringLiteral("routeSendsScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setBackFallback(QStringLiteral("/home"));
  core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).profileSends()); });
  column->addWidget(bar);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  // The loader stays until refresh has an error or a value to show.
  show(QStringLiteral("loading"), core::centredLoader());
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

// This overload hides QWidget::show() for calls made through this class, so showing the widget
// itself needs the base class's name.
void RouteSendsScreen::show(const QString& state, QWidget* body) { pages_->showBody(state, body); }

QString RouteSendsScreen::state() const { return pages_->state(); }

void RouteSendsScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto sends = ref.watch(routeSendsProvider({wallId_, routeId_}));
  // An error counts only once loading has ended; during a retry the page is not switched to the
  // error view.
  if (sends.hasError() && !sends.isLoading()) {
    // A failed query says so; it is not a route nobody climbed.
    listed_.clear();
    show(QStringLiteral("error"), new core::AsyncErrorView(sends.error()));
    return;
  }
  const QList<RouteStat>* value = sends.valueOrNull();
  // Without a value yet, both the page on show and listed_ stay as they are.
  if (!value) return;
  const QList<RouteStat> ordered = orderSends(*value);
  listed_.clear();
  // Filled from the ordered copy, so the uids match the rows one for one, including an empty uid.
  for (const RouteStat& s : ordered) listed_.append(s.uid);
  if (ordered.isEmpty()) {
    show(QStringLiteral("empty"),
         core::centredEmptyView(QStringLiteral("outlined_flag"), QStringLiteral("noClimbsYet"),
                                [](const l10n::AppLocalizations& l) { return l.no_climbs_yet(); }));
    return;
  }
  // Each new value builds a fresh scroll view with fresh tiles; nothing is carried over from the
  // earlier rows.
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("routeSendsList"));
  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  // Each tile brings its own left margin of 16, so that much is taken off the page's padding: 24
  // leaves 8, and anything under 16 leaves 0.
  const int side = std::max(0, int(core::contentSidePadding(this)) - 16);
  list->setContentsMargins(side, 8, side, 8);
  list->setSpacing(0);
  for (qsizetype i = 0; i < ordered.size(); ++i) {
    // Dividers go between rows only, so three sends get two.
    if (i > 0) list->addWidget(core::indentedDivider(72));
    list->addWidget(new SendTile(ordered[i]));
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  list->addStretch(1);
  scroll->setWidget(content);
  show(QStringLiteral("list"), scroll);
}

}  // namespace dorv::routes

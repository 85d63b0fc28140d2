/*
 * Lists competitions as tappable tiles and keeps the list in step with the signed-in user's roles.
 * Each refresh chooses a source by role, narrows it with compPanelList and sums up what the tiles
 * would show in one text key; the tiles are built again only when that key has changed or another
 * page stands in the way. A tile writes its own texts and opens the place that
 * compOrganizerLocation gives for its competition. Names pass through compShownName, which also
 * serves the title bar of the console.
 */
#include "features/competitions/presentation/organizer/comp_panel_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/auth/user_role.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "features/competitions/domain/organizer_rules.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"

namespace dorv::competitions {

namespace {

// The trophy on a rounded square tinted with its colour at 12 %.
class PanelTrophyMark final : public QWidget {
 public:
  PanelTrophyMark(QColor colour, int side, int iconSize) : colour_(colour) {
    setFixedSize(side, side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new core::MaterialIcon(QStringLiteral("emoji_events"), iconSize, colour), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(colour_, 0.12));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }

 private:
  QColor colour_;
};

// The empty panel's large trophy outline, a drawing in the accent at 20 % (it carries no text).
class PanelEmptyTrophy final : public QWidget {
 public:
  PanelEmptyTrophy() {
    setFixedSize(96, 96);
    core::onThemeChange(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The icon font draws this name as a single glyph, so the string is a picture here and needs
    // no translation.
    p.setFont(core::materialIconFont(88));
    p.setPen(core::withOpacity(core::AppColorsX::col(this).accent, 0.2));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("emoji_events"));
  }
};

// One line of text cut with an ellipsis at its width.
class PanelElidedLine final : public QLabel {
 public:
  PanelElidedLine() {
    setTextFormat(Qt::PlainText);
    // The ignored width lets the layout make the line narrower than its text. With the usual
    // policy the label would ask for the room of the whole text and a long name would push the row
    // wider instead of being cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  void setFullText(const QString& text) {
    // The uncut text is kept apart because QLabel holds only the shortened one; after a cut, a
    // wider line could not get the lost letters back from text().
    full_ = text;
    cut();
  }
  const QString& fullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    cut();
  }

 private:
  // The text is always cut from the full one, so growing restores letters. The width is held at 1
  // or more, as a line without a layout yet may have none.
  void cut() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(1, width()))); }
  QString full_;
};

void panelPush(QWidget* from, const QString& location) {
  // Without a router above the widget the tap does nothing.
  if (platform::router::Router* router = platform::router::Router::of(from)) router->push(location);
}

}  // namespace

QColor compStatusColour(CompetitionStatus status) {
  switch (status) {
    case CompetitionStatus::scheduled:
      return QColor::fromRgba(kCompBlue);
    case CompetitionStatus::running:
      return QColor::fromRgba(kCompGreen);
    case CompetitionStatus::finished:
      return QColor::fromRgba(kCompAmber);
    case CompetitionStatus::migrated:
      return QColor::fromRgba(kCompMigratedGrey);
  }
  // Reached only for a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new status is added without a colour.
  return QColor::fromRgba(kCompBlue);
}

QString compShownName(const QWidget* context, const QString& name) {
  // Blank includes names of spaces only: "   " trims to an empty text and shows the untitled
  // label.
  if (name.trimmed().isEmpty()) return core::l10nOf(context).compDraftUntitled();
  return core::CensorContext::censor(context, name);
}

QString compOrganizerLocation(const CompetitionEntity& comp) {
  return comp.draft ? core::createCompLocation(comp.id) : core::compConsoleLocation(comp.id);
}

// ----- CompPanelTile

CompPanelTile::CompPanelTile(CompetitionEntity competition, QWidget* parent)
    : QWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compPanelTile_") + comp_.id);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new PanelTrophyMark(compStatusColour(comp_.status), 44, 24));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new PanelElidedLine;
  QFont tf = title->font();
  tf.setPixelSize(15);
  tf.setWeight(QFont::Bold);
  title->setFont(tf);
  core::followTextColour(title, &core::AppColors::text);
  title->setObjectName(QStringLiteral("compPanelTileTitle"));
  QLabel* subtitle = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  subtitle->setObjectName(QStringLiteral("compPanelTileSubtitle"));
  texts->addWidget(title);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 22, QColor());
  row->addWidget(chevron);
  auto* card = new core::DorvCard(content);
  card->setObjectName(QStringLiteral("compPanelTileCard"));
  card->setPadding(QMargins(14, 12, 10, 12));
  // The location is worked out at the tap from the tile's own copy of the competition, which stays
  // as it was when the tile was made; a changed competition gets a new tile through the key in
  // CompPanelScreen::refresh.
  card->setOnTap([this] { panelPush(this, compOrganizerLocation(comp_)); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  // All texts of the tile are written in this one callback, so a new language also renews the
  // status word and the date format.
  core::onLanguageChange(this, [this, title, subtitle] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    const QString name = compShownName(this, comp_.name);
    title->setFullText(name);
    title->setToolTip(core::plainToolTip(name));
    // A draft shows its badge in place of the run state. Blank locations and invalid dates are
    // left out rather than joined as empty parts, so a competition with neither shows the first
    // part alone, without a separator.
    QStringList parts{comp_.draft ? l.compDraftBadge() : compStatusLabel(l, comp_.status)};
    if (!comp_.location.trimmed().isEmpty()) parts << comp_.location;
    if (comp_.createdAt.isValid()) parts << core::shortDate(this, comp_.createdAt);
    subtitle->setText(parts.join(QStringLiteral(" · ")));
  });
  core::onThemeChange(chevron, [chevron] { chevron->setColor(core::AppColorsX::col(chevron).textMuted); });
}

// ----- CompPanelScreen

CompPanelScreen::CompPanelScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("compPanelScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::FrostedAppBar;
  bar_->setObjectName(QStringLiteral("compPanelBar"));
  bar_->setBackFallback(QStringLiteral("/profile"));
  add_ = new QPushButton(QStringLiteral("add"));
  add_->setObjectName(QStringLiteral("compPanelAdd"));
  add_->setFont(core::materialIconFont(24));
  add_->setFlat(true);
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this, [this] { panelPush(this, core::createCompLocation()); });
  bar_->setActions({add_});
  // Hidden until a refresh has found that the user is an organizer.
  add_->hide();
  column->addWidget(bar_);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  pages_->showBody(QStringLiteral("loading"), core::centredLoader());
  core::onLanguageChange(this, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    bar_->setTitle(l.compPanelTitle());
    add_->setToolTip(l.compCreate());
    // The tiles and the empty page hold texts in the old language; the refresh sees another locale
    // name in its key and builds them again.
    scheduleRefresh();
  });
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
    add_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }")
                            .arg(core::AppColorsX::col(add_).textSecondary.name()));
  });
}

QString CompPanelScreen::state() const { return pages_->state(); }

// Roles and user are watched together with the list, so a change of account or role runs this
// again. The button follows the role at once, even while the list is still loading or has failed.
void CompPanelScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const bool organizer = ref.watch(core::isOrganizerProvider);
  const bool admin = ref.watch(core::isAdminProvider);
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const auto comps = ref.watch(organizer ? allCompetitionsProvider : coAuthoredCompetitionsProvider);
  add_->setVisible(organizer);
  const QList<CompetitionEntity>* list = comps.valueOrNull();
  if (!list) {
    // An error counts only while there is no list to show; a list at hand wins over it. The ids
    // are cleared because no tile is on the page any more.
    if (comps.hasError()) {
      shownIds_.clear();
      pages_->showBody(QStringLiteral("error"), new core::AsyncErrorView(comps.error()));
    } else if (pages_->state() != QStringLiteral("loading")) {
      pages_->showBody(QStringLiteral("loading"), core::centredLoader());
    }
    return;
  }
  const QList<CompetitionEntity> shown =
      compPanelList(*list, admin, user ? std::optional<QString>(user->uid) : std::nullopt);
  // What the tiles show; the list is built again only when that changes.
  QString key = core::l10nOf(this).localeName();
  // Each competition adds its id, name, location, status number, a mark for drafts and its
  // creation time. A draft with id c1, name Open, location Hall, status number 1 and a creation
  // time of 5000 ms adds ";c1|Open|Hall|1|d|5000". Whatever a tile starts to show must be added
  // here too, or its changes will not appear.
  for (const CompetitionEntity& comp : shown)
    key += QLatin1Char(';') + comp.id + QLatin1Char('|') + comp.name + QLatin1Char('|') + comp.location +
           QLatin1Char('|') + QString::number(int(comp.status)) + (comp.draft ? QStringLiteral("|d") : QString()) +
           QLatin1Char('|') + QString::number(comp.createdAt.toMSecsSinceEpoch());
  // The key alone is not enough: after a loader or an error page the same list can come back with
  // the same key, and the page must still be built. Keeping the page otherwise also keeps the
  // user's scroll position.
  if (key == shownKey_ && (pages_->state() == QStringLiteral("list") || pages_->state() == QStringLiteral("empty")))
    return;
  shownKey_ = key;
  shownIds_.clear();
  for (const CompetitionEntity& comp : shown) shownIds_ << comp.id;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (shown.isEmpty()) {
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    col->addStretch(1);
    auto* trophy = new PanelEmptyTrophy;
    trophy->setObjectName(QStringLiteral("compPanelEmptyIcon"));
    col->addWidget(trophy, 0, Qt::AlignHCenter);
    QLabel* text = core::themedLabel(16, QFont::Medium, &core::AppColors::textSecondary);
    text->setObjectName(QStringLiteral("compPanelEmpty"));
    text->setText(l.compPanelEmpty());
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto* create = new core::DorvFilledButton(l.compCreate());
    create->setObjectName(QStringLiteral("compPanelCreate"));
    create->setIconName(QStringLiteral("add"));
    connect(create, &QPushButton::clicked, this, [this] { panelPush(this, core::createCompLocation()); });
    col->addWidget(create, 0, Qt::AlignHCenter);
    col->addStretch(2);
    pages_->showBody(QStringLiteral("empty"), body);
    return;
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("compPanelList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  const int side = int(core::contentSidePadding(this));
  // The large bottom margin lets the last tile scroll clear of the lower edge.
  col->setContentsMargins(side, 8, side, 100);
  col->setSpacing(10);
  for (const CompetitionEntity& comp : shown) col->addWidget(new CompPanelTile(comp));
  // The stretch takes up spare height, so a few tiles stay at the top at their own size.
  col->addStretch(1);
  scroll->setWidget(content);
  pages_->showBody(QStringLiteral("list"), scroll);
}

}  // namespace dorv::competitions

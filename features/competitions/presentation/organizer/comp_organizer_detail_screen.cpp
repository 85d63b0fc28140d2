/*
 * Builds the organizer console for one competition: an app bar with four tabs over a stack of
 * pages, and the information tab with its people cards. The screen's refresh watches the
 * competition and picks the error, missing or console page; until it has an answer, the loader
 * from the constructor stays. The information tab and the cards for co-organizers and spectators
 * each hold a copy of the competition and replace it when the watched provider delivers a newer
 * one. Edits go the other way, from an editor callback through save to the repository, and never
 * change that copy directly.
 */
#include "features/competitions/presentation/organizer/comp_organizer_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/auth/user_role.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/badges.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/grade_scale_toggle.h"
#include "core/widgets/network_images.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "core/widgets/user_lookup.h"
#include "features/auth/presentation/signed_in_uid.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/comp_boulders_editor.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "features/competitions/presentation/organizer/comp_host_tools.h"
#include "features/competitions/presentation/organizer/comp_panel_screen.h"
#include "features/competitions/presentation/organizer/comp_ranking_tab.h"
#include "features/competitions/presentation/organizer/comp_run_actions.h"
#include "features/competitions/presentation/organizer/comp_run_card.h"
#include "features/competitions/presentation/organizer/comp_settings_tab.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/widgets/comp_leaderboard_view.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/router/router.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/icon.h"
#include "platform/ui/tab_bar.h"

namespace dorv::competitions {

namespace async = platform::async;

namespace {

constexpr int kConsoleTabBarHeight = 44;
constexpr int kInfoLabelWidth = 120;

QWidget* consoleScroll(QWidget* content, const QString& name) {
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(name);
  scroll->setWidget(content);
  return scroll;
}

// The context must still be alive here, so coroutines test their lifetime token before they call
// this.
void consoleErrorNote(QWidget* context, std::exception_ptr error) {
  core::DorvNoteOptions options;
  options.error = true;
  core::showDorvNote(context, core::userErrorText(context, error), options);
}

}  // namespace

// ----- the ranking and settings tabs

QWidget* makeRankingTab(const CompetitionEntity& competition) { return new RankingTab(competition.id); }

// The settings tab gets its run card and its delete action from here. The delete action reads
// tab->comp() when it is pressed, not the competition passed in, so it acts on what the tab holds
// at that moment. Without a provider container above the tab the press does nothing.
QWidget* makeSettingsTab(const CompetitionEntity& competition) {
  auto* tab = new CompSettingsTab(competition);
  tab->setRunCard(new CompRunCard(competition));
  tab->setOnDelete([tab] {
    if (platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(tab))
      platform::async::detach(runCompAction(tab, *c, tab->comp(), QStringLiteral("delete")));
  });
  return tab;
}

// ----- InfoLine and Metric

InfoLine::InfoLine(const QString& label, const QString& value, QWidget* parent)
    : InfoLine(label, static_cast<QWidget*>(nullptr), parent) {
  // The delegated constructor has already made the row with the caption and, given a null widget,
  // left the value place free. Its cast on nullptr picks the widget overload rather than the text
  // one.
  value_ = core::themedLabel(13, QFont::DemiBold, &core::AppColors::text);
  value_->setObjectName(QStringLiteral("infoLineValue"));
  value_->setWordWrap(true);
  value_->setText(value);
  // The cast holds because the delegated constructor has just installed a QHBoxLayout on this
  // widget.
  static_cast<QHBoxLayout*>(layout())->addWidget(value_, 1);
}

// Lays out the caption at a fixed width, so that the values of stacked lines start at the same x
// position. A null value leaves the row with the caption alone, which is what the text constructor
// builds on.
InfoLine::InfoLine(const QString& label, QWidget* value, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  label_ = core::themedLabel(12, QFont::DemiBold, &core::AppColors::textSecondary);
  label_->setObjectName(QStringLiteral("infoLineLabel"));
  label_->setFixedWidth(kInfoLabelWidth);
  label_->setWordWrap(true);
  label_->setText(label);
  row->addWidget(label_, 0, Qt::AlignTop);
  if (value) row->addWidget(value, 1, Qt::AlignTop);
}

QString InfoLine::label() const { return label_->text(); }
// Only the text constructor makes value_; a line built around a widget has no text to report and
// gives an empty string.
QString InfoLine::value() const { return value_ ? value_->text() : QString(); }

Metric::Metric(const QString& label, qint64 value, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QLabel* number = core::themedLabel(16, QFont::ExtraBold, &core::AppColors::text);
  // Figures of one width, so that the columns of a ranking line up.
  QFont f = number->font();
  f.setStyleHint(QFont::Monospace, QFont::PreferDefault);
  number->setFont(f);
  number->setObjectName(QStringLiteral("metricValue"));
  // QString::number ignores the locale, so 12345 is shown as "12345" without group separators.
  number->setText(QString::number(value));
  number->setAlignment(Qt::AlignCenter);
  QLabel* caption = core::themedLabel(10, QFont::DemiBold, &core::AppColors::textSecondary);
  caption->setObjectName(QStringLiteral("metricLabel"));
  caption->setText(label);
  caption->setAlignment(Qt::AlignCenter);
  column->addWidget(number);
  column->addWidget(caption);
}

// ----- co-organizers

CompCoAuthorsCard::CompCoAuthorsCard(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compCoAuthorsCard"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // The editor starts with empty parameters; refresh fills them in once the competition and the
  // user's rights are known.
  editor_ = new routes::editor::CoAuthorsEditor({});
  column->addWidget(editor_);
  auto* leave = new core::DorvTextButton(QString());
  leave->setObjectName(QStringLiteral("compLeaveCoAuthor"));
  leave->setIconName(QStringLiteral("logout"));
  core::bindText(leave, [](const l10n::AppLocalizations& l) { return l.compLeaveCoAuthor(); });
  // A click handler cannot wait for a coroutine, so the task is detached and runs on by itself.
  connect(leave, &QPushButton::clicked, this, [this] { async::detach(this->leave()); });
  leave_ = leave;
  // Hidden until refresh has worked out that the signed-in user is a co-organizer who may leave.
  leave_->hide();
  column->addWidget(leave_, 0, Qt::AlignLeft);
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 14, 16, 14));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
}

// Ends the lifetime first, so that a save or leave still waiting, or a late editor callback, finds
// its token dead and does not touch this card.
CompCoAuthorsCard::~CompCoAuthorsCard() { lifetime_.end(); }

// Asks isHidden rather than isVisible, so the answer stays right while the card sits on a tab that
// is not on screen.
bool CompCoAuthorsCard::leaveShown() const { return !leave_->isHidden(); }

void CompCoAuthorsCard::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto live = ref.watch(competitionByIdProvider(comp_.id));
  // There are two levels to check: the provider may have no value yet, and a loaded value may hold
  // no competition. In both cases the last known copy stays in use.
  if (const std::optional<CompetitionEntity>* found = live.valueOrNull(); found && *found) comp_ = **found;
  uid_ = auth::signedInUid(ref).value_or(QString());
  // The test for an empty uid keeps a signed-out user from matching a competition whose creator id
  // is empty too.
  const bool creator = !uid_.isEmpty() && uid_ == comp_.creatorId;
  // The creator or an admin manages the list. The admin provider is watched only when the user is
  // not the creator.
  const bool manages = creator || ref.watch(core::isAdminProvider);
  const bool coAuthor = !uid_.isEmpty() && comp_.coAuthorIds.contains(uid_);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  routes::editor::CoAuthorsEditor::Params params;
  params.ownerId = comp_.creatorId;
  params.ownerName = comp_.creatorName;
  params.coAuthorIds = comp_.coAuthorIds;
  params.coAuthorNames = comp_.coAuthorNames;
  params.maxCoAuthors = kMaxCompCoOrganizers;
  // Managers get both flags. A co-organizer who does not manage gets editable without removable,
  // and anyone else gets neither.
  params.editable = manages || coAuthor;
  params.removable = manages;
  params.usePersonPicker = true;
  params.title = l.compCoAuthorsTitle();
  params.info = l.compCoAuthorsHint();
  // The editor keeps this callback, so it carries a token and checks it before it uses the card.
  params.onChanged = [this, alive = lifetime_.token()](QStringList ids, QStringList names) {
    if (alive) async::detach(save(std::move(ids), std::move(names)));
  };
  // The editor is set again only when something it shows has changed, as refresh also runs for
  // unrelated updates. The callback is left out of the comparison because it captures the same
  // card and lifetime each time. The title is compared so that a change of language gets through.
  const routes::editor::CoAuthorsEditor::Params& shown = editor_->params();
  if (shown.ownerId != params.ownerId || shown.ownerName != params.ownerName ||
      shown.coAuthorIds != params.coAuthorIds || shown.coAuthorNames != params.coAuthorNames ||
      shown.editable != params.editable || shown.removable != params.removable || shown.title != params.title ||
      shown.maxCoAuthors != params.maxCoAuthors)
    editor_->setParams(std::move(params));
  // For example, an admin who is also listed as co-organizer does not see this button, because
  // manages is already true.
  leave_->setVisible(!manages && coAuthor);
}

// Writes both lists in one repository call. The token is taken before the first suspension, since
// the card can be destroyed during the write. On success nothing is changed here: the new lists
// show up when the watched competition changes and refresh runs.
async::Task<void> CompCoAuthorsCard::save(QStringList ids, QStringList names) {
  const async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  // The local shared pointer keeps the repository alive across the suspension, whatever happens to
  // the container meanwhile.
  const std::shared_ptr<CompetitionRepository> repo = container->read(competitionRepositoryProvider);
  try {
    async::Task<void> writing = repo->setCoAuthors(comp_.id, ids, names);
    co_await writing;
  } catch (...) {
    // The note needs this card as its context, so a failure that arrives after the card is gone is
    // dropped.
    if (alive) consoleErrorNote(this, std::current_exception());
  }
}

// Asks for confirmation, takes the signed-in user out of both lists and stores them through save.
async::Task<void> CompCoAuthorsCard::leave() {
  const async::AliveToken alive = lifetime_.token();
  core::ConfirmOptions options;
  options.destructive = true;
  options.icon = QStringLiteral("logout");
  options.texts = [](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
    o.title = l.compLeaveCoAuthorTitle();
    o.body = l.compLeaveCoAuthorMessage();
    o.confirmLabel = l.compLeaveCoAuthor();
  };
  async::Task<bool> asking = core::showDorvConfirm(this, std::move(options));
  const bool confirmed = co_await asking;
  // The token is checked before any member is read, because the card may have been destroyed while
  // the dialog was open. The lists are copied only after this point, so a refresh that ran during
  // the dialog is taken into account.
  if (!confirmed || !alive) co_return;
  QStringList names = comp_.coAuthorNames;
  QStringList ids = comp_.coAuthorIds;
  // Names and ids are matched by position, so the index must be found before the id is removed.
  // With ids a, b, c and names A, B, C, user b has index 1, which leaves A, C and a, c. The size
  // check covers a name list shorter than the id list.
  const int index = ids.indexOf(uid_);
  if (index >= 0 && index < names.size()) names.removeAt(index);
  ids.removeAll(uid_);
  platform::router::Router* router = platform::router::Router::of(this);
  async::Task<void> saving = save(ids, names);
  co_await saving;
  if (alive && router) router->go(QStringLiteral("/profile"));
}

// ----- spectators

CompSpectatorsCard::CompSpectatorsCard(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compSpectatorsCard"));
  editor_ = new routes::editor::CoAuthorsEditor({});
  editor_->setObjectName(QStringLiteral("compSpectatorsEditor"));
  auto* card = new core::DorvCard(editor_);
  card->setPadding(QMargins(16, 14, 16, 14));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
}

// As in the co-organizers card, this makes pending saves and editor callbacks see that the card is
// gone.
CompSpectatorsCard::~CompSpectatorsCard() { lifetime_.end(); }

// Reuses the co-organizer editor for another list: the spectator ids and names travel in the
// fields named coAuthorIds and coAuthorNames, with a limit of their own.
void CompSpectatorsCard::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto live = ref.watch(competitionByIdProvider(comp_.id));
  if (const std::optional<CompetitionEntity>* found = live.valueOrNull(); found && *found) comp_ = **found;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  routes::editor::CoAuthorsEditor::Params params;
  // The creator is left out of the picker, not shown.
  params.ownerId = comp_.creatorId;
  params.showOwner = false;
  params.coAuthorIds = comp_.spectatorIds;
  params.coAuthorNames = comp_.spectatorNames;
  params.maxCoAuthors = kMaxCompSpectators;
  params.editable = true;
  params.removable = true;
  params.usePersonPicker = true;
  params.title = l.compSpectatorsTitle();
  params.info = l.compSpectatorsHint();
  params.addLabel = l.compSpectatorsAdd();
  params.onChanged = [this, alive = lifetime_.token()](QStringList ids, QStringList names) {
    if (alive) async::detach(save(std::move(ids), std::move(names)));
  };
  // Fewer fields are compared than in the co-organizers card, because the editable, removable and
  // showOwner flags are constant here and no owner name is passed.
  const routes::editor::CoAuthorsEditor::Params& shown = editor_->params();
  if (shown.ownerId != params.ownerId || shown.coAuthorIds != params.coAuthorIds ||
      shown.coAuthorNames != params.coAuthorNames || shown.title != params.title ||
      shown.maxCoAuthors != params.maxCoAuthors)
    editor_->setParams(std::move(params));
}

// Works like the save of the co-organizers card but writes the spectator lists. The lists are
// taken by value, so they live in the coroutine and outlast the editor callback that started it.
async::Task<void> CompSpectatorsCard::save(QStringList ids, QStringList names) {
  const async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  const std::shared_ptr<CompetitionRepository> repo = container->read(competitionRepositoryProvider);
  try {
    async::Task<void> writing = repo->setSpectators(comp_.id, ids, names);
    co_await writing;
  } catch (...) {
    if (alive) consoleErrorNote(this, std::current_exception());
  }
}

// ----- the information tab

InfoTab::InfoTab(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compInfoTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 100);
  column->setSpacing(14);
  cover_ = new QWidget;
  cover_->setObjectName(QStringLiteral("compInfoCover"));
  auto* coverLayout = new QVBoxLayout(cover_);
  coverLayout->setContentsMargins(0, 0, 0, 0);
  // Takes no room until showCover gets an address that is not empty.
  cover_->hide();
  column->addWidget(cover_);
  auto* linesHost = new QWidget;
  // Only this inner layout is emptied and filled again by refresh; the cards below are made once
  // and stay.
  lines_ = new QVBoxLayout(linesHost);
  lines_->setContentsMargins(0, 0, 0, 0);
  lines_->setSpacing(2);
  auto* card = new core::DorvCard(linesHost);
  card->setObjectName(QStringLiteral("compInfoCard"));
  card->setPadding(QMargins(16, 14, 16, 14));
  column->addWidget(card);
  // These cards get their copy of the competition at construction. The two people cards then
  // follow changes with a watch of their own, without help from this tab.
  column->addWidget(new CompInviteCard(comp_));
  column->addWidget(new CompOnComputerCard(comp_));
  column->addWidget(new CompCoAuthorsCard(comp_));
  column->addWidget(new CompSpectatorsCard(comp_));
  column->addStretch(1);
}

// Finds a line by its caption in the current language. Hidden lines are skipped because refresh
// hides replaced lines at once but deletes them later, so an outdated line can still be among the
// children. No match gives nullopt, which differs from a line with an empty value.
std::optional<QString> InfoTab::valueOf(const QString& label) const {
  for (InfoLine* line : findChildren<InfoLine*>())
    if (!line->isHidden() && line->label() == label) return line->value();
  return std::nullopt;
}

// Collects the rows as plain text first and touches the widgets only if the result differs from
// what is shown. The watches on the user and the wall make it run again when those names arrive.
void InfoTab::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto live = ref.watch(competitionByIdProvider(comp_.id));
  if (const std::optional<CompetitionEntity>* found = live.valueOrNull(); found && *found) comp_ = **found;
  const l10n::AppLocalizations& l = core::l10nOf(this);

  // The organizer: the user's current display name, else the stored one.
  QString organizer = comp_.creatorName;
  std::optional<core::SupportTier> tier;
  // A blank creator id is not looked up; the stored name is then shown without a badge.
  if (!comp_.creatorId.trimmed().isEmpty()) {
    const auto user = ref.watch(core::userByIdProvider(comp_.creatorId.trimmed()));
    if (const std::optional<core::AvatarUser>* found = user.valueOrNull(); found && *found) {
      if (!(*found)->displayName.trimmed().isEmpty()) organizer = (*found)->displayName.trimmed();
      tier = core::supportTierForUser((*found)->supportCents, (*found)->supportTierId.isEmpty()
                                                                  ? std::nullopt
                                                                  : std::optional<QString>((*found)->supportTierId));
    }
  }
  const std::optional<QString> wallId = comp_.wallId();
  // The ellipsis stands while the wall has no loaded value. A wall that loaded but was not found
  // gives an empty name instead.
  QString wallName = QStringLiteral("…");
  if (wallId) {
    const auto wall = ref.watch(walls::wallByIdProvider(*wallId));
    if (const std::optional<walls::WallEntity>* found = wall.valueOrNull())
      wallName = *found ? (*found)->name : QString();
  }

  showCover(comp_.photoUrl.value_or(QString()));

  struct Row {
    QString label;
    QString value;
  };
  QList<Row> rows;
  rows.append({l.compInfoName(), core::CensorContext::censor(this, comp_.name)});
  rows.append({l.wallLocation(), comp_.location});
  rows.append({l.compInfoStatus(), compStatusLabel(l, comp_.status)});
  rows.append({l.wallCreatedDate(), core::shortDateTime(this, comp_.createdAt)});
  // Optional times and the limit get a line only when they are set, so the number of rows varies.
  if (comp_.scheduledStartAt)
    rows.append({l.compInfoScheduledStart(), core::shortDateTime(this, *comp_.scheduledStartAt)});
  if (comp_.startedAt) rows.append({l.compInfoStart(), core::shortDateTime(this, *comp_.startedAt)});
  if (comp_.finishedAt) rows.append({l.compInfoEnd(), core::shortDateTime(this, *comp_.finishedAt)});
  if (comp_.durationMinutes) rows.append({l.compInfoLimit(), l.timeLeftMinutes(*comp_.durationMinutes)});
  // The position is remembered because the optional rows above move it: it is 4 when none of the
  // four is set and 8 when all are.
  const int organizerIndex = int(rows.size());
  rows.append({l.compInfoOrganizer(), organizer});
  if (comp_.migratedWallId) rows.append({l.compInfoMigratedWall(), *comp_.migratedWallId});
  if (wallId) rows.append({l.compInfoWall(), wallName});

  // A fingerprint of everything the lines show. The tier id is part of it because the badge can
  // change while the organizer's name stays the same, and the locale because the language can
  // change.
  QString key = l.localeName() + (tier ? tier->id : QString());
  for (const Row& row : rows) key += QLatin1Char('\n') + row.label + QLatin1Char('=') + row.value;
  // Equal text means that the widgets can stay, so an update that alters nothing visible does not
  // rebuild the lines or the password row.
  if (key == shownKey_) return;
  shownKey_ = key;
  // An item returned by takeAt belongs to the caller, so it is deleted here. Deleting a layout
  // item does not delete its widget, which is therefore hidden now and removed later by the event
  // loop.
  while (QLayoutItem* item = lines_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  for (int i = 0; i < rows.size(); ++i) {
    if (i == organizerIndex) {
      // This row needs a widget, not text, because the badge stands next to the name.
      QWidget* value = organizerValue(rows[i].value, tier);
      auto* line = new InfoLine(rows[i].label, value);
      line->setObjectName(QStringLiteral("compInfoLine_%1").arg(i));
      lines_->addWidget(line);
      continue;
    }
    auto* line = new InfoLine(rows[i].label, rows[i].value);
    line->setObjectName(QStringLiteral("compInfoLine_%1").arg(i));
    lines_->addWidget(line);
  }
  // Added after the loop, so the password row comes last and is made anew with each rebuild of the
  // lines.
  lines_->addWidget(new CompPasswordRow(comp_.id));
}

// The cover above the lines, made again only when its address changes.
void InfoTab::showCover(const QString& cover) {
  if (cover != shownCover_) {
    shownCover_ = cover;
    core::emptyLayout(cover_->layout());
    if (!cover.isEmpty()) {
      // Makes a new box on each call, and the image gets this maker for both of its placeholder
      // arguments. Each box takes its colour from the theme and follows a change of theme.
      const auto placeholder = [] {
        auto* box = new QWidget;
        box->setAutoFillBackground(true);
        core::onThemeChange(box, [box] {
          QPalette p = box->palette();
          p.setColor(QPalette::Window, core::AppColorsX::col(box).border);
          box->setPalette(p);
        });
        return box;
      };
      auto* image = new core::DorvCachedImage(cover, placeholder, placeholder);
      image->setObjectName(QStringLiteral("compInfoCoverImage"));
      cover_->layout()->addWidget(image);
      // The height gives a 16:9 picture in the width left by the two side margins of 16. At a
      // width of 432 that is 400 * 9 / 16 = 225; at 200 the result would be 94, so the minimum of
      // 120 applies.
      cover_->setFixedHeight(std::max(120, (width() - 32) * 9 / 16));
    }
    cover_->setVisible(!cover.isEmpty());
  }
}

// The organizer's name, cut to fit, with the badge of their support tier.
QWidget* InfoTab::organizerValue(const QString& text, const std::optional<core::SupportTier>& tier) {
  auto* value = new QWidget;
  auto* row = new QHBoxLayout(value);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  QLabel* name = core::themedLabel(13, QFont::DemiBold, &core::AppColors::text);
  name->setObjectName(QStringLiteral("compInfoOrganizerName"));
  // The name is cut at 420 pixels, measured with the label's own font; the tooltip keeps the full
  // name.
  name->setText(name->fontMetrics().elidedText(text, Qt::ElideRight, 420));
  name->setToolTip(text);
  row->addWidget(name, 0);
  if (tier) row->addWidget(new core::SupportTierBadge(*tier, 14));
  // The stretch takes up the spare width, so the badge stays right beside the name.
  row->addStretch(1);
  return value;
}

// ----- the console

CompOrganizerDetailScreen::CompOrganizerDetailScreen(QString compId, QWidget* parent)
    : ConsumerWidget(parent), compId_(std::move(compId)) {
  setObjectName(QStringLiteral("compOrganizerDetailScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::FrostedAppBar;
  bar_->setObjectName(QStringLiteral("compOrganizerDetailBar"));
  bar_->setBackFallback(core::compPanelLocation());
  column->addWidget(bar_);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  auto* loader = core::centredLoader();
  pages_->showBody(QStringLiteral("loading"), loader);
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
    // There are no tabs before the console is built, nor on the error and missing pages, so both
    // this callback and the language one test the pointer.
    if (tabs_) {
      const core::AppColors c = core::AppColorsX::col(this);
      tabs_->setColours(c.accent, c.textSecondary, c.accent);
    }
  });
  core::onLanguageChange(this, [this] {
    if (!tabs_) return;
    const l10n::AppLocalizations& l = core::l10nOf(this);
    // The index is read before the labels are replaced and set again afterwards, so the organizer
    // stays on the same tab when the language changes.
    const int current = tabs_->currentIndex();
    tabs_->setTabs({l.compStep2Title(), l.compRanking(), l.compTabInfo(), l.compTabSettings()});
    tabs_->setCurrentIndex(current);
  });
}

// One of "loading", "error", "missing" or "console", the keys under which the pages are shown.
QString CompOrganizerDetailScreen::state() const { return pages_->state(); }

// Gives -1 while there are no tabs, that is, whenever the console is not the page shown.
int CompOrganizerDetailScreen::currentTab() const { return tabs_ ? tabs_->currentIndex() : -1; }

void CompOrganizerDetailScreen::selectTab(int index) {
  if (tabs_) tabs_->setCurrentIndex(index);
}

// Tells three cases apart: no value at all, a value without a competition, and a competition. The
// first two leave the console state and return early; only the last reaches the upgrade and the
// console.
void CompOrganizerDetailScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto comp = ref.watch(competitionByIdProvider(compId_));
  const std::optional<CompetitionEntity>* value = comp.valueOrNull();
  // An error counts only when there is no value to show. While the first load is running nothing
  // changes and the loader stays.
  if (!value) {
    // The state check keeps repeated refreshes from making the error view again.
    if (comp.hasError() && pages_->state() != QStringLiteral("error")) {
      // Clearing built_ lets the next loaded competition build a new console. tabs_ is cleared
      // together with the bar's bottom widget, so that no callback uses tabs that were taken down.
      built_ = false;
      bar_->setBottom(nullptr, 0);
      tabs_ = nullptr;
      pages_->showBody(QStringLiteral("error"), new core::AsyncErrorView(comp.error()));
    }
    return;
  }
  // The load succeeded but there is no such competition. The bar loses its title, actions and
  // tabs, and a dash fills the page.
  if (!value->has_value()) {
    built_ = false;
    bar_->setTitle(QString());
    bar_->setActions({});
    bar_->setBottom(nullptr, 0);
    tabs_ = nullptr;
    if (pages_->state() != QStringLiteral("missing")) {
      QLabel* dash = core::themedLabel(16, QFont::Normal, &core::AppColors::textSecondary);
      dash->setObjectName(QStringLiteral("compConsoleMissing"));
      dash->setText(QStringLiteral("—"));
      dash->setAlignment(Qt::AlignCenter);
      pages_->showBody(QStringLiteral("missing"), dash);
    }
    return;
  }
  const CompetitionEntity& competition = **value;
  // An older competition moves to scorecards while it has not started; failures are retried by
  // the next build.
  if (competition.scoringVersion < 2 && competition.status == CompetitionStatus::scheduled) {
    const std::shared_ptr<CompetitionRepository> repo = ref.read(competitionRepositoryProvider);
    // A delay of zero puts the write off until this refresh has returned, so it cannot change
    // watched state in the middle of it. The closure holds copies and not the screen, so the
    // upgrade can finish after the screen is closed.
    async::defaultScheduler().after(std::chrono::milliseconds(0), [repo, competition] {
      // The coroutine lambda captures nothing and takes its data as parameters. Parameters are
      // moved into the coroutine frame, whereas captures would be lost with the temporary lambda
      // at the first suspension.
      async::detach([](std::shared_ptr<CompetitionRepository> r, CompetitionEntity c) -> async::Task<void> {
        try {
          async::Task<void> upgrading = r->upgradeToScorecards(c);
          co_await upgrading;
        } catch (...) {
        }
      }(repo, competition));
    });
  }
  // The title is set on every refresh, so a rename shows even though the console itself is not
  // built again.
  bar_->setTitle(core::CensorContext::censor(this, competition.name));
  if (!built_) buildConsole(competition);
}

// Makes the tab bar and all four pages in one go from the competition as first loaded. It runs
// again only after the error or missing page has cleared built_.
void CompOrganizerDetailScreen::buildConsole(const CompetitionEntity& competition) {
  built_ = true;
  auto* toggle = new core::GradeScaleToggle;
  auto* gap = new QWidget;
  gap->setFixedWidth(8);
  bar_->setActions({toggle, gap});
  tabs_ = new platform::ui::TabBar;
  tabs_->setObjectName(QStringLiteral("compConsoleTabs"));
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // The order here must match the order in which the pages are added to the stack below, and the
  // labels in the language callback, because a tab's index is used directly as the page's index.
  tabs_->setTabs({l.compStep2Title(), l.compRanking(), l.compTabInfo(), l.compTabSettings()});
  const core::AppColors c = core::AppColorsX::col(this);
  tabs_->setColours(c.accent, c.textSecondary, c.accent);
  bar_->setBottom(tabs_, kConsoleTabBarHeight);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* barHost = new QWidget;
  auto* barLayout = new QVBoxLayout(barHost);
  barLayout->setContentsMargins(16, 10, 16, 4);
  barLayout->addWidget(new CompVisibilityBar(competition));
  column->addWidget(barHost);
  stack_ = new QStackedWidget;
  stack_->setObjectName(QStringLiteral("compConsoleStack"));
  auto* boulders = new CompBouldersEditor(competition, false);
  // Index 0 is the boulders editor, 1 the ranking, 2 the information and 3 the settings. The stack
  // takes ownership of each page.
  stack_->addWidget(boulders);
  stack_->addWidget(makeRankingTab(competition));
  // The information tab is a plain column of cards, so it gets its scroll view here.
  stack_->addWidget(consoleScroll(new InfoTab(competition), QStringLiteral("compConsoleInfoScroll")));
  stack_->addWidget(makeSettingsTab(competition));
  column->addWidget(stack_, 1);
  // The link runs one way: choosing a tab turns the page, but a page set on the stack directly
  // would not move the tab.
  connect(tabs_, &platform::ui::TabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);
  tabs_->setCurrentIndex(0);
  // Set directly as well, so the first page does not depend on the tab bar sending a signal when
  // its index is already 0.
  stack_->setCurrentIndex(0);
  pages_->showBody(QStringLiteral("console"), body);
}

}  // namespace dorv::competitions

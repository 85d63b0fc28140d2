/*
 * Shows a competition's live ranking, exports it as a file and lets an organizer correct single
 * results. RankingTab::refresh gathers boulders, attempts and scorecards into rows, and rebuild
 * either hands these to the RankingRowList in place or swaps the whole content. Tapping a row of a
 * scorecard competition opens the ClimberResultsSheet, whose BoulderResultRow controls write
 * through the repository; the changed scorecards come back through the providers and redraw both
 * sheet and tab. The longer actions are coroutines started without a waiter, so they copy what
 * they need before suspending and check that their widget still exists before touching it.
 */
#include "features/competitions/presentation/organizer/comp_ranking_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/server_clock.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "core/io/image_io.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/domain/result_corrections.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/locale.h"
#include "platform/async/scheduler.h"
#include "platform/async/worker.h"
#include "platform/device/clipboard.h"
#include "platform/device/directories.h"
#include "platform/docdb/client/database.h"
#include "platform/ui/controls.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/scroll_view.h"
#include "platform/state/provider_scope.h"

#include <QPointer>

namespace dorv::competitions {

namespace {

using platform::async::AliveToken;
using platform::async::Task;

constexpr int kRankingMarkWidth = 40;
constexpr int kRankingRowGap = 10;
constexpr int kRankingLoaderSize = 56;
constexpr double kRankingSheetMin = 0.4;
constexpr double kRankingSheetInitial = 0.85;
constexpr double kRankingSheetMax = 0.95;
constexpr int kRankingGuestNameMax = 80;

QString rankingEditorUid(platform::state::ProviderContainer* c) {
  // Without a container or a signed-in user the result is an empty string, which callers pass on
  // to the repository as the editor.
  if (!c) return {};
  const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
  return user ? user->uid : QString();
}

QLabel* rankingLabel(int px, QFont::Weight weight, QColor core::AppColors::*role, const QString& name = {}) {
  QLabel* l = core::themedLabel(px, weight, role);
  // Plain text is forced because these labels show names typed by users; QLabel would otherwise
  // guess the format and could read a name as markup.
  l->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// A number over its short caption, as the console's other figures.
QWidget* rankingMetric(const QString& caption, qint64 value, const QString& name) {
  auto* box = new QWidget;
  box->setObjectName(name);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // The figure is named after its box with "Value" added, for example rankingTops and
  // rankingTopsValue. RankingRowItem finds its number labels by exactly this name, so both places
  // must change together.
  QLabel* number = rankingLabel(16, QFont::ExtraBold, &core::AppColors::text, name + QStringLiteral("Value"));
  number->setText(QString::number(value));
  number->setAlignment(Qt::AlignCenter);
  QLabel* text = rankingLabel(10, QFont::DemiBold, &core::AppColors::textMuted);
  text->setText(caption);
  text->setAlignment(Qt::AlignCenter);
  col->addWidget(number);
  col->addWidget(text);
  return box;
}

QString savedText(const l10n::AppLocalizations& l, RankingExportKind kind, const QString& path) {
  switch (kind) {
    case RankingExportKind::png:
      return l.compImageSaved(path);
    case RankingExportKind::xlsx:
      return l.compExcelSaved(path);
    case RankingExportKind::pdf:
      break;
  }
  // The pdf case leaves the switch and ends here, which also gives every path a return value. The
  // other functions that switch on the kind are built the same way.
  return l.compPdfSaved(path);
}

QString savedTitle(const l10n::AppLocalizations& l, RankingExportKind kind) {
  switch (kind) {
    case RankingExportKind::png:
      return l.compImageSavedTitle();
    case RankingExportKind::xlsx:
      return l.compExcelSavedTitle();
    case RankingExportKind::pdf:
      break;
  }
  return l.compPdfSavedTitle();
}

QString failedText(const l10n::AppLocalizations& l, RankingExportKind kind, const QString& error) {
  switch (kind) {
    case RankingExportKind::png:
      return l.compImageFailed(error);
    case RankingExportKind::xlsx:
      return l.compExcelFailed(error);
    case RankingExportKind::pdf:
      break;
  }
  return l.compPdfFailed(error);
}

QString exportErrorText(std::exception_ptr error) {
  // The text of an exception_ptr can only be reached by throwing it again. Anything not derived
  // from std::exception has no what() and falls through to the general text.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

// One row of the ranking tab: the position mark, the name, the lock when the scorecard is locked,
// and the four figures, in a card that opens the climber's results sheet when tappable. A new
// ranking writes its texts in place.
class RankingRowItem final : public QWidget {
 public:
  explicit RankingRowItem(std::function<void(const QString&)> onTap) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 0);
    auto* inner = new QWidget;
    row_ = new QHBoxLayout(inner);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(10);
    mark_ = rankingLabel(14, QFont::Bold, &core::AppColors::textSecondary, QStringLiteral("rankingMark"));
    mark_->setFixedWidth(kRankingMarkWidth);
    mark_->setAlignment(Qt::AlignCenter);
    row_->addWidget(mark_);
    name_ = rankingLabel(14, QFont::Bold, &core::AppColors::text, QStringLiteral("rankingName"));
    name_->setMinimumWidth(40);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row_->addWidget(name_, 1);
    const l10n::AppLocalizations& l = core::l10nOf(this);
    const std::pair<QString, QString> metrics[] = {{l.compRankTops(), QStringLiteral("rankingTops")},
                                                   {l.compRankZones(), QStringLiteral("rankingZones")},
                                                   {l.compRankAttTop(), QStringLiteral("rankingAttTop")},
                                                   {l.compRankAttZone(), QStringLiteral("rankingAttZone")}};
    for (int i = 0; i < 4; ++i) {
      QWidget* box = rankingMetric(metrics[i].first, 0, metrics[i].second);
      figures_[i] = box->findChild<QLabel*>(metrics[i].second + QStringLiteral("Value"));
      row_->addWidget(box);
    }
    card_ = new core::DorvCard(inner);
    card_->setPadding(QMargins(8, 10, 14, 10));
    // The handler reads uid_ and tappable_ when the tap comes, not when the row is made, because
    // show() can give the same row to another climber after a new ranking.
    card_->setOnTap([this, onTap = std::move(onTap)] {
      if (tappable_ && onTap) onTap(uid_);
    });
    outer->addWidget(card_);
  }

  // Shows `s` at `index` of `count` rows; false when it showed that already.
  bool show(const CompScore& s, qsizetype index, qsizetype count, bool locked, bool tappable) {
    // The mark is worked out from the position and the number of rows together, so a row is
    // compared anew even when only the number of climbers has changed.
    const QString mark = positionMark(index, count);
    const bool medal = hasMedalMark(index, count);
    const qint64 figures[] = {s.tops, s.zones, s.attemptsToTop, s.attemptsToZone};
    bool same = shown_ && uid_ == s.uid && name_->text() == s.name && mark_->text() == mark && medal_ == medal &&
                locked_ == locked && tappable_ == tappable;
    // The figures are compared as the texts on the labels, so no second copy of the numbers has to
    // be kept. The loop stops at the first difference.
    for (int i = 0; same && i < 4; ++i) same = figures_[i]->text() == QString::number(figures[i]);
    if (same) return false;
    // Until this is set, the comparison above cannot succeed, so the first call writes everything
    // even if the score equals the row's starting values.
    shown_ = true;
    uid_ = s.uid;
    tappable_ = tappable;
    card_->setObjectName(QStringLiteral("rankingRow_") + s.uid);
    mark_->setText(mark);
    // The font is changed only when the row gains or loses a medal, which is drawn at 26 pixels
    // instead of the 14 of a plain position. The fixed width of the mark keeps the names aligned
    // either way.
    if (medal_ != medal) {
      medal_ = medal;
      QFont f = mark_->font();
      f.setPixelSize(medal ? 26 : 14);
      mark_->setFont(f);
    }
    name_->setText(s.name);
    for (int i = 0; i < 4; ++i) figures_[i]->setText(QString::number(figures[i]));
    if (locked != locked_) {
      locked_ = locked;
      if (locked) {
        lock_ = new core::MaterialIcon(QStringLiteral("lock"), 16, core::AppColorsX::col(this).textMuted);
        lock_->setObjectName(QStringLiteral("rankingLock"));
        // Position 2 lies behind the mark (0) and the name (1) and before the first figure. A new
        // widget placed ahead of the figures in the constructor would shift this number.
        row_->insertWidget(2, lock_);
      } else {
        delete lock_;
        // The pointer is reset with the deletion, so that it never refers to a destroyed icon
        // while the row is unlocked.
        lock_ = nullptr;
      }
    }
    return true;
  }

 private:
  QHBoxLayout* row_;
  QLabel* mark_;
  QLabel* name_;
  QLabel* figures_[4];
  core::DorvCard* card_;
  QWidget* lock_ = nullptr;
  QString uid_;
  bool shown_ = false;
  bool medal_ = false;
  bool locked_ = false;
  bool tappable_ = false;
};

}  // namespace

// ----- RankingRowList

RankingRowList::RankingRowList(Header header, OnTap onTap, QWidget* parent)
    : LazyList(Qt::Vertical, parent), header_(std::move(header)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("rankingScroll"));
  setSpacing(kRankingRowGap);
  setTrailingPadding(24);
  setEstimatedItemExtent(64);
  setBuilder([this](int index) { return build(index); });
}

QWidget* RankingRowList::build(int index) {
  // Item 0 is the header and item n shows row n - 1. An empty widget stands in when there is no
  // header function, so the numbering of the rows stays the same.
  if (index == 0) return header_ ? header_() : new QWidget;
  ++rowsBuilt_;
  auto* item = new RankingRowItem(onTap_);
  const qsizetype i = index - 1;
  // A row is filled by the same show() that later updates it, so new and updated rows cannot
  // differ in how they look.
  if (i < rows_.size()) item->show(rows_.at(i), i, rows_.size(), locked_.contains(rows_.at(i).uid), tappable_);
  return item;
}

// Replaces the ranking without making a new list. The data is stored before the item count
// changes, because the count may make the list ask build() for items, and these must already see
// the new rows. Three climbers give four items: the header and rows 0 to 2.
void RankingRowList::setRows(QList<CompScore> rows, QSet<QString> locked, bool tappable) {
  rows_ = std::move(rows);
  locked_ = std::move(locked);
  tappable_ = tappable;
  setItemCount(int(rows_.size()) + 1);
  // The built rows show the new ranking; the others are built from it when they come into view.
  if (firstBuiltIndex() < 0) return;
  // The loop starts at 1 at the earliest because item 0 is the header, for which the cast to
  // RankingRowItem would be wrong. A row counts as rewritten only when show() reports a change.
  for (int index = std::max(1, firstBuiltIndex()); index <= lastBuiltIndex(); ++index) {
    auto* item = static_cast<RankingRowItem*>(itemWidget(index));
    const qsizetype i = index - 1;
    if (item && i < rows_.size() &&
        item->show(rows_.at(i), i, rows_.size(), locked_.contains(rows_.at(i).uid), tappable_))
      ++rowsRewritten_;
  }
}

void RankingRowList::rebuildAll() { refreshAll(); }

// ----- RankingTab

RankingTab::RankingTab(QString compId, QWidget* parent) : ConsumerWidget(parent), compId_(std::move(compId)) {
  setObjectName(QStringLiteral("rankingTab"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  core::onLanguageChange(this, [this] {
    // An empty key makes rebuild() take neither of its shortcuts. The header, captions and icon
    // colours are set when widgets are made, so a new language or theme needs new widgets rather
    // than new rows.
    shownKey_.clear();
    rebuild();
  });
  core::onThemeChange(this, [this] {
    shownKey_.clear();
    rebuild();
  });
}

RankingTab::~RankingTab() { lifetime_.end(); }

// Gathers the ranking in steps and leaves at the first one that has failed or is still loading.
// The boulders come first, then the attempts, then the competition, and the scorecards only if the
// competition uses them. Each exit sets state_ and calls rebuild(), so the page always follows the
// state just found.
void RankingTab::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto boulders = ref.watch(competitionBouldersProvider(compId_));
  error_ = nullptr;
  // The error is checked before the value, so a failure replaces the ranking even if an earlier
  // value is still held.
  if (boulders.hasError()) {
    state_ = QStringLiteral("error");
    error_ = boulders.error();
    rebuild();
    return;
  }
  const QList<CompetitionBoulder>* list = boulders.valueOrNull();
  if (!list) {
    state_ = QStringLiteral("loading");
    rebuild();
    return;
  }
  const auto attempts = ref.watch(allAttemptsProvider(compId_));
  if (attempts.hasError()) {
    state_ = QStringLiteral("error");
    error_ = attempts.error();
    rebuild();
    return;
  }
  const QList<BoulderAttempt>* all = attempts.valueOrNull();
  if (!all) {
    state_ = QStringLiteral("loading");
    rebuild();
    return;
  }
  const auto comp = ref.watch(competitionByIdProvider(compId_));
  const std::optional<CompetitionEntity>* known = comp.valueOrNull();
  // Scorecards are used from scoring version 2 on. While the competition itself is not known yet,
  // the tab treats it as one without scorecards, and the next refresh corrects this.
  scorecards_ = known && known->has_value() && (*known)->scoringVersion > 1;
  QList<Scorecard> cards;
  locked_.clear();
  if (scorecards_) {
    const auto value = ref.watch(competitionScorecardsProvider(compId_));
    // Scorecards that are still loading do not hold the ranking back; the rows are then worked out
    // from an empty list of cards until the provider delivers.
    if (const QList<Scorecard>* c = value.valueOrNull()) cards = *c;
    for (const Scorecard& card : cards)
      if (card.finished) locked_.insert(card.uid);
  }
  boulders_ = *list;
  // The same set of boulder ids goes to the attempts filter and to the ranking, so both work on
  // the boulders that exist now. The filtered attempts are kept as a member because the downloads
  // use them too.
  QSet<QString> ids;
  for (const CompetitionBoulder& b : boulders_) ids.insert(b.id);
  attempts_ = attemptsOnBoulders(*all, ids);
  rows_ = rankingRows(attempts_, ids, cards, scorecards_);
  state_ = rows_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows");
  rebuild();
}

void RankingTab::rebuild() {
  if (state_ == QStringLiteral("rows")) {
    // The rows that are built take the new ranking in place; a new list only for a new language,
    // theme or kind of competition.
    if (list_ && content_ == list_ && listScorecards_ == scorecards_ && !shownKey_.isEmpty()) {
      // Updating in place keeps the scroll position and the rows already built, which matters
      // while results arrive during a running competition.
      list_->setRows(rows_, locked_, scorecards_);
      return;
    }
    // The key holds the plain state name here, while the other pages add a digit, as in "empty1".
    // The two forms never match, so leaving the rows always builds a new page.
    shownKey_ = state_;
    if (content_) {
      // The old content is hidden at once so that it takes no room in the layout, and deleted only
      // when control is back in the event loop, since this call may come from one of its own
      // children.
      content_->hide();
      content_->deleteLater();
    }
    list_ = new RankingRowList(
        [this] { return listHeader(); },
        [this](const QString& uid) { platform::async::detach(showClimberResultsSheet(this, uid, compId_)); });
    listScorecards_ = scorecards_;
    list_->setRows(rows_, locked_, scorecards_);
    content_ = list_;
    column_->addWidget(content_, 1);
    content_->show();
    return;
  }
  // Dropped here because the list is about to be deleted with the old content; the next ranking
  // then finds no list and makes a new one.
  list_ = nullptr;
  // What the content shows; nothing is rebuilt when a refresh changed none of it.
  const QString key = state_ + (scorecards_ ? QStringLiteral("1") : QStringLiteral("0"));
  if (key == shownKey_ && content_) return;
  shownKey_ = key;
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (state_ == QStringLiteral("loading")) {
    content_ = new QWidget;
    auto* box = new QVBoxLayout(content_);
    box->addStretch(1);
    box->addWidget(new core::ClimberLoader(kRankingLoaderSize), 0, Qt::AlignCenter);
    box->addStretch(1);
  } else if (state_ == QStringLiteral("error")) {
    content_ = new core::AsyncErrorView(error_);
  } else {
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("rankingEmpty"));
    auto* box = new QVBoxLayout(content_);
    box->addStretch(1);
    auto* icon = new core::MaterialIcon(QStringLiteral("leaderboard"), 48, core::AppColorsX::col(this).textMuted);
    box->addWidget(icon, 0, Qt::AlignCenter);
    QLabel* text = rankingLabel(14, QFont::Normal, &core::AppColors::textSecondary, QStringLiteral("rankingEmptyText"));
    text->setText(l.compLeaderboardEmpty());
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    box->addWidget(text);
    // The empty page has no list and so no list header. It offers the guest button itself, or the
    // first guest could not be added from this tab.
    if (scorecards_) box->addWidget(addGuestButton(), 0, Qt::AlignCenter);
    box->addStretch(1);
  }
  column_->addWidget(content_, 1);
  content_->show();
}

// The list's first item: the downloads and, for scorecard competitions, the guest button.
QWidget* RankingTab::listHeader() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(16, 12, 16, 0);
  col->setSpacing(kRankingRowGap);
  col->addWidget(downloadSection());
  if (scorecards_) col->addWidget(addGuestButton(), 0, Qt::AlignRight);
  return box;
}

QWidget* RankingTab::downloadSection() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("rankingDownloads"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  QLabel* title =
      rankingLabel(12, QFont::DemiBold, &core::AppColors::textSecondary, QStringLiteral("rankingDownloadTitle"));
  title->setText(l.comp_dl_section_title());
  col->addWidget(title);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto add = [&](core::DorvButton* button, const QString& icon, const QString& name, RankingExportKind kind) {
    button->setObjectName(name);
    button->setIconName(icon);
    // The connection copies the kind and does not capture by reference like the lambda around it,
    // whose locals are gone by the time of the click.
    connect(button, &QPushButton::clicked, this, [this, kind] { platform::async::detach(download(kind)); });
    row->addWidget(button, 1);
  };
  add(new core::DorvFilledButton(l.comp_dl_pdf()), QStringLiteral("picture_as_pdf"), QStringLiteral("rankingPdf"),
      RankingExportKind::pdf);
  add(new core::DorvOutlinedButton(l.comp_dl_excel()), QStringLiteral("table_chart"), QStringLiteral("rankingExcel"),
      RankingExportKind::xlsx);
  add(new core::DorvOutlinedButton(l.comp_dl_image()), QStringLiteral("image"), QStringLiteral("rankingImage"),
      RankingExportKind::png);
  col->addLayout(row);
  return box;
}

QPushButton* RankingTab::addGuestButton() {
  auto* button = new core::DorvTextButton(core::l10nOf(this).compAddGuest());
  button->setObjectName(QStringLiteral("rankingAddGuest"));
  button->setIconName(QStringLiteral("person_add"));
  connect(button, &QPushButton::clicked, this, [this] { platform::async::detach(addCompGuest(this, compId_)); });
  return button;
}

namespace {

// What a download works on, as the tab held it when the button was pressed.
struct ExportInput {
  // The worker owns a share of the catalogue, so the texts stay alive on the other thread even if
  // the tab closes or the language changes meanwhile.
  std::shared_ptr<const l10n::AppLocalizations> catalogue;
  QList<CompScore> rows;
  QList<BoulderAttempt> attempts;
  QList<CompetitionBoulder> boulders;
  EmailMap emails;
  QDateTime now;
};

// Moves the whole input into the job, so the worker shares no lists with the tab. The image is
// drawn from the ranking alone, while the spreadsheet and the pdf also get the attempts and
// boulders; only the pdf receives the time.
Task<QByteArray> buildOnWorker(RankingExportKind kind, ExportInput input) {
  return platform::async::runOnWorker([kind, input = std::move(input)] {
    switch (kind) {
      case RankingExportKind::png:
        return buildRankingPng(input.emails, *input.catalogue, input.rows);
      case RankingExportKind::xlsx:
        return buildDetailedExcel(input.attempts, input.boulders, input.emails, *input.catalogue, input.rows);
      case RankingExportKind::pdf:
        break;
    }
    return buildDetailedPdf(input.attempts, input.boulders, input.emails, *input.catalogue, input.rows, input.now);
  });
}

QString extensionOf(RankingExportKind kind) {
  switch (kind) {
    case RankingExportKind::png:
      return QStringLiteral("png");
    case RankingExportKind::xlsx:
      return QStringLiteral("xlsx");
    case RankingExportKind::pdf:
      break;
  }
  return QStringLiteral("pdf");
}

}  // namespace

// Runs one export from the click to the saved file: copy the tab's data, load the e-mail
// addresses, build the bytes on a worker, save them, and report. The copies are taken before the
// first suspension, so a ranking that changes meanwhile cannot mix into the file.
Task<void> RankingTab::download(RankingExportKind kind) {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  const AliveToken alive = lifetime_.token();
  ExportInput input;
  input.catalogue = l10n::lookupAppLocalizations(l10n::Locale::parse(core::l10nOf(this).localeName()));
  input.rows = rows_;
  input.attempts = attempts_;
  input.boulders = boulders_;
  const QString fileId = compId_;
  std::shared_ptr<platform::device::Directories> directories = core::directoriesOf(c);
  platform::docdb::Database& db = core::requireDatabase(c->read(core::databaseProvider));
  QStringList uids;
  for (const CompScore& s : input.rows) uids << s.uid;
  QString path;
  std::exception_ptr failure;
  try {
    Task<EmailMap> loading = loadEmailsByUid(db, uids);
    input.emails = co_await loading;
    input.now = platform::async::defaultScheduler().now().toLocalTime();
    // The name must be made before the next line, which moves the input and its time away. Name
    // and pdf share the one time, so they cannot disagree around midnight.
    const QString name = rankingExportFileName(fileId, input.now, extensionOf(kind));
    Task<QByteArray> building = buildOnWorker(kind, std::move(input));
    QByteArray bytes = co_await building;
    Task<QString> saving = core::saveExportBytes(std::move(bytes), name, *directories);
    path = co_await saving;
  } catch (...) {
    // The exception is kept instead of reported here, so that one check below covers both outcomes
    // before the widget is used.
    failure = std::current_exception();
  }
  // The tab may have been destroyed during the waits, and then no member may be touched; the token
  // is therefore tested before isVisible(). A tab that is merely hidden stays silent as well. The
  // file has been saved by then all the same.
  if (!alive || !isVisible()) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (failure) {
    core::showDorvNote(this, failedText(l, kind, exportErrorText(failure)), {.error = true});
    co_return;
  }
  core::showDorvNote(this, savedText(l, kind, path));
  Task<void> dialog =
      showSavedDialog(this, path, [kind](const l10n::AppLocalizations& t) { return savedTitle(t, kind); });
  co_await dialog;
}

// ----- BoulderResultRow

BoulderResultRow::BoulderResultRow(CompetitionBoulder boulder, std::optional<BoulderAttempt> current, OnChange onChange,
                                   QWidget* parent)
    : QWidget(parent), boulder_(std::move(boulder)), current_(std::move(current)) {
  setObjectName(QStringLiteral("boulderResultRow_") + boulder_.id);
  auto* flow = new platform::ui::FlowLayout(this, 12, 8);
  name_ = rankingLabel(14, QFont::Bold, &core::AppColors::text, QStringLiteral("boulderResultName"));
  name_->setWordWrap(true);
  name_->setMinimumWidth(120);
  name_->setMaximumWidth(220);
  name_->setText(core::CensorContext::censor(this, boulder_.name));
  flow->addWidget(name_);

  const ShownResult shown = shownResult(current_);
  auto* controls = new QWidget;
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // The controls hold copies of the result shown when the row was made. The row never changes its
  // own numbers: the callback writes the result, and the sheet makes new rows when the changed
  // scorecard arrives.
  auto request = [this, onChange, shown](ResultControl control) {
    const ResultRequest r = requestFor(control, shown);
    onChange(r.attempts, r.zone, r.top);
  };
  auto iconButton = [&](const QString& icon, const QString& tip, const QString& name) {
    auto* b = new QPushButton(icon);
    b->setObjectName(name);
    b->setFont(core::materialIconFont(22));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedSize(40, 40);
    return b;
  };
  minus_ =
      iconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("−"), QStringLiteral("boulderResultMinus"));
  // With no tries there is nothing to take away, so the button is disabled at 0 and enabled from 1
  // on.
  minus_->setEnabled(shown.tries > 0);
  connect(minus_, &QPushButton::clicked, this, [request] { request(ResultControl::minus); });
  row->addWidget(minus_);
  auto* count = new QWidget;
  auto* countCol = new QVBoxLayout(count);
  countCol->setContentsMargins(0, 0, 0, 0);
  countCol->setSpacing(0);
  tries_ = rankingLabel(16, QFont::Bold, &core::AppColors::text, QStringLiteral("boulderResultTries"));
  tries_->setText(QString::number(shown.tries));
  tries_->setAlignment(Qt::AlignCenter);
  triesLabel_ = rankingLabel(11, QFont::Normal, &core::AppColors::textSecondary);
  triesLabel_->setText(core::l10nOf(this).compResultTries());
  triesLabel_->setAlignment(Qt::AlignCenter);
  countCol->addWidget(tries_);
  countCol->addWidget(triesLabel_);
  row->addWidget(count);
  plus_ = iconButton(QStringLiteral("add_circle_outline"), QStringLiteral("+"), QStringLiteral("boulderResultPlus"));
  connect(plus_, &QPushButton::clicked, this, [request] { request(ResultControl::plus); });
  row->addWidget(plus_);
  auto chip = [&](const QString& text, bool selected, const QString& name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(44, 36);
    return b;
  };
  zone_ = chip(QStringLiteral("Z"), shown.zone, QStringLiteral("boulderResultZone"));
  connect(zone_, &QPushButton::clicked, this, [request] { request(ResultControl::zone); });
  row->addWidget(zone_);
  top_ = chip(QStringLiteral("T"), shown.top, QStringLiteral("boulderResultTop"));
  connect(top_, &QPushButton::clicked, this, [request] { request(ResultControl::top); });
  row->addWidget(top_);
  flow->addWidget(controls);
  core::onThemeChange(this, [this] { restyle(); });
}

void BoulderResultRow::restyle() {
  const core::AppColors c = core::AppColorsX::col(this);
  // The colours with an opacity are written in the form #AARRGGBB. The plain name() gives only
  // #RRGGBB and would turn the half faded colour of the disabled button into a solid one.
  for (QPushButton* b : {minus_, plus_})
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }"
                                    "QPushButton:disabled { color: %2; }")
                         .arg(c.accent.name(), core::withOpacity(c.textMuted, 0.5).name(QColor::HexArgb)));
  auto chipStyle = [&](QPushButton* b, QRgb tone) {
    // A chosen chip is filled with its tone at 20 %, amber for the zone and green for the top;
    // otherwise it has the card's colour.
    const QColor fill = b->isChecked() ? core::withOpacity(QColor::fromRgba(tone), 0.2) : c.card;
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px;"
                       " padding: 6px 12px; font-weight: 700; }")
            .arg(c.text.name(), fill.name(QColor::HexArgb), c.border.name(QColor::HexArgb)));
  };
  chipStyle(zone_, kCompAmber);
  chipStyle(top_, kCompGreen);
}

// ----- ClimberResultsSheet

ClimberResultsSheet::ClimberResultsSheet(platform::state::ProviderContainer* container, QString compId, QString uid,
                                         QWidget* parent)
    : QWidget(parent), container_(container), compId_(std::move(compId)), uid_(std::move(uid)) {
  setObjectName(QStringLiteral("climberResultsSheet"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(20, 0, 20, 24);
  if (container_) {
    // One callback serves both providers. It ignores the values it is given, because rebuild()
    // reads the current ones from the container itself.
    const auto again = [this](const auto*, const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(container_->listen(competitionScorecardsProvider(compId_), again));
    subscriptions_.push_back(container_->listen(competitionBouldersProvider(compId_), again));
  }
  core::onLanguageChange(this, [this] { rebuild(); });
  core::onThemeChange(this, [this] { rebuild(); });
}

ClimberResultsSheet::~ClimberResultsSheet() { lifetime_.end(); }

// Gathers several changes into one rebuild: if scorecards and boulders both change before the task
// runs, the second call finds pending_ set and returns. The token is tested before any member, as
// the sheet may have closed in between.
void ClimberResultsSheet::scheduleRebuild() {
  if (pending_) return;
  pending_ = true;
  platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [this, alive = lifetime_.token()] {
    if (!alive) return;
    // Reset before the rebuild and not after it, so a change reported while rebuilding schedules
    // another round instead of being lost.
    pending_ = false;
    rebuild();
  });
}

// Makes the content anew from what the container holds now. There is no partial update, so name,
// totals, lock and rows always come from the same scorecard.
void ClimberResultsSheet::rebuild() {
  if (!container_) return;
  const auto cards = container_->read(competitionScorecardsProvider(compId_));
  const auto boulders = container_->read(competitionBouldersProvider(compId_));
  // The card of the previous round must not survive: if the climber's card is gone or the provider
  // has failed, the sheet shows the loader instead of old results.
  card_.reset();
  if (const QList<Scorecard>* list = cards.valueOrNull(); list && !cards.hasError())
    for (const Scorecard& c : *list)
      if (c.uid == uid_) {
        card_ = c;
        break;
      }
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget;
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  column_->addWidget(content_);
  if (!card_) {
    col->addWidget(new core::ClimberLoader(kRankingLoaderSize), 0, Qt::AlignCenter);
    content_->show();
    return;
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QLabel* name = rankingLabel(20, QFont::ExtraBold, &core::AppColors::text, QStringLiteral("climberResultsName"));
  name->setText(card_->climberName);
  name->setWordWrap(true);
  col->addWidget(name);
  const ClimberTotals t = card_->totals();
  QLabel* totals =
      rankingLabel(13, QFont::Normal, &core::AppColors::textSecondary, QStringLiteral("climberResultsTotals"));
  // For 3 tops, 4 zones, 7 attempts to the tops and 5 to the zones this reads "3 T · 4 Z · 7 / 5".
  totals->setText(
      QStringLiteral("%1 T · %2 Z · %3 / %4").arg(t.tops).arg(t.zones).arg(t.attemptsToTop).arg(t.attemptsToZone));
  col->addWidget(totals);
  auto* lockRow = new QHBoxLayout;
  QLabel* lockText = rankingLabel(14, QFont::DemiBold, &core::AppColors::text);
  lockText->setText(l.compLockClimber());
  lockText->setWordWrap(true);
  lockRow->addWidget(lockText, 1);
  auto* lock = new platform::ui::Switch;
  lock->setObjectName(QStringLiteral("climberResultsLock"));
  lock->setCheckable(true);
  lock->setChecked(card_->finished);
  lock->setAccessibleName(l.compLockClimber());
  connect(lock, &QAbstractButton::clicked, this, [this](bool on) { platform::async::detach(setLocked(on)); });
  lockRow->addWidget(lock);
  col->addLayout(lockRow);
  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  core::fillBackground(divider, core::AppColorsX::col(this).divider);
  col->addWidget(divider);
  if (const QList<CompetitionBoulder>* list = boulders.valueOrNull()) {
    for (const CompetitionBoulder& boulder : *list) {
      std::optional<BoulderAttempt> current;
      // A boulder without an entry stays an empty optional, so the row can tell "no result" from a
      // stored result.
      if (card_->results.contains(boulder.id)) current = card_->results.value(boulder.id);
      // The row's callback gets its own copy of the card, because card_ is replaced on each
      // rebuild while a callback may still be in use.
      const Scorecard card = *card_;
      col->addWidget(new BoulderResultRow(boulder, current, [this, card, boulder](qint64 a, bool z, bool t) {
        platform::async::detach(set(card, boulder, a, z, t));
      }));
    }
  }
  content_->show();
}

// Writes one corrected result. The parameters are taken by value because the row that called, and
// the values captured in it, can be deleted by a rebuild while the write is still running.
Task<void> ClimberResultsSheet::set(Scorecard card, CompetitionBoulder boulder, qint64 attempts, bool zone, bool top) {
  if (!container_) co_return;
  const AliveToken alive = lifetime_.token();
  std::optional<BoulderAttempt> current;
  if (card.results.contains(boulder.id)) current = card.results.value(boulder.id);
  // The correction is worked out from the old result and the requested one, and stamped with the
  // server's clock rather than the device's, whose time may be wrong. The outcome is an optional
  // and goes to the repository as it is.
  const std::optional<BoulderAttempt> next =
      correctedResult(card, boulder.id, current, {attempts, zone, top}, core::ServerClock::now());
  std::exception_ptr failure;
  try {
    co_await container_->read(competitionRepositoryProvider)
        ->setClimberResult(card, boulder.id, next, rankingEditorUid(container_));
  } catch (...) {
    failure = std::current_exception();
  }
  // A success needs no message, since the new scorecard redraws the row. A failure is shown only
  // while the sheet still exists.
  if (failure && alive) core::showDorvNote(this, core::userErrorText(this, failure), {.error = true});
}

Task<void> ClimberResultsSheet::setLocked(bool locked) {
  if (!container_) co_return;
  // A refused write has no message of its own: it reaches the handler of uncaught errors.
  co_await container_->read(competitionRepositoryProvider)->setScorecardLocked(compId_, uid_, locked);
}

Task<void> showClimberResultsSheet(QWidget* context, QString uid, QString compId) {
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  platform::ui::DraggableSheetOptions options;
  options.minFraction = kRankingSheetMin;
  options.initialFraction = kRankingSheetInitial;
  options.maxFraction = kRankingSheetMax;
  options.background = core::AppColorsX::col(context).card;
  options.handleColour = core::withOpacity(core::AppColorsX::col(context).textMuted, 0.4);
  auto* sheet = new platform::ui::DraggableSheet(options);
  sheet->setObjectName(QStringLiteral("climberResultsDraggable"));
  sheet->setDismissible(true);
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("climberResultsScroll"));
  auto* body = new ClimberResultsSheet(container, std::move(compId), std::move(uid));
  scroll->setWidget(body);
  sheet->setBody(scroll);
  // The scroll view and its body both paint the card colour themselves, and each follows the theme
  // on its own, so neither shows the window colour when the theme changes.
  for (QWidget* part : {static_cast<QWidget*>(scroll), static_cast<QWidget*>(body)}) {
    part->setAutoFillBackground(true);
    core::onThemeChange(part, [part] {
      QPalette pal = part->palette();
      pal.setColor(QPalette::Window, core::AppColorsX::col(part).card);
      part->setPalette(pal);
    });
  }
  // The body has no content until its first rebuild. That is put on the scheduler, so the sheet
  // can be opened first and the content is made inside it.
  body->scheduleRebuild();
  platform::ui::SheetOptions modal;
  modal.showDragHandle = false;
  co_await core::awaitCompletion(platform::ui::showModalSheet(context, sheet, modal));
}

// ----- the guest dialog

Task<void> addCompGuest(QWidget* context, QString compId) {
  platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(context);
  if (!c) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(context);
  QBoxLayout* layout = nullptr;
  QWidget* content = core::dialogColumn(context, &layout);
  content->setObjectName(QStringLiteral("compGuestDialog"));
  layout->addWidget(
      core::dialogTitle(context, core::LocalText([](const l10n::AppLocalizations& t) { return t.compAddGuest(); })));
  QLabel* hint = rankingLabel(13, QFont::Normal, &core::AppColors::textSecondary, QStringLiteral("compGuestHint"));
  core::bindText(hint, [](const l10n::AppLocalizations& t) { return t.compGuestHint(); });
  hint->setWordWrap(true);
  layout->addWidget(hint);
  auto* field = new core::DorvTextField;
  field->setObjectName(QStringLiteral("compGuestName"));
  field->setMaxLength(kRankingGuestNameMax);
  auto* form = new core::DorvFormField(field);
  form->setLabel(l.compGuestName());
  layout->addWidget(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(
      core::dialogTextButton(core::LocalText([](const l10n::AppLocalizations& t) { return t.commonCancelLabel(); }),
                             QVariant(), QStringLiteral("compGuestCancel")));
  auto* add = core::dialogTextButton(core::LocalText([](const l10n::AppLocalizations& t) { return t.compAddGuest(); }),
                                     QVariant(true), QStringLiteral("compGuestAdd"));
  buttons->addWidget(add);
  layout->addLayout(buttons);
  // The name is mirrored into shared memory on every change, because the field belongs to the
  // dialog and may be destroyed by the time the answer is read.
  auto typed = std::make_shared<QString>();
  QObject::connect(field, &QLineEdit::textChanged, field, [typed](const QString& t) { *typed = t; });
  // The return key closes the dialog with the same answer as the add button, so both take the same
  // path below.
  QObject::connect(field, &QLineEdit::returnPressed, field,
                   [field] { platform::ui::closeOverlay(field, QVariant(true)); });
  QPointer<QWidget> alive(context);
  platform::ui::CompletionPtr shown = core::showAppDialog(context, content);
  field->setFocus();
  const std::optional<QVariant> answer = co_await core::awaitCompletion(shown);
  // Cancelling answers with an invalid QVariant, which toBool() reads as false; a dismissed dialog
  // may give no answer at all. A name of spaces only counts as blank.
  if (!answer || !answer->toBool() || typed->trimmed().isEmpty() || !alive) co_return;
  std::exception_ptr failure;
  try {
    co_await c->read(competitionRepositoryProvider)->addGuest(compId, *typed, rankingEditorUid(c));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && alive) core::showDorvNote(alive, core::userErrorText(alive, failure), {.error = true});
}

// ----- the saved dialog

Task<void> showSavedDialog(QWidget* context, QString path, core::LocalText title) {
  // Taken before the dialog opens, while the context is known to exist; after the wait the context
  // is reached only through the guarded pointer.
  platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(context);
  QBoxLayout* layout = nullptr;
  QWidget* content = core::dialogColumn(context, &layout);
  content->setObjectName(QStringLiteral("compSavedDialog"));
  layout->addWidget(core::dialogTitle(context, std::move(title)));
  QLabel* where = core::dialogBody(context, path);
  where->setObjectName(QStringLiteral("compSavedPath"));
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  where->setWordWrap(true);
  layout->addWidget(where);
  auto* buttons = new QHBoxLayout;
  QPushButton* copy =
      core::dialogTextButton(core::LocalText([](const l10n::AppLocalizations& t) { return t.compCopyFilePath(); }),
                             QVariant(QStringLiteral("copy")), QStringLiteral("compSavedCopy"));
  buttons->addWidget(copy);
  buttons->addStretch(1);
  buttons->addWidget(core::dialogFilledButton(QStringLiteral("OK"), core::AppColorsX::col(context).accent,
                                              QVariant(true), QStringLiteral("compSavedOk")));
  layout->addLayout(buttons);
  QPointer<QWidget> alive(context);
  const std::optional<QVariant> answer = co_await core::awaitCompletion(core::showAppDialog(context, content));
  // The buttons answer with different types: the copy button with the text "copy", the other with
  // true, which toString() turns into "true". Only the first passes this test, and everything else
  // just closes the dialog.
  if (!answer || answer->toString() != QStringLiteral("copy") || !alive) co_return;
  core::clipboardOf(c)->writeText(path);
  core::showDorvNote(alive, core::l10nOf(alive).compFilePathCopied());
}

}  // namespace dorv::competitions

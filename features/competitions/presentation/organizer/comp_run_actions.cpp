/*
 * Turns an action key into work on one competition. runCompAction checks the key and the set of
 * running ids, then either navigates, hands over to a longer flow (migrating, duplicating,
 * deleting) or builds an operation that guarded runs at its end. Questions are asked before
 * anything is written, and a refused question ends the action. The widget may be destroyed during
 * any wait, so the flows hold it as a borrowed view and test it after each wait before touching
 * it. ActionInFlight lives in the coroutine's frame, so every way out of runCompAction frees the
 * competition for its next action.
 */
#include "features/competitions/presentation/organizer/comp_run_actions.h"

#include <QPushButton>
#include <QBoxLayout>
#include <QLabel>
#include <QSet>

#include "core/localization/app_localizations_x.h"
#include "core/router/app_router.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/utils/server_clock.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/error_views.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/comp_duplicate.h"
#include "features/competitions/presentation/organizer/comp_wall_picker_sheet.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/lifetime_guard.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/note_host.h"

namespace dorv::competitions {

namespace async = platform::async;
using LocalText = std::function<QString(const l10n::AppLocalizations&)>;

namespace {

// The competitions whose action is running.
QSet<QString>& actionsInFlight() {
  // One set for the whole process, so two widgets that show the same competition block each
  // other's actions. It has no lock of its own and expects its callers on one thread.
  static QSet<QString> ids;
  return ids;
}

// Marks a competition's action as running for its lifetime.
class ActionInFlight {
 public:
  // Inserts the member, not the parameter, which is already moved from when the body runs.
  explicit ActionInFlight(QString compId) : compId_(std::move(compId)) { actionsInFlight().insert(compId_); }
  // Removes the id without counting, so two objects for one id must not overlap; runCompAction
  // keeps to this by asking compActionRunning first.
  ~ActionInFlight() { actionsInFlight().remove(compId_); }
  // A copy would clear the mark when it is destroyed, while the first object's action still runs.
  ActionInFlight(const ActionInFlight&) = delete;
  ActionInFlight& operator=(const ActionInFlight&) = delete;

 private:
  QString compId_;
};

// Takes a null view and then drops the text, so a caller that needs the text seen has to test its
// view first.
void runNote(QWidget* view, const QString& text) {
  if (!view) return;
  platform::ui::Note note;
  note.text = text;
  platform::ui::NoteHost::of(view)->show(note);
}

// Awaits the operation; a failure becomes a note with its friendly text while the view is shown.
async::Task<void> guarded(async::Borrowed<QWidget> view, std::function<async::Task<void>()> operation) {
  try {
    // The operation is called inside the try, so a failure while the task is being made is caught
    // like one during the wait. The function object is a parameter by value and lives in this
    // coroutine's frame, which keeps its captures alive across the wait.
    async::Task<void> running = operation();
    co_await running;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // The view is tested only now, after the wait. When it is gone the failure ends here without a
    // note.
    if (view) runNote(view, core::friendlyErrorMessage(view.data(), failure));
  }
}

// Asks a question whose confirmation is held back by a countdown. The texts arrive as functions
// and become strings when the dialog calls options.texts with its localizations. Only the start
// action passes false for destructive.
async::Task<bool> timedConfirm(QWidget* context, LocalText title, LocalText body, LocalText confirm, QString icon,
                               bool destructive = true) {
  core::TimedConfirmOptions options;
  // The same three seconds hold for starting, stopping and deleting.
  options.seconds = 3;
  options.icon = std::move(icon);
  options.destructive = destructive;
  // Captures copies of the three functions, because the options are moved into the dialog and no
  // longer depend on this call's parameters.
  options.texts = [title, body, confirm](core::TimedConfirmOptions& o, const l10n::AppLocalizations& l) {
    o.title = title(l);
    o.body = body(l);
    o.confirmLabel = confirm(l);
  };
  async::Task<bool> asking = core::showTimedConfirm(context, std::move(options));
  co_return co_await asking;
}

// The missing-data alert of a migration: one line per boulder, and OK.
async::Task<void> showMissingData(QWidget* context, QStringList names) {
  // Filled by dialogColumn through the pointer, so the layout is usable only after the next line.
  QBoxLayout* layout = nullptr;
  QWidget* content = core::dialogColumn(context, &layout);
  content->setObjectName(QStringLiteral("compMissingDataDialog"));
  layout->addWidget(
      core::dialogTitle(context, [](const l10n::AppLocalizations& l) { return l.compMissingDataTitle(); }));
  QStringList lines;
  for (const QString& name : names) lines << QStringLiteral("• ") + name;
  // Two boulders A and B give two lines, "• A" and "• B". The list is joined once and captured by
  // value; only the message above it depends on the language.
  const QString list = lines.join(QLatin1Char('\n'));
  QLabel* body = core::dialogBody(
      context, [list](const l10n::AppLocalizations& l) { return l.compMissingDataMsg() + QLatin1Char('\n') + list; });
  body->setObjectName(QStringLiteral("compMissingDataText"));
  layout->addWidget(body);
  layout->addWidget(core::dialogFilledButton(core::toolkitOkLabel(), QColor::fromRgba(kCompBlue), true,
                                             QStringLiteral("compMissingDataOk")));
  const platform::ui::CompletionPtr shown = core::showAppDialog(context, content);
  async::Task<std::optional<QVariant>> closing = core::awaitCompletion(shown);
  // The result is not read: however the dialog closes, the alert is over and the migration stays
  // refused.
  co_await closing;
}

// Goes back when the router has a page to go back to; with no such page it opens the competition
// panel instead, so the organizer does not stay on the console.
void leaveConsole(platform::router::Router& router) {
  if (router.canPop())
    router.pop();
  else
    router.go(core::compPanelLocation());
}

// Reads the boulders, refuses if data is missing, asks for a wall, asks for confirmation, and only
// then writes. Leaving at any earlier step changes nothing. The container is held by reference
// across these waits, so it has to outlive the task.
async::Task<void> runMigration(async::Borrowed<QWidget> view, platform::state::ProviderContainer& container,
                               std::shared_ptr<CompetitionRepository> repo,
                               std::shared_ptr<platform::router::Router> router, CompetitionEntity comp) {
  QList<CompetitionBoulder> boulders;
  try {
    // Takes only the first list the stream gives, as a single reading. Later changes to the
    // boulders do not reach the check or the count below.
    const async::Stream<QList<CompetitionBoulder>> stream = repo->watchBoulders(comp.id);
    async::Task<QList<CompetitionBoulder>> reading = stream.first();
    boulders = co_await reading;
  } catch (...) {
    if (view) runNote(view, core::l10nOf(view.data()).errorGeneric());
    co_return;
  }
  // Checked before the wall picker opens, so nobody chooses a wall for a migration that is going
  // to be refused. An empty competition lacks nothing and goes on with a count of 0.
  const QList<CompetitionBoulder> lacking = bouldersLackingMigrationData(boulders);
  if (!lacking.isEmpty()) {
    if (!view) co_return;
    QStringList names;
    for (const CompetitionBoulder& b : lacking) names << b.name;
    async::Task<void> telling = showMissingData(view, names);
    co_await telling;
    co_return;
  }
  if (!view) co_return;
  async::Task<std::optional<walls::WallEntity>> picking = showMigrateWallPickerSheet(view);
  const std::optional<walls::WallEntity> wall = co_await picking;
  // An empty wall means that the picker closed without a choice.
  if (!wall || !view) co_return;
  // Count and name are copied out for the text function, which the dialog calls on its own and
  // which must not refer to this frame's list or wall.
  const qint64 count = boulders.size();
  const QString wallName = wall->name;
  async::Task<bool> asking = compConfirm(
      view, [](const l10n::AppLocalizations& l) { return l.compMigrateToWall(); },
      [count, wallName](const l10n::AppLocalizations& l) { return l.compImportConfirm(count, wallName); });
  const bool confirmed = co_await asking;
  if (!confirmed || !view) co_return;
  // The competition's creator is the fallback author; a signed-in user replaces both id and name
  // together, so the two always belong to one person.
  QString authorId = comp.creatorId;
  QString authorName = comp.creatorName;
  if (const std::optional<auth::AppUser> user = container.read(auth::currentUserProvider)) {
    authorId = user->uid;
    authorName = user->displayName;
  }
  try {
    async::Task<QString> migrating = repo->migrateToWall(comp.id, wall->id, authorId, authorName);
    co_await migrating;
  } catch (...) {
    if (view) runNote(view, core::l10nOf(view.data()).errorGeneric());
    co_return;
  }
  // With the view gone there is no note and no navigation, although the migration itself is done.
  if (!view) co_return;
  // The note comes before leaving, because finding its host needs the view, which leaving the
  // console may destroy.
  runNote(view, core::l10nOf(view.data()).compMigrateDone());
  if (router) leaveConsole(*router);
}

async::Task<void> runDelete(async::Borrowed<QWidget> view, std::shared_ptr<CompetitionRepository> repo,
                            std::shared_ptr<platform::router::Router> router, QString compId) {
  async::Task<bool> asking = timedConfirm(
      view, [](const l10n::AppLocalizations& l) { return l.compDeleteTitle(); },
      [](const l10n::AppLocalizations& l) { return l.compDeleteMessage(); },
      [](const l10n::AppLocalizations& l) { return l.commonDelete(); }, QStringLiteral("delete_forever"));
  const bool confirmed = co_await asking;
  if (!confirmed || !view) co_return;
  // The console of the deleted competition drops its tabs (the view among them) as the document
  // goes, so whether the organizer is still there is the route's to tell.
  const QString console = router ? router->location() : QString();
  // The location was stored before this call because the deletion itself can remove the view, and
  // the comparison below needs the place from before it.
  try {
    async::Task<void> deleting = repo->deleteCompetition(compId);
    co_await deleting;
  } catch (...) {
    if (view) runNote(view, core::l10nOf(view.data()).errorGeneric());
    co_return;
  }
  // Leaves when the view still exists or the route is unchanged. If the view is gone and the
  // organizer has moved to another page meanwhile, the locations differ and that page is left
  // alone.
  if (router && (view || router->location() == console)) leaveConsole(*router);
}

}  // namespace

// Also true while a question of the action is still open, since the mark is set before the first
// dialog.
bool compActionRunning(const QString& compId) { return actionsInFlight().contains(compId); }

// Builds the update without writing it. With a planned end of 11:00, reopening at 11:05 adds
// overtime; reopening at 10:55, or at exactly 11:00, does not.
Map compReopenFields(const CompetitionEntity& comp, const QDateTime& serverNow) {
  // The end goes in as an explicit null, so the update overwrites the stored finish time; leaving
  // the key out would keep it.
  Map fields{{QStringLiteral("status"), QStringLiteral("running")}, {QStringLiteral("finishedAt"), nullptr}};
  const std::optional<QDateTime> end = comp.plannedEndAt();
  // Overtime is inserted only to turn it on. A competition without a duration, or one already in
  // overtime, gets no such field and keeps what is stored.
  if (comp.durationMinutes && !comp.overtime && end && serverNow > *end)
    fields.insert(QStringLiteral("overtime"), true);
  return fields;
}

QList<CompetitionBoulder> bouldersLackingMigrationData(const QList<CompetitionBoulder>& boulders) {
  // Collects copies in the order given. A grade made only of spaces counts as missing, and the
  // test for an absent grade stands before the trimming because that step dereferences it.
  QList<CompetitionBoulder> lacking;
  for (const CompetitionBoulder& b : boulders)
    if (b.incomplete || !b.grade || b.grade->trimmed().isEmpty() || !b.mapX) lacking.append(b);
  return lacking;
}

// Asked before migrating and reopening, without a countdown; starting, stopping and deleting go
// through timedConfirm.
async::Task<bool> compConfirm(QWidget* context, LocalText title, LocalText message) {
  core::ConfirmOptions options;
  options.texts = [title, message](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
    o.title = title(l);
    o.body = message(l);
    o.confirmLabel = l.ascentGradeConfirm();
    o.cancelLabel = l.commonCancelLabel();
  };
  async::Task<bool> asking = core::showDorvConfirm(context, std::move(options));
  co_return co_await asking;
}

// The competition and the key are taken by value because callers detach the task: the frame needs
// its own copies after the caller has returned. The container is only referenced and must stay
// alive.
async::Task<void> runCompAction(QWidget* context, platform::state::ProviderContainer& container,
                                CompetitionEntity competition, QString key) {
  if (!context || !kCompActionKeys.contains(key) || compActionRunning(competition.id)) co_return;
  // Nothing suspends between the test above and this mark, so a second tap on the same thread
  // cannot slip in between.
  const ActionInFlight inFlight(competition.id);
  // The raw context is used only up to the first wait of each branch; after it, view tells whether
  // the widget still exists.
  const async::Borrowed<QWidget> view(context);
  const std::shared_ptr<CompetitionRepository> repo = container.read(competitionRepositoryProvider);
  // The session's router, read only by the actions that navigate: it outlives the console.
  const auto sessionRouter = [&container] { return container.read(core::routerProvider); };
  const QString id = competition.id;
  // Every wait below awaits a named task: a temporary in the awaited expression would be destroyed
  // twice by GCC 12.
  std::function<async::Task<void>()> operation;
  // Branches that finish their own work return and leave the operation empty. Start, stop, pause,
  // resume and reopen set it, and no other key gets to the end because of the check at the top.
  if (key == QLatin1String("continue_draft")) {
    if (const auto router = sessionRouter()) router->push(core::createCompLocation(id));
    co_return;
  }
  if (key == QLatin1String("start") || key == QLatin1String("stop")) {
    const bool start = key == QLatin1String("start");
    async::Task<bool> asking =
        start ? timedConfirm(
                    context, [](const l10n::AppLocalizations& l) { return l.compStart(); },
                    [hidden = competition.isHiddenFromWalls](const l10n::AppLocalizations& l) {
                      // Starting does not publish: a hidden competition says so, in the words of
                      // the visibility bar, before the organizer expects climbers to record.
                      return hidden ? l.compStartConfirm() + QStringLiteral("\n\n") + l.compNowHiddenFromWalls()
                                    : l.compStartConfirm();
                    },
                    [](const l10n::AppLocalizations& l) { return l.compStart(); }, QStringLiteral("play_arrow"), false)
              : timedConfirm(
                    context, [](const l10n::AppLocalizations& l) { return l.compStop(); },
                    [](const l10n::AppLocalizations& l) { return l.compStopConfirm(); },
                    [](const l10n::AppLocalizations& l) { return l.compStop(); }, QStringLiteral("stop"));
    const bool confirmed = co_await asking;
    // A widget that closed during the question stops the action even if the answer was yes.
    if (!confirmed || !view) co_return;
    if (start)
      operation = [repo, id] { return repo->start(id); };
    else
      operation = [repo, id] { return repo->finish(id); };
  } else if (key == QLatin1String("pause")) {
    // Pausing and resuming ask nothing and go straight to guarded. The lambda shares ownership of
    // the repository, so it lives as long as the operation does.
    operation = [repo, id] { return repo->pause(id); };
  } else if (key == QLatin1String("resume")) {
    // Resuming is given the whole competition as it was at the tap, where the other calls need
    // only the id.
    operation = [repo, competition] { return repo->resume(competition); };
  } else if (key == QLatin1String("reopen")) {
    async::Task<bool> asking = compConfirm(
        context, [](const l10n::AppLocalizations& l) { return l.compReopen(); },
        [](const l10n::AppLocalizations& l) { return l.compReopenConfirm(); });
    const bool confirmed = co_await asking;
    if (!confirmed || !view) co_return;
    // Decided on the server's time, as every competition time is.
    operation = [repo, competition] {
      // The time is read when the operation runs, after the answer. A question left open past the
      // planned end therefore still yields overtime.
      return repo->patch(competition.id, compReopenFields(competition, core::ServerClock::now()));
    };
  } else if (key == QLatin1String("migrate")) {
    // Migrating and deleting show their own failures, since their flows go on after the write;
    // they do not pass through guarded.
    async::Task<void> migrating = runMigration(view, container, repo, sessionRouter(), competition);
    co_await migrating;
    co_return;
  } else if (key == QLatin1String("duplicate")) {
    async::Task<void> duplicating = runDuplicateCompetition(context, container, competition);
    co_await duplicating;
    co_return;
  } else if (key == QLatin1String("delete")) {
    async::Task<void> deleting = runDelete(view, repo, sessionRouter(), id);
    co_await deleting;
    co_return;
  }
  // Success shows nothing here, and a failure becomes a note inside guarded, so it does not leave
  // this coroutine.
  async::Task<void> running = guarded(view, std::move(operation));
  co_await running;
}

}  // namespace dorv::competitions

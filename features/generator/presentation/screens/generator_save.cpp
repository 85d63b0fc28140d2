/*
 * Stores a generated route through a background upload job and reports the outcome on the entry
 * and in a note. startGeneratorSave prepares the entry and hands runSave to the upload jobs;
 * runSave checks the allowance, waits out the rate limit, builds the route and creates it. The
 * entry is shared: runSave writes its flags and progress, and saveStateOf reads them back as one
 * state.
 */
#include "features/generator/presentation/screens/generator_save.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/localization/app_localizations_x.h"
#include "core/localization/app_strings.h"
#include "core/router/locations.h"
#include "core/services/rate_limits.h"
#include "core/upload/upload_jobs.h"
#include "core/utils/doc_ids.h"
#include "core/utils/text_cut.h"
#include "core/widgets/dorv_note.h"
#include "features/routes/domain/route_repository.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/router/router.h"
#include "platform/state/container_handle.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_container.h"
#include "platform/ui/note_host.h"

namespace dorv::generator {

using namespace std::chrono_literals;

namespace {
// Added to a wait for the rate limit, so that the next step comes a little after its end and not
// right on it.
constexpr std::chrono::milliseconds kRateLimitSlack{300};
constexpr int kNoteMs = 3000;

const l10n::AppLocalizations& textsOf(const platform::ui::NoteHost* host) {
  return host ? core::l10nOf(host) : core::AppStrings::current();
}
}  // namespace

// The order decides when several fields are set: a running save hides an earlier result, and a
// stored id outranks a failure.
SaveState saveStateOf(const GeneratorEntry& entry) {
  if (entry.saving) return SaveState::saving;
  if (entry.savedId) return SaveState::saved;
  if (entry.saveFailed) return SaveState::failed;
  return SaveState::notSaved;
}

// Trims the ends and turns each inner run of whitespace into one space, so "  Red   line " becomes
// "Red line". Blank input gives no name at all; a long one is cut by code points, which keeps a
// surrogate pair whole.
std::optional<QString> committedName(const QString& typed) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QString name = typed.trimmed();
  name.replace(blanks, QStringLiteral(" "));
  if (name.isEmpty()) return std::nullopt;
  return core::cutAtCodePoint(name, kMaxRouteNameLength, core::TextUnit::codePoints);
}

routes::ClimbingRoute routeToSave(const GeneratorEntry& entry, const QString& wallId, const WallTemplate& tpl,
                                  const QString& uid, const QString& displayName, const QString& fallbackName,
                                  const QDateTime& now) {
  routes::ClimbingRoute r;
  r.wallId = wallId;
  r.name = entry.name.isEmpty() ? fallbackName : entry.name;
  r.grade = entry.grade;
  r.points = entry.points;
  r.mapX = tpl.mapX;
  r.mapY = tpl.mapY;
  if (entry.dyno) r.tags.append(kDynamicTag);
  r.tags.append(routes::ClimbingRoute::kGeneratorTag);
  // A drawn route carries the options it was made with, and these win over the entry's own.
  const GeneratorOptions options = entry.route ? entry.route->options : entry.options;
  // Campus rules out the all-feet flag, even when the feet rule asks for it.
  r.allFeet = options.feet == FeetRule::allFeet && !options.campus;
  r.campus = options.campus;
  r.routeDate = now;
  r.creatorId = uid;
  r.creatorName = displayName;
  r.createdAt = now;
  r.hidden = true;
  r.generator = true;
  r.templateId = tpl.id;
  r.order = 0;
  return r;
}

// Raises the note's bottom inset above any save button it would cover. In a window 800 high, with
// a button 48 high at 720 and an inset of 16, the button's bottom edge passes the 640 limit and
// the inset becomes 800 - 720 + 16 = 96. With several buttons the largest inset wins.
void keepNoteClearOfSave(platform::ui::NoteHost* host, platform::ui::Note& note) {
  QWidget* window = host ? host->parentWidget() : nullptr;
  if (!window) return;
  const int noteWidth = std::min(note.style.maxWidth, window->width() - 2 * note.style.horizontalInset);
  const QRect band((window->width() - noteWidth) / 2, 0, noteWidth, window->height());
  int bottomInset = note.style.bottomInset;
  // The box of the button: the button itself is made anew as its state changes, also just before
  // the note of that change.
  for (QWidget* save : window->findChildren<QWidget*>(QStringLiteral("genSaveBox"))) {
    if (!save->isVisible()) continue;
    const QRect at(save->mapTo(window, QPoint(0, 0)), save->size());
    // Only a button in the note's column and in the lower part of the window is in its way.
    if (!band.intersects(at) || at.bottom() < window->height() - 160) continue;
    bottomInset = std::max(bottomInset, window->height() - at.top() + note.style.bottomInset);
  }
  note.style.bottomInset = bottomInset;
}

void showGeneratorNote(platform::ui::NoteHost* host, const QString& text, std::optional<GeneratorNoteAction> action) {
  if (!host) return;
  core::DorvNoteOptions options;
  options.durationMs = kNoteMs;
  if (action) {
    options.actionLabel = action->label;
    options.action = action->run;
  }
  platform::ui::Note n = core::dorvNote(host, text, options);
  n.durationMs = kNoteMs;
  n.showCloseButton = true;
  keepNoteClearOfSave(host, n);
  host->dismiss();
  host->show(n);
  // Also a note with an action goes after its time.
  QPointer<platform::ui::NoteHost> guard(host);
  // The timer may fire after the host is destroyed, which clears the guard, or after another note
  // has taken over, which the text comparison detects.
  platform::async::defaultScheduler().after(std::chrono::milliseconds(kNoteMs), [guard, text] {
    if (guard && guard->isShowing() && guard->currentText() == text) guard->dismiss();
  });
}

namespace {

// Shared by the job's callback and the progress callback, so the data lives as long as either may
// still run.
struct SaveRun {
  GeneratorSaveJob job;
  platform::state::ContainerHandle container;

  // Reports a change only while shown() returns true; either callback may be unset.
  void announce() const {
    if (job.shown && job.shown() && job.changed) job.changed();
  }
};

platform::async::Task<void> runSave(std::shared_ptr<SaveRun> run, core::UploadProgress progress) {
  // The reference holds across suspensions because the coroutine keeps its own copy of the shared
  // pointer.
  const GeneratorSaveJob& job = run->job;
  const EntryPtr entry = job.entry;
  // A retry from the upload overlay runs this again.
  entry->saving = true;
  entry->saveFailed = false;
  run->announce();
  try {
    platform::state::ProviderContainer* container = run->container.get();
    if (!container) throw core::UploadCancelled();
    platform::async::Task<bool> checking = job.repository->canCreateRoute(job.uid);
    platform::async::Task<std::optional<walls::WallEntity>> wall =
        platform::state::futureOf(*container, walls::wallByIdProvider(job.wallId));
    // The first failure is kept and rethrown only after both tasks were awaited. A co_await is not
    // permitted inside a catch handler, so the second wait has to come after it. The wall itself
    // isn't used; only a failure to load it matters.
    std::exception_ptr failure;
    bool allowed = false;
    try {
      allowed = co_await checking;
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      co_await wall;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    if (!allowed) throw SaveProblem(textsOf(job.messenger).genDailyLimit());

    const std::chrono::milliseconds remaining = core::RateLimits::remaining(core::RateLimitedAction::route);
    // With 1200 ms remaining this sleeps 1500 ms.
    if (remaining > 0ms) co_await platform::async::sleepFor(remaining + kRateLimitSlack);
    progress(0.04);

    const QString fallback = textsOf(job.messenger).genNewRouteName();
    const QDateTime now = platform::async::defaultScheduler().now().toLocalTime();
    const routes::ClimbingRoute route =
        routeToSave(*entry, job.wallId, job.tpl, job.uid, job.displayName, fallback, now);
    progress.ensureActive();
    std::shared_ptr<SaveRun> keep = run;
    auto onProgress = [keep, progress](double p) {
      progress(p);
      keep->job.entry->progress = p;
      keep->announce();
    };
    // The id comes from the entry, so a retry creates under the same one as the first attempt.
    platform::async::Task<QString> creating =
        job.repository->create(route, onProgress, entry->routeId, {}, QStringList{job.tpl.photoUrl});
    const QString id = co_await creating;

    // Must be cleared before the announcement, as saveStateOf tests it ahead of the stored id.
    entry->saving = false;
    entry->savedId = id;
    run->announce();
    // A guarded pointer, since the note's action may be used after the router is gone.
    const QPointer<platform::router::Router> router = job.router;
    const QString location = core::routeLocation({job.wallId, id});
    const l10n::AppLocalizations& l = textsOf(job.messenger);
    showGeneratorNote(job.messenger, l.genSavedNote(entry->name),
                      GeneratorNoteAction{l.commonOpen(), [router, location] {
                                            if (router) router->push(location);
                                          }});
  } catch (const SaveProblem& problem) {
    qDebug().noquote() << "Generated route not saved:" << problem.message();
    entry->saving = false;
    entry->saveFailed = true;
    run->announce();
    showGeneratorNote(job.messenger, problem.message());
    throw core::UploadAbort();
  } catch (const std::exception& error) {
    qDebug().noquote() << "Generated route not saved:" << error.what();
    entry->saving = false;
    entry->saveFailed = true;
    run->announce();
    showGeneratorNote(job.messenger, textsOf(job.messenger).genSaveFailed(entry->name));
    throw;
  }
}

}  // namespace

// Returns without waiting for the save; the detached job carries on by itself.
void startGeneratorSave(platform::state::ProviderContainer& container, GeneratorSaveJob job) {
  // Assigned once per entry, so saving it again keeps the id.
  if (!job.entry->routeId) job.entry->routeId = core::newRouteId();
  job.entry->progress = 0;
  const l10n::AppLocalizations& l = textsOf(job.messenger);
  // Name and metadata are taken from the job here, before it is moved into the run.
  const QString name = job.entry->name.isEmpty() ? l.genNewRouteName() : job.entry->name;
  const QVariantMap meta{{QStringLiteral("kind"), QStringLiteral("route")},
                         {QStringLiteral("wallId"), job.wallId},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("grade"), job.entry->grade}};
  auto run = std::make_shared<SaveRun>(SaveRun{std::move(job), platform::state::ContainerHandle(&container)});
  platform::async::detach(container.notifier(core::uploadJobsProvider)
                              .run(
                                  l.uploadRouteLabel(name),
                                  [run](core::UploadProgress progress) { return runSave(run, std::move(progress)); },
                                  meta));
}

}  // namespace dorv::generator

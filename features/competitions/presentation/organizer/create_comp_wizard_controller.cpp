/*
 * Holds what an organizer enters for a new competition and saves it as a draft while they type.
 * Each edit stores its value, marks the key of its field as dirty and sets a timer; the save makes
 * sure the document exists, writes just the dirty fields and then the password by its own call.
 * Remote changes are taken over only for fields that are not dirty. The coroutines hold a shared
 * pointer to the controller, which must therefore be owned by one, and they check `closed_` after
 * waiting before they touch the page's state. Finishing saves once more and then deletes the draft
 * mark.
 */
#include "features/competitions/presentation/organizer/create_comp_wizard_controller.h"

#include <algorithm>

#include "features/competitions/domain/competition_repository.h"
#include "platform/async/errors.h"
#include "platform/async/timeout.h"
#include "platform/docdb/timestamp.h"

namespace dorv::competitions {

namespace async = platform::async;
using platform::docdb::Timestamp;

namespace {
namespace wizardkeys {

// These names serve as field names in the document and as entries of `dirty_`. A key marked dirty
// must also be filled in by fields(), or saveNow() would write an empty value for it.
const QString kName = QStringLiteral("name");
const QString kLocation = QStringLiteral("location");
const QString kPhotoUrl = QStringLiteral("photoUrl");
const QString kCoverFromWall = QStringLiteral("coverFromWall");
const QString kMapImageUrl = QStringLiteral("mapImageUrl");
const QString kMapFromWall = QStringLiteral("mapFromWall");
const QString kLinkedWallId = QStringLiteral("linkedWallId");
const QString kPlanned = QStringLiteral("plannedBoulders");
const QString kDuration = QStringLiteral("durationMinutes");
const QString kStart = QStringLiteral("scheduledStartAt");
const QString kLive = QStringLiteral("showLiveLeaderboard");
const QString kDraft = QStringLiteral("draft");
// Not a field: this and the next name tell uploadImage() which kind of picture it gets.
const QString kCoverKind = QStringLiteral("cover");
const QString kMapKind = QStringLiteral("map");

}  // namespace wizardkeys

// The update that ends the draft (made outside the coroutine: GCC 12 miscompiles initializer
// lists across a suspension).
Map draftRemoval() { return Map{{wizardkeys::kDraft, Value::deleteField()}}; }
using namespace wizardkeys;

// A missing text becomes an explicit null and not a left-out field, so unlinking a wall really
// overwrites the stored id.
Value wizardOptionalText(const std::optional<QString>& text) { return text ? Value(*text) : Value(nullptr); }

bool wizardBlank(const std::optional<QString>& text) { return !text || text->isEmpty(); }

// The trimmed text as a whole number; none when it is not one.
std::optional<qint64> wizardWholeNumber(const QString& text) {
  // Stays false for empty text, for other characters and for a number too large: " 12 " gives 12,
  // "12a" gives none.
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

std::shared_ptr<CreateCompWizardController> CreateCompWizardController::create(Deps deps,
                                                                               std::optional<QString> draftId) {
  std::shared_ptr<CreateCompWizardController> controller(new CreateCompWizardController(std::move(deps), draftId));
  // Started only once the shared pointer exists, because load() calls shared_from_this().
  if (draftId) async::detach(controller->load(*draftId));
  return controller;
}

CreateCompWizardController::CreateCompWizardController(Deps deps, std::optional<QString> draftId)
    : deps_(std::move(deps)),
      scheduler_(deps_.scheduler ? *deps_.scheduler : async::defaultScheduler()),
      openedWithId_(draftId.has_value()),
      loading_(draftId.has_value()),
      compId_(std::move(draftId)) {}

CreateCompWizardController::~CreateCompWizardController() = default;

void CreateCompWizardController::close() {
  if (closed_) return;
  closed_ = true;
  // From here on redraw() does nothing, so the page may go away while a save is still running.
  onChanged_ = nullptr;
  // A timer still set means an edit that has not been saved. The detached save holds the
  // controller until it ends, and being silent it leaves the save state alone.
  if (saveTimer_.isSet()) {
    saveTimer_.cancel();
    async::detach(saveNow(true));
  }
}

void CreateCompWizardController::redraw() {
  if (closed_ || !onChanged_) return;
  // A copy: the page may replace the callback while it runs.
  const std::function<void()> onChanged = onChanged_;
  onChanged();
}

// ----- edits

void CreateCompWizardController::editName(const QString& text) {
  name_ = text;
  changed({kName});
}

void CreateCompWizardController::editLocation(const QString& text) {
  location_ = text;
  changed({kLocation});
}

void CreateCompWizardController::editPassword(const QString& text) {
  // Cut to the longest length allowed, so further characters are dropped.
  password_ = text.left(kMaxPasswordLength);
  // No key is passed: the password is not part of fields() and has its own flag and its own call
  // in saveNow().
  changed({}, true);
}

void CreateCompWizardController::editPlanned(const QString& text) {
  plannedText_ = text;
  changed({kPlanned});
}

void CreateCompWizardController::editDuration(const QString& text) {
  durationText_ = text;
  changed({kDuration});
}

void CreateCompWizardController::setUseTimer(bool on) {
  useTimer_ = on;
  // The switch has no field of its own. Off is stored as a null duration, on as the number of
  // minutes.
  changed({kDuration});
}

void CreateCompWizardController::setUseStart(bool on) {
  useStart_ = on;
  // Switching off forgets the time, so switching on again stores null until a new start is chosen.
  if (!on) startAt_.reset();
  changed({kStart});
}

void CreateCompWizardController::setStartAt(const QDateTime& localStart) {
  startAt_ = localStart;
  changed({kStart});
}

void CreateCompWizardController::setShowLiveLeaderboard(bool on) {
  showLiveLeaderboard_ = on;
  changed({kLive});
}

void CreateCompWizardController::linkWall(const Wall& wall) {
  linkedWallId_ = wall.id;
  wallName_ = wall.name;
  wallMapUrl_ = wall.mapImageUrl;
  wallCoverUrl_ = wall.coverUrl;
  // These are always marked, because the map address that fields() writes may come from the wall.
  QStringList keys{kLinkedWallId, kMapImageUrl, kMapFromWall};
  // The wall's map is used only while there is no uploaded one. An uploaded map stays in
  // `mapImageUrl_` in either case.
  if (!wizardBlank(wall.mapImageUrl) && wizardBlank(mapImageUrl_)) mapFromWall_ = true;
  // A wall's cover replaces a missing cover or another wall's, never one the organizer uploaded.
  if (!wizardBlank(wall.coverUrl) && (wizardBlank(photoUrl_) || coverFromWall_)) {
    photoUrl_ = wall.coverUrl;
    coverFile_.reset();
    coverFromWall_ = true;
    keys << kPhotoUrl << kCoverFromWall;
  }
  changed(keys);
}

void CreateCompWizardController::unlinkWall() {
  linkedWallId_.reset();
  wallName_.reset();
  wallMapUrl_.reset();
  wallCoverUrl_.reset();
  // With the flag down, fields() goes back to the uploaded map, if there is one.
  mapFromWall_ = false;
  QStringList keys{kLinkedWallId, kMapImageUrl, kMapFromWall};
  // An uploaded cover outlives the wall; only a cover taken from the wall goes with it.
  if (coverFromWall_) {
    photoUrl_.reset();
    coverFromWall_ = false;
    keys << kPhotoUrl << kCoverFromWall;
  }
  changed(keys);
}

void CreateCompWizardController::useWallCover() {
  // Replaces an uploaded cover too, since here the organizer asks for the wall's.
  photoUrl_ = wallCoverUrl_;
  coverFile_.reset();
  coverFromWall_ = true;
  changed({kPhotoUrl, kCoverFromWall});
}

void CreateCompWizardController::useWallMap() {
  // `mapImageUrl_` is left alone, so an own map is still there when the wall is unlinked.
  mapFromWall_ = true;
  changed({kMapImageUrl, kMapFromWall});
}

async::Task<CreateCompWizardController::Failure> CreateCompWizardController::uploadImage(bool cover,
                                                                                         QString pickedPath) {
  const auto self = shared_from_this();
  // While this is set, applyRemote() leaves cover and map alone, so a remote value cannot replace
  // the picture being uploaded.
  uploading_ = true;
  (cover ? coverFile_ : mapFile_) = pickedPath;
  // Runs before the first wait, so the page can already show the picked file.
  redraw();
  std::exception_ptr failure;
  try {
    // The upload needs a competition id, so a picture chosen first creates the draft.
    const QString id = co_await ensureComp();
    async::Task<QString> uploading = deps_.repo->uploadImage(id, pickedPath, cover ? kCoverKind : kMapKind);
    const QString url = co_await uploading;
    if (closed_) co_return Failure{};
    if (cover) {
      photoUrl_ = url;
      coverFromWall_ = false;
      dirty_ << kPhotoUrl << kCoverFromWall;
    } else {
      mapImageUrl_ = url;
      mapFromWall_ = false;
      dirty_ << kMapImageUrl << kMapFromWall;
    }
    // saveNow() reports a failed write through its result and the save state and does not throw.
    // The failure returned here is thus about creating the draft or uploading; an unsaved address
    // stays dirty for the next save.
    co_await saveNow();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!closed_) {
    uploading_ = false;
    redraw();
  }
  co_return Failure{closed_ ? nullptr : failure};
}

async::Task<CreateCompWizardController::Failure> CreateCompWizardController::setCoAuthors(QStringList ids,
                                                                                          QStringList names) {
  const auto self = shared_from_this();
  try {
    // Co-authors skip the dirty keys and the timer: they are written at once, and the caller gets
    // the error.
    const QString id = co_await ensureComp();
    async::Task<void> writing = deps_.repo->setCoAuthors(id, ids, names);
    co_await writing;
  } catch (...) {
    co_return Failure{closed_ ? nullptr : std::current_exception()};
  }
  co_return Failure{};
}

// ----- the draft and its saves

async::Task<QString> CreateCompWizardController::ensureComp() {
  // Gives the id and creates the document on first need. When an autosave and an upload both need
  // it at the start, the second finds `creating_` set and waits for the same result, so one draft
  // is made and not two.
  const auto self = shared_from_this();
  // A copy: the task takes its result by moving it.
  if (compId_) co_return QString(*compId_);
  std::optional<async::Completer<QString>> shared = creating_;
  if (!shared) {
    const std::optional<User> user = deps_.currentUser ? deps_.currentUser() : std::nullopt;
    // Without a user there is nobody to own the draft. Callers that need the id get this as an
    // ordinary failure.
    if (!user) throw async::StateError("signed out");
    shared.emplace();
    // Set before the creation starts, because runCreation() clears it again and may do so before
    // detach() returns.
    creating_ = shared;
    // It may end before this returns: the result is awaited through the held completer.
    async::detach(runCreation(*user, *shared));
  }
  co_return co_await shared->future();
}

async::Task<void> CreateCompWizardController::runCreation(User user, async::Completer<QString> pending) {
  const auto self = shared_from_this();
  try {
    async::Task<QString> creating = deps_.repo->createDraft(user.uid, user.displayName);
    const QString id = co_await creating;
    // The id is stored and `creating_` cleared before the completer answers, so whoever resumes
    // already finds `compId_`.
    compId_ = id;
    creating_.reset();
    redraw();
    pending.tryComplete(id);
  } catch (...) {
    // Cleared, so that the next need tries again.
    creating_.reset();
    pending.tryCompleteError(std::current_exception());
  }
}

void CreateCompWizardController::changed(const QStringList& keys, bool password) {
  if (password) passwordDirty_ = true;
  for (const QString& key : keys) dirty_.insert(key);
  redraw();
  // The timer holds the controller only weakly, so a waiting autosave does not keep it alive.
  // close() makes up for this by saving at once when a timer is still set.
  const std::weak_ptr<CreateCompWizardController> weak = weak_from_this();
  saveTimer_ = async::ScopedTimer(scheduler_, scheduler_.after(kAutosaveDelay, [weak] {
    if (const auto self = weak.lock()) async::detach(self->saveNow());
  }));
}

async::Task<bool> CreateCompWizardController::saveNow(bool silent) {
  const auto self = shared_from_this();
  // This save covers what the timer was waiting for.
  saveTimer_.cancel();
  if (!silent && !closed_) {
    saveState_ = SaveState::saving;
    redraw();
  }
  bool ok = true;
  try {
    const QString id = co_await ensureComp();
    // Taken after the wait for the id, so edits made while the draft was being created are
    // included. Emptying the set before the write lets an edit made during the write mark its key
    // again for the next save.
    const QSet<QString> keys = std::exchange(dirty_, {});
    if (!keys.isEmpty()) {
      const Map all = fields();
      Map update;
      // Only the dirty fields are sent, so values that others changed in the rest of the document
      // are not overwritten.
      for (const QString& key : keys) update.insert(key, all.value(key));
      try {
        async::Task<void> patching = deps_.repo->patch(id, update);
        co_await patching;
      } catch (...) {
        // Added to the set and not assigned, as new edits may have marked keys during the failed
        // write.
        dirty_.unite(keys);
        throw;
      }
    }
    const QString typed = password_.trimmed();
    // A password that is still too short is not sent and does not fail the save. It stays marked
    // until it is long enough.
    if (passwordDirty_ && typed.size() >= kMinPasswordLength) {
      // Cleared before the wait for the same reason as the keys: typing during the write has to
      // raise it again.
      passwordDirty_ = false;
      try {
        async::Task<void> storing = deps_.repo->setPlainPassword(id, typed);
        co_await storing;
      } catch (...) {
        // Still to be written: the next save tries again.
        passwordDirty_ = true;
        throw;
      }
    }
    if (!silent && !closed_) saveState_ = SaveState::saved;
  } catch (...) {
    ok = false;
    // Kept for finish(), since the caller only learns true or false.
    lastSaveError_ = std::current_exception();
    if (!silent && !closed_) saveState_ = SaveState::failed;
  }
  redraw();
  co_return ok;
}

Map CreateCompWizardController::fields() const {
  Map map;
  map.insert(kName, name_.trimmed());
  map.insert(kLocation, location_.trimmed());
  map.insert(kPhotoUrl, wizardOptionalText(photoUrl_));
  map.insert(kCoverFromWall, coverFromWall_);
  // For a map taken from the wall, the wall's current address is written and the uploaded one
  // stays in memory.
  map.insert(kMapImageUrl, wizardOptionalText(mapFromWall_ ? wallMapUrl_ : mapImageUrl_));
  map.insert(kMapFromWall, mapFromWall_);
  map.insert(kLinkedWallId, wizardOptionalText(linkedWallId_));
  const std::optional<int> plannedCount = planned();
  map.insert(kPlanned, plannedCount ? Value(*plannedCount) : Value(nullptr));
  if (useTimer_) {
    // Text that is no number counts as the default, and anything outside the range is moved to its
    // nearest end. The text in the field is not changed here.
    const qint64 minutes =
        std::clamp<qint64>(wizardWholeNumber(durationText_).value_or(kDefaultMinutes), kMinMinutes, kMaxMinutes);
    map.insert(kDuration, minutes);
  } else {
    map.insert(kDuration, nullptr);
  }
  // Both are needed: a switch turned on without a time is stored as null.
  map.insert(kStart, useStart_ && startAt_ ? Value(Timestamp::fromDateTime(*startAt_)) : Value(nullptr));
  map.insert(kLive, showLiveLeaderboard_);
  return map;
}

std::optional<int> CreateCompWizardController::planned() const {
  const std::optional<qint64> n = wizardWholeNumber(plannedText_);
  // No readable number means no plan, which is different from a plan of zero; zero would go
  // through the clamp below.
  if (!n) return std::nullopt;
  return int(std::clamp<qint64>(*n, kMinPlanned, kMaxPlanned));
}

QList<CompMissing> CreateCompWizardController::missing(int completeBoulders) const {
  QList<CompMissing> list;
  if (name_.trimmed().isEmpty()) list << CompMissing::name;
  if (location_.trimmed().isEmpty()) list << CompMissing::location;
  if (wizardBlank(photoUrl_)) list << CompMissing::cover;
  // Measured after trimming, just as saveNow() does, so spaces do not make a short password long
  // enough.
  if (password_.trimmed().size() < kMinPasswordLength) list << CompMissing::password;
  // Without a planned number, one complete boulder is enough.
  if (completeBoulders < planned().value_or(1)) list << CompMissing::boulders;
  return list;
}

// ----- loading and remote values

async::Task<void> CreateCompWizardController::load(QString id) {
  const auto self = shared_from_this();
  try {
    async::Task<std::optional<CompetitionEntity>> reading = deps_.repo->getById(id);
    const std::optional<CompetitionEntity> comp = co_await reading;
    std::optional<QString> storedPassword;
    try {
      // The password comes as a stream, of which only the first value is wanted. If none arrives
      // in time, the form opens with an empty password; other errors end the loading.
      const async::Stream<std::optional<QString>> passwords = deps_.repo->watchPlainPassword(id);
      async::Task<std::optional<QString>> waiting =
          async::withTimeout(passwords.first(), kPasswordLoadLimit, scheduler_);
      storedPassword = co_await waiting;
    } catch (const async::TimeoutError&) {
      storedPassword.reset();
    }
    if (!closed_ && comp) {
      name_ = comp->name;
      location_ = comp->location;
      password_ = storedPassword.value_or(QString());
      photoUrl_ = comp->photoUrl;
      coverFromWall_ = comp->coverFromWall;
      mapFromWall_ = comp->mapFromWall;
      mapImageUrl_ = comp->mapImageUrl;
      linkedWallId_ = comp->linkedWallId;
      // Without a stored number the text keeps the value it started with; the duration below works
      // the same way.
      if (comp->plannedBoulders) plannedText_ = QString::number(*comp->plannedBoulders);
      useTimer_ = comp->durationMinutes.has_value();
      if (comp->durationMinutes) durationText_ = QString::number(*comp->durationMinutes);
      useStart_ = comp->scheduledStartAt.has_value();
      startAt_ =
          comp->scheduledStartAt ? std::optional<QDateTime>(comp->scheduledStartAt->toLocalTime()) : std::nullopt;
      showLiveLeaderboard_ = comp->showLiveLeaderboard;
      // The form can show its values now, before the wall has been read.
      redraw();
      if (linkedWallId_) {
        async::Task<void> readingWall = readLinkedWall(*linkedWallId_, true);
        co_await readingWall;
      }
    }
  } catch (...) {
    if (!closed_) {
      // Cleared on failure as well, because applyRemote() ignores everything while loading.
      loading_ = false;
      redraw();
    }
    throw;
  }
  if (!closed_) {
    loading_ = false;
    redraw();
  }
}

async::Task<void> CreateCompWizardController::readLinkedWall(QString wallId, bool fromLoad) {
  const auto self = shared_from_this();
  std::optional<Wall> wall;
  // During loading an error goes on to load(). Later, a wall that cannot be read just leaves its
  // details empty.
  if (fromLoad) {
    async::Task<std::optional<Wall>> reading = deps_.readWall(wallId);
    wall = co_await reading;
  } else {
    try {
      async::Task<std::optional<Wall>> reading = deps_.readWall(wallId);
      wall = co_await reading;
    } catch (...) {
      co_return;  // the card then shows no name
    }
  }
  // Another wall may have been linked during the wait. If A was asked for and B is linked by now,
  // A's name and pictures must not appear under B.
  if (closed_ || linkedWallId_ != wallId) co_return;
  wallName_ = wall ? std::optional<QString>(wall->name) : std::nullopt;
  wallMapUrl_ = wall ? wall->mapImageUrl : std::nullopt;
  wallCoverUrl_ = wall ? wall->coverUrl : std::nullopt;
  redraw();
}

void CreateCompWizardController::applyRemote(const CompetitionEntity& comp) {
  if (closed_ || loading_) return;
  bool took = false;
  // A dirty key is a local edit not yet written, and that wins over the remote value.
  const auto editable = [this](const QString& key) { return !dirty_.contains(key); };
  // Compared without outer spaces, because fields() stores the name trimmed. After typing "Spring
  // Cup " the stored "Spring Cup" comes back, and the space just typed is not taken away.
  if (editable(kName) && name_.trimmed() != comp.name.trimmed()) {
    name_ = comp.name;
    took = true;
  }
  if (editable(kLocation) && location_.trimmed() != comp.location.trimmed()) {
    location_ = comp.location;
    took = true;
  }
  if (editable(kPlanned)) {
    const QString remote = comp.plannedBoulders ? QString::number(*comp.plannedBoulders) : QString();
    if (plannedText_.trimmed() != remote) {
      plannedText_ = remote;
      took = true;
    }
  }
  if (editable(kPhotoUrl) && !uploading_ && comp.photoUrl != photoUrl_) {
    photoUrl_ = comp.photoUrl;
    coverFromWall_ = comp.coverFromWall;
    coverFile_.reset();
    took = true;
  }
  // When both sides use the wall's map, a different address is no change, as it follows from the
  // wall. Addresses are compared only when both sides use an own map.
  if (editable(kMapImageUrl) && !uploading_ &&
      (comp.mapFromWall != mapFromWall_ || (!comp.mapFromWall && !mapFromWall_ && comp.mapImageUrl != mapImageUrl_))) {
    mapFromWall_ = comp.mapFromWall;
    if (!comp.mapFromWall) mapImageUrl_ = comp.mapImageUrl;
    mapFile_.reset();
    took = true;
  }
  if (editable(kLinkedWallId) && comp.linkedWallId != linkedWallId_) {
    linkedWallId_ = comp.linkedWallId;
    // The old wall's details go at once, so they are not shown with the new id while
    // readLinkedWall() is under way.
    wallName_.reset();
    wallMapUrl_.reset();
    wallCoverUrl_.reset();
    took = true;
    if (linkedWallId_) async::detach(readLinkedWall(*linkedWallId_, false));
  }
  if (editable(kDuration)) {
    const bool remoteOn = comp.durationMinutes.has_value();
    // The minutes matter only while the timer is on remotely; switched off, the text stays for the
    // next time. An emptied field is stored as the default, so that number comes back into the
    // text.
    if (remoteOn != useTimer_ || (remoteOn && durationText_.trimmed() != QString::number(*comp.durationMinutes))) {
      useTimer_ = remoteOn;
      if (remoteOn) durationText_ = QString::number(*comp.durationMinutes);
      took = true;
    }
  }
  if (editable(kStart) && comp.scheduledStartAt != startAt_) {
    startAt_ = comp.scheduledStartAt ? std::optional<QDateTime>(comp.scheduledStartAt->toLocalTime()) : std::nullopt;
    useStart_ = comp.scheduledStartAt.has_value();
    took = true;
  }
  if (editable(kLive) && comp.showLiveLeaderboard != showLiveLeaderboard_) {
    showLiveLeaderboard_ = comp.showLiveLeaderboard;
    took = true;
  }
  if (took) redraw();
}

// ----- steps

async::Task<void> CreateCompWizardController::next() {
  const auto self = shared_from_this();
  if (busy_) co_return;
  if (step_ == 0) {
    busy_ = true;
    redraw();
    // The result is not used: a failed write does not hold the organizer on this step, as its keys
    // stay dirty. Only a missing document does, which the check of `compId_` below decides.
    co_await saveNow();
    try {
      co_await ensureComp();
    } catch (...) {
      // The failed save already shows "Not saved".
    }
    if (closed_) co_return;
    busy_ = false;
    redraw();
    if (!compId_) co_return;
  }
  // The steps run from 0 to 2, so the last one stays where it is.
  if (step_ < 2) {
    ++step_;
    redraw();
  }
}

void CreateCompWizardController::back() {
  if (step_ > 0) {
    --step_;
    redraw();
  }
}

async::Task<CreateCompWizardController::FinishOutcome> CreateCompWizardController::finish() {
  const auto self = shared_from_this();
  FinishOutcome outcome;
  // A second call while one is running gets the untouched outcome and starts nothing.
  if (busy_) co_return outcome;
  busy_ = true;
  redraw();
  // A failed save stops here: finishing would publish what was never stored.
  const bool saved = co_await saveNow();
  if (!saved) {
    outcome.kind = FinishOutcome::Kind::failed;
    outcome.error = lastSaveError_;
  } else {
    try {
      // Returns at once, since the successful save has already made sure of the id.
      const QString id = co_await ensureComp();
      // The draft mark goes in a separate write after the save, so the competition stays a draft
      // if either of the two fails.
      async::Task<void> ending = deps_.repo->patch(id, draftRemoval());
      co_await ending;
      outcome.kind = FinishOutcome::Kind::finished;
      outcome.compId = id;
    } catch (...) {
      outcome.kind = FinishOutcome::Kind::failed;
      outcome.error = std::current_exception();
    }
  }
  // After closing, the page's state is left alone, but the caller still gets the real outcome.
  if (!closed_) {
    busy_ = false;
    redraw();
  }
  co_return outcome;
}

}  // namespace dorv::competitions

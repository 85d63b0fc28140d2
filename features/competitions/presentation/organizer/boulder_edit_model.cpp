/*
 * Holds a boulder's editable content in memory and writes it back through the repository. The
 * setters pass through changed(), which compares a text signature of the content with savedSig_
 * and starts the autosave timer when they differ. The timer callback, dispose() and outside
 * callers all end in saveNow(), where running_, resave_ and idle_ keep saves from overlapping. A
 * successful save turns the uploaded files into stored addresses and records, in localCopy_ and
 * urlKey_, which file and editor key belong to each. The model has to be owned by a shared_ptr,
 * because the timer and the save coroutine take weak and strong references to it.
 */
#include "features/competitions/presentation/organizer/boulder_edit_model.h"

#include <algorithm>

#include "features/competitions/domain/competition_repository.h"

namespace dorv::competitions {

using platform::async::Task;
using routes::HoldMarkerSize;
using routes::HoldType;
using routes::RoutePoint;

namespace {

const QString kSigSep = QStringLiteral("#");
const QString kSigListSep = QStringLiteral("|");

// Seventeen significant digits tell any two different doubles apart, so even the smallest move of
// a hold or map pin changes the signature; 0.1 becomes 0.10000000000000001.
QString sigNumberText(double v) { return QString::number(v, 'g', 17); }
QString sigOptionalText(const std::optional<double>& v) { return v ? sigNumberText(*v) : QStringLiteral("null"); }
QString sigOptionalText(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString sigBoolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// The values a stored type name is matched against. A type missing here is read back as movement,
// so an addition to HoldType that can be stored has to be listed as well.
constexpr HoldType kSigHoldTypes[] = {HoldType::start, HoldType::movement, HoldType::top,
                                      HoldType::feet,  HoldType::zone,     HoldType::forbidden};
constexpr HoldMarkerSize kSigHoldSizes[] = {HoldMarkerSize::small, HoldMarkerSize::medium, HoldMarkerSize::large};

}  // namespace

// Starts each of type and size at its fallback and overwrites it when a stored name matches. The
// fallback is not remembered: a hold with an unknown type becomes movement here, and the next save
// stores it as movement.
RoutePoint boulderPointToRoute(const CompetitionBoulderPoint& point) {
  RoutePoint p;
  p.x = point.x;
  p.y = point.y;
  p.type = HoldType::movement;
  for (HoldType t : kSigHoldTypes)
    if (routes::holdTypeName(t) == point.type) {
      p.type = t;
      break;
    }
  p.size = HoldMarkerSize::medium;
  for (HoldMarkerSize s : kSigHoldSizes)
    if (routes::holdMarkerSizeName(s) == point.size) {
      p.size = s;
      break;
    }
  p.photoIndex = int(point.photoIndex);
  p.outline = point.outline;
  return p;
}

CompetitionBoulderPoint boulderPointFromRoute(const RoutePoint& point) {
  CompetitionBoulderPoint p;
  p.x = point.x;
  p.y = point.y;
  p.type = routes::holdTypeName(point.type);
  p.size = routes::holdMarkerSizeName(point.size);
  p.photoIndex = point.photoIndex;
  p.outline = point.outline;
  return p;
}

// Joins six comma-separated fields per hold, and the holds with semicolons, in list order, so
// reordering holds counts as a change too. A hold at 0.5, 0.25 on photo 0 without an outline
// starts with "0.5,0.25" and ends with "0,0".
QString boulderPointsSignature(const QList<RoutePoint>& points) {
  QStringList parts;
  parts.reserve(points.size());
  for (const RoutePoint& p : points)
    parts << QStringList{sigNumberText(p.x),
                         sigNumberText(p.y),
                         routes::holdTypeName(p.type),
                         routes::holdMarkerSizeName(p.size),
                         QString::number(p.photoIndex),
                         QString::number(p.outline ? p.outline->size() : 0)}
                 .join(QLatin1Char(','));
  return parts.join(QLatin1Char(';'));
}

BoulderEditModel::BoulderEditModel(BoulderEditInputs inputs, platform::async::Scheduler& scheduler)
    : in_(std::move(inputs)), scheduler_(&scheduler) {
  if (const std::optional<CompetitionBoulder>& b = in_.editing) {
    coIds_ = b->coAuthorIds;
    coNames_ = b->coAuthorNames;
    name_ = b->name;
    description_ = b->description.value_or(QString());
    grade_ = b->grade ? b->grade : std::optional<QString>(QStringLiteral("6A"));
    mapX_ = b->mapX;
    mapY_ = b->mapY;
    tags_ = b->tags;
    noMatching_ = b->noMatching;
    allFeet_ = b->allFeet;
    // A stored boulder with both rules set opens with all feet only, which keeps the exclusion
    // that setAllFeet() and setCampus() maintain.
    campus_ = b->campus && !allFeet_;
    photos_.existingUrls = b->photoUrls;
    for (const CompetitionBoulderPoint& p : b->points) photos_.points.append(boulderPointToRoute(p));
    lastSaved_ = b;
  } else {
    name_ = in_.defaultName;
    grade_ = QStringLiteral("6A");
  }
  // The content as opened counts as stored, so opening the editor starts no save, and a new
  // boulder is not written until something in its signature changes.
  savedSig_ = signature();
}

BoulderEditModel::~BoulderEditModel() { cancelTimer(); }

// The timer is handled before the callback, so a listener that asks autosavePending() already sees
// the new state. Changes outside the signature, such as the tool or the current photo, still
// notify but do not make the content unsaved.
void BoulderEditModel::changed() {
  scheduleAutosave();
  if (onChanged && !disposed_) onChanged();
}

// ----- the content

void BoulderEditModel::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  changed();
}

void BoulderEditModel::setDescription(const QString& description) {
  if (description == description_) return;
  description_ = description;
  changed();
}

void BoulderEditModel::setGrade(const QString& grade) {
  grade_ = grade;
  changed();
}

// Both coordinates are fractions limited to 0 to 1, so a drop at 1.2, -0.1 is kept as 1.0, 0.0.
void BoulderEditModel::setMapPosition(double x, double y) {
  mapX_ = std::clamp(x, 0.0, 1.0);
  mapY_ = std::clamp(y, 0.0, 1.0);
  changed();
}

void BoulderEditModel::setTags(const QStringList& tags) {
  tags_ = tags;
  changed();
}

void BoulderEditModel::setNoMatching(bool on) {
  noMatching_ = on;
  changed();
}

void BoulderEditModel::setAllFeet(bool on) {
  allFeet_ = on;
  if (on) campus_ = false;
  changed();
}

void BoulderEditModel::setCampus(bool on) {
  campus_ = on;
  if (on) allFeet_ = false;
  changed();
}

void BoulderEditModel::setCoAuthors(const QStringList& ids, const QStringList& names) {
  coIds_ = ids;
  coNames_ = names;
  changed();
}

// ----- photos and holds

void BoulderEditModel::setPhotoIndex(int index) {
  if (index < 0 || index >= totalPhotos() || index == photos_.photoIndex) return;
  photos_.photoIndex = index;
  changed();
}

QList<RoutePoint> BoulderEditModel::currentPoints() const { return photos_.currentPoints(); }

void BoulderEditModel::applyPointsForCurrentPhoto(const QList<RoutePoint>& points) {
  photos_.replaceCurrentPoints(points);
  changed();
}

// The key is tied to the path at once, so that saveNow() can hand it on to the uploaded address.
// The counter only grows and is shared with applyCrop(), so no two calls give out the same key;
// the first is "local_photo_1".
bool BoulderEditModel::addPhotoFile(const QString& path) {
  if (!photos_.addPhotoFile(path)) return false;
  ++localCounter_;
  fileKeys_.insert(path, QStringLiteral("local_photo_") + QString::number(localCounter_));
  changed();
  return true;
}

void BoulderEditModel::removeCurrentPhoto() {
  if (totalPhotos() == 0) return;
  photos_.removeCurrentPhoto();
  changed();
}

// Also returns false for an index out of range or an empty path. The crop gets a key of its own,
// so its hold editor is not the one of the uncropped picture.
bool BoulderEditModel::applyCrop(int index, const routes::CropRect& rect, const QString& croppedPath) {
  if (rect.coversWholePhoto() || index < 0 || index >= totalPhotos() || croppedPath.isEmpty()) return false;
  ++localCounter_;
  fileKeys_.insert(croppedPath, QStringLiteral("local_photo_") + QString::number(localCounter_));
  // A stored photo becomes a new file that goes last; the next save deletes the old one.
  photos_.replaceByCrop(index, croppedPath, rect);
  changed();
  return true;
}

void BoulderEditModel::applyLandscape(const QList<RoutePoint>& points, int index) {
  photos_.points = points;
  // The index is brought into the valid range: with three photos 5 becomes 2, and with none it
  // becomes 0. The inner max keeps the upper bound from falling below the lower one, which
  // std::clamp does not allow.
  photos_.photoIndex = std::clamp(index, 0, std::max(0, totalPhotos() - 1));
  changed();
}

// Indices run through the stored addresses first: with two of them, index 2 is the first new file.
// A stored photo has a file only if it was uploaded during this session, otherwise shownUrlAt()
// answers for it.
std::optional<QString> BoulderEditModel::shownFileAt(int index) const {
  if (index < 0 || index >= totalPhotos()) return std::nullopt;
  if (index >= photos_.existingUrls.size()) return photos_.newPhotos.at(index - photos_.existingUrls.size());
  const auto copy = localCopy_.constFind(photos_.existingUrls.at(index));
  if (copy != localCopy_.constEnd()) return *copy;
  return std::nullopt;
}

std::optional<QString> BoulderEditModel::shownUrlAt(int index) const {
  if (index < 0 || index >= photos_.existingUrls.size() || localCopy_.contains(photos_.existingUrls.at(index)))
    return std::nullopt;
  return photos_.existingUrls.at(index);
}

QString BoulderEditModel::fileKey(const QString& path) const {
  return fileKeys_.value(path, QStringLiteral("file:") + path);
}

// For a file added as "local_photo_1", the answer is that key before the upload and, through
// urlKey_, also after it, so the hold editor survives the change of address. Photos stored before
// the editor opened use their address as key.
QString BoulderEditModel::editorKeyAt(int index) const {
  if (index < 0 || index >= totalPhotos()) return {};
  if (index >= photos_.existingUrls.size()) return fileKey(photos_.newPhotos.at(index - photos_.existingUrls.size()));
  const QString& url = photos_.existingUrls.at(index);
  const auto copy = localCopy_.constFind(url);
  if (copy == localCopy_.constEnd()) return QStringLiteral("url:") + url;
  return urlKey_.value(url, QStringLiteral("file:") + *copy);
}

// Together with controllerUrls() this covers each photo once: a stored photo with a local copy is
// listed here and left out there.
QStringList BoulderEditModel::controllerFiles() const {
  QStringList files;
  for (const QString& url : photos_.existingUrls)
    if (const auto copy = localCopy_.constFind(url); copy != localCopy_.constEnd()) files.append(*copy);
  files.append(photos_.newPhotos);
  return files;
}

QStringList BoulderEditModel::controllerUrls() const {
  QStringList urls;
  for (const QString& url : photos_.existingUrls)
    if (!localCopy_.contains(url)) urls.append(url);
  return urls;
}

void BoulderEditModel::setTools(const routes::HoldToolChoice& tools) {
  if (tools == tools_) return;
  tools_ = tools;
  changed();
}

// ----- saving

BoulderEditModel::Snapshot BoulderEditModel::snapshot() const {
  Snapshot s;
  s.urls = photos_.existingUrls;
  s.files = photos_.newPhotos;
  s.name = name_.trimmed();
  s.grade = grade_;
  s.description = description_.trimmed();
  s.tags = tags_;
  s.mapX = mapX_;
  s.mapY = mapY_;
  s.noMatching = noMatching_;
  s.allFeet = allFeet_;
  s.campus = campus_;
  s.pointsSig = boulderPointsSignature(photos_.points);
  s.coIds = coIds_;
  s.coNames = coNames_;
  return s;
}

QString BoulderEditModel::buildSignature(const Snapshot& s) {
  return QStringList{s.name,
                     sigOptionalText(s.grade),
                     s.description,
                     s.tags.join(kSigListSep),
                     sigOptionalText(s.mapX),
                     sigOptionalText(s.mapY),
                     sigBoolText(s.noMatching),
                     sigBoolText(s.allFeet),
                     sigBoolText(s.campus),
                     s.urls.join(kSigListSep),
                     s.files.join(kSigListSep),
                     s.pointsSig,
                     s.coIds.join(kSigListSep)}
      .join(kSigSep);
}

QString BoulderEditModel::signature() const { return buildSignature(snapshot()); }

// A position is required only if the competition had a map on opening. Testing mapX_ is enough
// after an edit, since setMapPosition() sets both coordinates.
bool BoulderEditModel::incomplete() const {
  if (totalPhotos() == 0 || !grade_) return true;
  return in_.mapUrl.has_value() && !mapX_.has_value();
}

// The order decides: after a failure the status stays failed, even while a new attempt runs, until
// a save succeeds. Edits still waiting for the timer do not show here; autosavePending() tells of
// those.
BoulderEditModel::SaveStatus BoulderEditModel::status() const {
  if (failed_) return SaveStatus::failed;
  if (running_) return SaveStatus::saving;
  return incomplete() ? SaveStatus::unfinished : SaveStatus::saved;
}

void BoulderEditModel::cancelTimer() {
  if (timer_ == 0) return;
  scheduler_->cancel(timer_);
  timer_ = 0;
}

// While the content is unsaved, any call restarts the full delay. When an edit is undone before
// the timer fires, the timer is left running, and saveNow() then finds nothing to write.
void BoulderEditModel::scheduleAutosave() {
  if (signature() == savedSig_) return;
  cancelTimer();
  // The weak reference lets the model be destroyed while the timer waits. timer_ is cleared first
  // because the timer has already fired, so saveNow() must not cancel it.
  timer_ = scheduler_->after(kAutosaveDelay, [weak = weak_from_this()] {
    const std::shared_ptr<BoulderEditModel> self = weak.lock();
    if (!self) return;
    self->timer_ = 0;
    platform::async::detach(self->saveNow());
  });
}

Task<void> BoulderEditModel::saveNow() {
  // Held in the coroutine's frame, this keeps the model alive across the awaits below, even after
  // the page has let go of it.
  const std::shared_ptr<BoulderEditModel> self = shared_from_this();
  cancelTimer();
  // The running save sees resave_ when it ends and completes its idle completer only after the
  // follow-up save, so this caller waits for both. The completer is copied because the follow-up
  // replaces idle_.
  if (running_) {
    resave_ = true;
    const platform::async::Completer<void> idle = *idle_;
    Task<void> waiting = idle.future();
    co_await waiting;
    co_return;
  }
  if (signature() == savedSig_) co_return;

  // Taken before the first await, together with the holds copied below, so the record is one
  // consistent state and later edits can be told apart from it.
  const Snapshot snap = snapshot();
  CompetitionBoulder b;
  // The first save of a new boulder goes out with an empty id; later ones take the id of the
  // record the repository returned.
  b.id = lastSaved_ ? lastSaved_->id : (in_.editing ? in_.editing->id : QString());
  b.competitionId = in_.competitionId;
  b.order = in_.order;
  // The default name goes into the record only. The signature keeps the blank name, so the
  // substitution does not look like another edit.
  b.name = snap.name.isEmpty() ? in_.defaultName : snap.name;
  b.photoUrls = snap.urls;
  for (const RoutePoint& p : photos_.points) b.points.append(boulderPointFromRoute(p));
  b.mapX = snap.mapX;
  b.mapY = snap.mapY;
  b.grade = snap.grade;
  if (!snap.description.isEmpty()) b.description = snap.description;
  b.tags = snap.tags;
  b.noMatching = snap.noMatching;
  b.allFeet = snap.allFeet;
  b.campus = snap.campus;
  b.createdAt = in_.editing ? in_.editing->createdAt : scheduler_->now();
  b.creatorId = in_.creatorId;
  b.creatorName = in_.creatorName;
  b.coAuthorIds = snap.coIds;
  b.coAuthorNames = snap.coNames;
  b.incomplete = incomplete();
  // Of the stored photos only those this editor opened with or last saved may be deleted: a photo
  // another organizer added meanwhile is not among them.
  const QStringList before = lastSaved_ ? lastSaved_->photoUrls : QStringList();

  // Set before the callback and the await, so a saveNow() called from either takes the waiting
  // branch instead of starting a second write.
  running_ = true;
  const platform::async::Completer<void> idle;
  idle_ = idle;
  ++savesStarted_;
  // Called at the start as well as at the end, so the page can show that a save is running.
  if (onSaved && !disposed_) onSaved();

  std::optional<CompetitionBoulder> saved;
  // An exception is turned into an empty result so that the lines below still run: running_ has to
  // be reset and idle completed, or later callers would wait forever.
  try {
    Task<CompetitionBoulder> saving = in_.repository->saveBoulder(b, snap.files, before);
    saved = co_await saving;
  } catch (...) {
    saved.reset();
  }

  if (saved) {
    lastSaved_ = *saved;
    const qsizetype stored = snap.urls.size();
    QStringList collected;
    // Relies on the returned addresses being the kept ones followed by the uploads in file order.
    // With two kept addresses and two files, file 1 pairs with address 3. The second bound stops
    // the loop if fewer addresses come back.
    for (qsizetype j = 0; j < snap.files.size() && stored + j < saved->photoUrls.size(); ++j) {
      const QString& file = snap.files.at(j);
      const QString& url = saved->photoUrls.at(stored + j);
      localCopy_.insert(url, file);
      urlKey_.insert(url, fileKey(file));
      if (onRenameScan && !disposed_) onRenameScan(file, url);
      // A file removed or cropped during the upload is no longer in the list, so its address is
      // not taken into the content. The signatures then differ, and the follow-up save passes that
      // address to the repository in `before`.
      if (const qsizetype at = photos_.newPhotos.indexOf(file); at >= 0) {
        photos_.newPhotos.removeAt(at);
        collected.append(url);
      }
    }
    photos_.existingUrls.append(collected);
    failed_ = false;
    // The saved signature describes the content after the upload, with addresses in place of
    // files. Built from the snapshot as it was, it would make the upload itself look like an
    // unsaved edit.
    Snapshot stored_ = snap;
    stored_.urls = saved->photoUrls;
    stored_.files.clear();
    savedSig_ = buildSignature(stored_);
    // Edits made during the save are written right away, without waiting for the timer.
    if (signature() != savedSig_) resave_ = true;
  } else {
    // savedSig_ and the new files stay as they were, so the content still counts as unsaved and
    // the next saveNow() tries again.
    failed_ = true;
  }
  running_ = false;
  if (onSaved && !disposed_) onSaved();
  // The flag is cleared before the follow-up starts, or that save would find it set and ask for
  // yet another. running_ is already false, so the nested call gets past the waiting branch.
  if (resave_) {
    resave_ = false;
    Task<void> again = saveNow();
    co_await again;
  }
  // Completed last, after any follow-up, so those who waited resume once the content they asked to
  // save has been attempted.
  idle.complete();
}

// Only the first caller gets true; a repeated request is refused until cancelClosing() resets the
// flag.
bool BoulderEditModel::beginClosing() {
  if (closing_) return false;
  closing_ = true;
  return true;
}

// Clearing the callbacks first keeps the final save from calling into the page. Without a pending
// timer nothing new is started: a save under way finishes by itself and picks up later edits,
// while a failed one is not tried again here.
void BoulderEditModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  onChanged = nullptr;
  onSaved = nullptr;
  onRenameScan = nullptr;
  if (timer_ != 0) {
    cancelTimer();
    platform::async::detach(saveNow());
  }
}

}  // namespace dorv::competitions

/*
 * Holds one wall template while it is edited and brings the edits to storage. An edit builds a
 * changed copy of the current template, swaps it in, announces it with updated() and restarts a
 * save timer; when that fires, saveNow() writes the newest copy. load() has to come first, since
 * edits do nothing without a current template. Hold edits push an undo step before the swap.
 * Photo, crop, scan and save work runs in coroutines guarded by a lifetime token and the closed
 * flag, and close() sends off a save that was still waiting.
 */
#include "features/generator/presentation/screens/template_editor_model.h"

#include <QDebug>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/screens/template_zone_edit.h"
#include "features/holddetect/domain/hold_outline.h"
#include "platform/device/image_picker.h"
#include "platform/docdb/error.h"
#include "platform/storage/storage_types.h"

namespace dorv::generator {

using platform::async::Task;

namespace {

// How far a crop edge may lie from the photo's edge and still count as uncropped, as a share of
// the side: 2 px on a side of 4000.
constexpr double kWholePhotoSlack = 0.0005;

// A level line: both ends at the same height, given as a share of the photo's height from the top,
// so 0.9 is near the bottom.
ZoneLine flatLine(double at) { return ZoneLine{at, at, false, true}; }

// Turns a mangled type name into a short readable one: St13runtime_error becomes
// std::runtime_error and then runtime_error. If demangling fails, the name goes on as it came. The
// demangler allocates its result with malloc, so it is freed here, after QString has copied it;
// free accepts null.
QString demangled(const char* name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  QString result = QString::fromLatin1(status == 0 && plain ? plain : name);
  std::free(plain);
  // The bare type name, without its namespaces.
  const qsizetype colons = result.lastIndexOf(QStringLiteral("::"));
  return colons >= 0 ? result.mid(colons + 2) : result;
}

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null.
QString whatOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// The pixels of a photo whose bytes the editor holds.
Task<QImage> decodedPhoto(QByteArray bytes) { co_return platform::device::readPhotoBytes(bytes); }

}  // namespace

// Without a template id this is a new template and takes its id from services_.newId, when there
// is one. openedAsNew_ is fixed here for the model's whole life, unlike isNew_, which a successful
// save clears.
TemplateEditorModel::TemplateEditorModel(QString wallId, std::optional<QString> templateId, Services services,
                                         QObject* parent)
    : QObject(parent),
      wallId_(std::move(wallId)),
      openedAsNew_(!templateId.has_value()),
      services_(std::move(services)) {
  if (templateId)
    templateId_ = *templateId;
  else if (services_.newId)
    templateId_ = services_.newId();
}

// The tick callback of the scan captures this without a token, so it must be cancelled before the
// members go.
TemplateEditorModel::~TemplateEditorModel() {
  lifetime_.end();
  if (saveTimer_ != platform::async::kNoTimer) scheduler().cancel(saveTimer_);
  if (detectTick_ != platform::async::kNoTimer) scheduler().cancel(detectTick_);
}

platform::async::Scheduler& TemplateEditorModel::scheduler() const {
  return services_.scheduler ? *services_.scheduler : platform::async::defaultScheduler();
}

WallTemplate TemplateEditorModel::startingTemplate(const QString& id, const QString& wallId,
                                                   const TemplateAuthor& author) {
  WallTemplate t;
  t.id = id;
  t.wallId = wallId;
  t.authorId = author.uid;
  t.authorName = author.name;
  t.startLo = flatLine(0.9);
  t.startHi = flatLine(0.66);
  t.bounds = {0.93, 0.62, 0.07};
  t.sections = {WallSection{1.5, 0}, WallSection{3.0, 30}};
  t.reach = ReachCircle{0.5, 0.55, 0.3};
  t.feet = flatLine(0.84);
  t.top = flatLine(0.2);
  return t;
}

// Brings the two start lines to one direction when one is upright and the other level. startLo
// decides and startHi is replaced: with an upright startLo it becomes an upright line at 0.3,
// otherwise a level one at 0.66. Templates without both lines, or with matching ones, pass through
// unchanged.
WallTemplate TemplateEditorModel::repairedStart(WallTemplate tpl) {
  if (!tpl.startLo || !tpl.startHi || tpl.startLo->vertical == tpl.startHi->vertical) return tpl;
  tpl.startHi = tpl.startLo->vertical ? ZoneLine{0.3, 0.3, true, true} : flatLine(0.66);
  return tpl;
}

// Opens the editor at the first thing still lacking, in the order name, photo, holds; a template
// with both name and photo starts at the holds.
TemplateStep TemplateEditorModel::firstStep(const WallTemplate& tpl) {
  if (tpl.name.isEmpty()) return TemplateStep::info;
  if (!tpl.hasPhoto()) return TemplateStep::photo;
  return TemplateStep::holds;
}

// Keeps an untouched new template out of storage. A name made only of spaces does not count, but a
// photo is enough without a name.
bool TemplateEditorModel::worthSaving(const WallTemplate& tpl) {
  return tpl.hasPhoto() || !tpl.name.trimmed().isEmpty();
}

// Only the first call takes effect; a later one would overwrite edits already made. A null stored
// template means the record does not exist yet, so the first save is told it is new.
void TemplateEditorModel::load(const std::optional<WallTemplate>& stored, const TemplateAuthor& author) {
  if (current_) return;
  isNew_ = !stored.has_value();
  WallTemplate tpl = stored ? *stored : startingTemplate(templateId_, wallId_, author);
  current_ = std::make_shared<const WallTemplate>(repairedStart(std::move(tpl)));
  step_ = firstStep(*current_);
  emit updated();
}

// True when the wall has a map and the template lacks either coordinate on it. A missing service,
// no map or an empty address means no position is asked for, so the name alone completes the info
// step.
bool TemplateEditorModel::needsMap() const {
  if (!current_ || !services_.wallMapUrl) return false;
  const std::optional<QString> map = services_.wallMapUrl();
  return map && !map->isEmpty() && (!current_->mapX || !current_->mapY);
}

// Sections and reach begin with usable defaults, so they count as done as soon as there is a
// photo. The three hold steps share one test, the number of holds, and do not look at grips.
bool TemplateEditorModel::stepDone(TemplateStep step) const {
  if (!current_) return false;
  const WallTemplate& t = *current_;
  switch (step) {
    case TemplateStep::info:
      return !t.name.isEmpty() && !needsMap();
    case TemplateStep::photo:
    case TemplateStep::sections:
    case TemplateStep::reach:
      return t.hasPhoto();
    case TemplateStep::zones:
      return t.missing().isEmpty();
    case TemplateStep::holds:
    case TemplateStep::easyHolds:
    case TemplateStep::hardHolds:
      return t.holds.size() >= kReadyHolds;
  }
  return false;
}

// Checks run in the order name, map, photo, and the first one that fails is returned, so the
// screen can name one thing to fix. Going back to info is allowed in any state. A return of none
// also covers a model that is not loaded and a step already shown.
StepRefusal TemplateEditorModel::goStep(TemplateStep step) {
  if (!current_) return StepRefusal::none;
  if (step != TemplateStep::info) {
    if (current_->name.isEmpty()) return StepRefusal::name;
    if (needsMap()) return StepRefusal::map;
  }
  // Compares enum values, so info and photo must stay ahead of sections in TemplateStep; otherwise
  // the photo step could not be reached without a photo.
  if (int(step) >= int(TemplateStep::sections) && !current_->hasPhoto()) return StepRefusal::photo;
  if (step_ != step) {
    step_ = step;
    emit updated();
  }
  return StepRefusal::none;
}

bool TemplateEditorModel::infoReady() const { return current_ && !current_->name.isEmpty() && !needsMap(); }

bool TemplateEditorModel::canGenerate() const { return current_ && current_->isReady() && !needsMap(); }

// Swaps in a new immutable snapshot instead of changing the old one. saveNow() keeps the snapshot
// it is writing and compares pointers afterwards to see whether an edit came in between, so the
// template must never be altered in place. It neither announces nor saves; callers do that.
void TemplateEditorModel::setCurrent(WallTemplate tpl) {
  current_ = std::make_shared<const WallTemplate>(std::move(tpl));
}

void TemplateEditorModel::setSaveState(TemplateSaveState state) {
  if (saveState_ == state) return;
  saveState_ = state;
  emit updated();
}

// The common end of an edit: swap, announce, schedule the save. The old template may be freed by
// the swap, so a reference into *current_ must not be used after this call.
void TemplateEditorModel::changed(WallTemplate tpl) {
  if (closed_) return;
  setCurrent(std::move(tpl));
  emit updated();
  scheduleSave();
}

// Restarts the delay on each call, so a quick run of edits, such as a handle being dragged, ends
// in one save kSaveDelay after the last of them.
void TemplateEditorModel::scheduleSave() {
  if (closed_) return;
  if (saveTimer_ != platform::async::kNoTimer) scheduler().cancel(saveTimer_);
  saveTimer_ = platform::async::kNoTimer;
  setSaveState(TemplateSaveState::pending);
  const platform::async::AliveToken alive = lifetime_.token();
  saveTimer_ = scheduler().after(kSaveDelay, [this, alive] {
    if (!alive) return;
    // Cleared before saving, so that the timer that has just fired is no longer taken for a
    // waiting one.
    saveTimer_ = platform::async::kNoTimer;
    platform::async::detach(saveNow());
  });
}

// A short code for a failed save. The database and storage errors give their own codes and are
// caught ahead of std::exception, which would take them first if they derive from it. Other
// exceptions give their bare type name, found through typeid from the object actually thrown.
QString TemplateEditorModel::errorCode(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& e) {
    return e.codeName();
  } catch (const platform::storage::StorageException& e) {
    return e.code();
  } catch (const std::exception& e) {
    return demangled(typeid(e).name());
  } catch (...) {
    return QStringLiteral("unknown");
  }
}

void TemplateEditorModel::logLine(const QString& line) const {
  if (services_.log)
    services_.log(line);
  else
    qDebug().noquote() << line;
}

// Writes the current template at once and replaces a save that was waiting. The snapshot in taken
// stays alive across the wait even if an edit swaps current_ meanwhile. Failures do not leave this
// coroutine: they end up in saveState_ and saveError_, which is where callers such as finish()
// have to look.
Task<void> TemplateEditorModel::saveNow() {
  if (saveTimer_ != platform::async::kNoTimer) scheduler().cancel(saveTimer_);
  saveTimer_ = platform::async::kNoTimer;
  // A reader never writes, whatever the screen asks.
  if (!current_ || !editable_ || closed_ || !worthSaving(*current_) || !services_.save) co_return;
  const std::shared_ptr<const WallTemplate> taken = current_;
  setSaveState(TemplateSaveState::saving);
  const platform::async::AliveToken alive = lifetime_.token();
  std::exception_ptr failure;
  try {
    Task<void> saving = services_.save(*taken, isNew_);
    co_await saving;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive || closed_) co_return;
  if (failure) {
    logLine(QStringLiteral("Template not saved: ") + whatOf(failure));
    // Set before the state, because setSaveState() announces the change and listeners may read the
    // code right then.
    saveError_ = errorCode(failure);
    setSaveState(TemplateSaveState::error);
    co_return;
  }
  // Only a successful write clears this; after a failure the next try is again told that the
  // template is new.
  isNew_ = false;
  // Same pointer: nothing was edited during the write. Otherwise the state follows the newer edit,
  // and goes back to pending if its own save is still waiting.
  if (current_ == taken)
    setSaveState(TemplateSaveState::saved);
  else
    setSaveState(savePending() ? TemplateSaveState::pending : TemplateSaveState::saved);
}

// Returns true when the save has failed again, not when it worked; a model closed or destroyed
// meanwhile gives false. The token is tested first, so saveState_ is not read after destruction.
Task<bool> TemplateEditorModel::retrySave() {
  const platform::async::AliveToken alive = lifetime_.token();
  Task<void> saving = saveNow();
  co_await saving;
  co_return alive && !closed_ && saveState_ == TemplateSaveState::error;
}

// Stores the holds as they are now, so it has to run before the edit is swapped in. Beyond
// kUndoDepth the oldest step is dropped. Only holds are kept: undo does not bring back sections,
// zones or a photo.
void TemplateEditorModel::pushUndo() {
  if (!current_) return;
  undo_.append(QList<TemplateHold>(current_->holds));
  while (undo_.size() > kUndoDepth) undo_.removeFirst();
  emit updated();
}

void TemplateEditorModel::undoHolds() {
  if (undo_.isEmpty() || !current_) return;
  QList<TemplateHold> holds = undo_.takeLast();
  changed(current_->copyWith({.holds = std::move(holds)}));
}

void TemplateEditorModel::addSection() {
  if (!current_ || !editable_ || closed_) return;
  const WallTemplate& t = *current_;
  if (t.sections.size() >= kMaxSections || t.bounds.size() != t.sections.size() + 1 || t.sections.isEmpty()) return;
  qsizetype tallest = 0;
  for (qsizetype i = 1; i < t.sections.size(); ++i)
    if (t.bounds[i] - t.bounds[i + 1] > t.bounds[tallest] - t.bounds[tallest + 1]) tallest = i;
  QList<double> bounds = t.bounds;
  bounds.insert(tallest + 1, (t.bounds[tallest] + t.bounds[tallest + 1]) / 2);
  QList<WallSection> sections = t.sections;
  const WallSection half{t.sections[tallest].length / 2, t.sections[tallest].angleDeg};
  sections[tallest] = half;
  sections.insert(tallest + 1, half);
  changed(t.copyWith({.bounds = std::move(bounds), .sections = std::move(sections)}));
}

// An absent length or angle leaves that value alone, and the bounds on the photo do not move.
void TemplateEditorModel::setSection(int index, std::optional<double> length, std::optional<double> angle) {
  if (!current_ || !editable_ || closed_ || index < 0 || index >= current_->sections.size()) return;
  QList<WallSection> sections = current_->sections;
  WallSection& s = sections[index];
  if (length) s.length = std::clamp(*length, kMinSectionM, kMaxSectionM);
  if (angle) s.angleDeg = std::clamp(*angle, kMinAngle, kMaxAngle);
  changed(current_->copyWith({.sections = std::move(sections)}));
}

// Merges the section into a neighbour, which keeps its own angle and gains the length. The
// neighbour is the next section up, or the one below when the topmost goes. Removing section 0 of
// 1.5 m and 3.0 m leaves one of 4.5 m, and bounds 0.93, 0.62, 0.07 become 0.93, 0.07. The last
// remaining section cannot be removed.
void TemplateEditorModel::removeSection(int index) {
  if (!current_ || !editable_ || closed_) return;
  const WallTemplate& t = *current_;
  if (t.sections.size() < 2 || index < 0 || index >= t.sections.size() || t.bounds.size() != t.sections.size() + 1)
    return;
  const bool above = index + 1 < t.sections.size();
  const int neighbour = above ? index + 1 : index - 1;
  QList<WallSection> sections = t.sections;
  sections[neighbour].length = t.sections[neighbour].length + t.sections[index].length;
  QList<double> bounds = t.bounds;
  // Drops the bound the two sections share: index + 1 towards the section above, index towards the
  // one below.
  bounds.removeAt(above ? index + 1 : index);
  sections.removeAt(index);
  changed(t.copyWith({.bounds = std::move(bounds), .sections = std::move(sections)}));
}

// Scales the sections in proportion: with 1.5 m and 3.0 m, a target of 6 m multiplies both by 6 /
// 4.5, giving 2.0 m and 4.0 m before each is held to the section limits.
void TemplateEditorModel::setTotal(double metres) {
  if (!current_ || !editable_ || closed_) return;
  double total = 0;
  for (const WallSection& s : current_->sections) total += s.length;
  // Written this way round so that a NaN total is refused along with zero, which would divide by
  // zero below.
  if (!(total > 0)) return;
  const double target = std::clamp(metres, kMinTotalM, kMaxTotalM);
  QList<WallSection> sections = current_->sections;
  for (WallSection& s : sections) s.length = std::clamp(s.length * target / total, kMinSectionM, kMaxSectionM);
  changed(current_->copyWith({.sections = std::move(sections)}));
}

void TemplateEditorModel::setReach(double r) {
  if (!current_ || !editable_ || closed_) return;
  changed(current_->copyWith({.reach = current_->reach.copyWith({.r = std::clamp(r, kMinReach, kMaxReach)})}));
}

// Reads a decimal comma as a point, so "3,5" gives 3.5. Text with both, such as "1,234.5", becomes
// "1.234.5" and is refused, as is empty text.
std::optional<double> TemplateEditorModel::parseMetres(const QString& typed) {
  QString text = typed.trimmed();
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Finds the hold under p in two passes. A hold whose outline contains the point wins over any
// centre nearby; where outlines overlap, the one with the smallest radius wins, so a small hold
// inside a large one can still be hit. Otherwise the nearest centre within reach is taken. The
// result is an index into holds and goes stale as soon as the list changes.
std::optional<int> TemplateEditorModel::holdAt(const QList<TemplateHold>& holds, QPointF p, QSizeF size, double zoom) {
  if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
  const double ux = p.x() / size.width(), uy = p.y() / size.height();
  std::optional<int> inside;
  double insideRadius = 0;
  for (qsizetype i = 0; i < holds.size(); ++i) {
    const TemplateHold& h = holds[i];
    if (!h.outline || !holddetect::polygonContains(*h.outline, ux, uy)) continue;
    const double r = h.photoRadius();
    if (!inside || r < insideRadius) {
      inside = int(i);
      insideRadius = r;
    }
  }
  if (inside) return inside;
  // The reach shrinks as the photo is enlarged: at zoom 2 it is half of kHitPixels in the photo's
  // own pixels. A zoom of zero or less counts as 1.
  const double reach = kHitPixels / (zoom > 0 ? zoom : 1);
  const double reachSquared = reach * reach;
  std::optional<int> nearest;
  double best = 0;
  for (qsizetype i = 0; i < holds.size(); ++i) {
    const double dx = holds[i].x * size.width() - p.x(), dy = holds[i].y * size.height() - p.y();
    const double d = dx * dx + dy * dy;
    if (d > reachSquared) continue;
    // With equal distances the later hold wins, the one added last.
    if (!nearest || d <= best) {
      nearest = int(i);
      best = d;
    }
  }
  return nearest;
}

std::optional<int> TemplateEditorModel::holdAt(QPointF p, QSizeF size, double zoom) const {
  if (!current_) return std::nullopt;
  return holdAt(current_->holds, p, size, zoom);
}

namespace {
// Pixels to shares of the photo, kept inside it: x = 200 on a width of 400 gives 0.5, and x = -10
// gives 0. An empty side gives 0 instead of a division by zero.
QPointF clampedNormal(QPointF p, QSizeF size) {
  const double w = size.width(), h = size.height();
  return {std::clamp(w > 0 ? p.x() / w : 0.0, 0.0, 1.0), std::clamp(h > 0 ? p.y() / h : 0.0, 0.0, 1.0)};
}
}  // namespace

// Toggles: a tap on a hold removes it, a tap elsewhere adds a medium one there. The limit is
// checked before pushUndo(), so a refused tap leaves no empty undo step.
TemplateEditorModel::HoldEdit TemplateEditorModel::tapHold(QPointF p, QSizeF size, double zoom, int dotSize) {
  if (!current_ || !editable_ || closed_) return HoldEdit::none;
  QList<TemplateHold> holds = current_->holds;
  if (const std::optional<int> hit = holdAt(holds, p, size, zoom)) {
    pushUndo();
    holds.removeAt(*hit);
  } else {
    if (holds.size() >= kMaxHolds) return HoldEdit::limit;
    const QPointF at = clampedNormal(p, size);
    pushUndo();
    holds.append(TemplateHold{.x = at.x(), .y = at.y(), .grip = HoldGrip::medium, .size = std::clamp(dotSize, 0, 2)});
  }
  changed(current_->copyWith({.holds = std::move(holds)}));
  return HoldEdit::changed;
}

TemplateEditorModel::HoldEdit TemplateEditorModel::tapErase(QPointF p, QSizeF size, double zoom) {
  if (!current_ || !editable_ || closed_) return HoldEdit::none;
  const std::optional<int> hit = holdAt(p, size, zoom);
  if (!hit) return HoldEdit::none;
  pushUndo();
  QList<TemplateHold> holds = current_->holds;
  holds.removeAt(*hit);
  changed(current_->copyWith({.holds = std::move(holds)}));
  return HoldEdit::changed;
}

// Tapping a hold with the grip it already has sets it back to medium, so the same tap marks and
// unmarks.
TemplateEditorModel::HoldEdit TemplateEditorModel::tapGrip(QPointF p, QSizeF size, double zoom, HoldGrip grip) {
  if (!current_ || !editable_ || closed_) return HoldEdit::none;
  const std::optional<int> hit = holdAt(p, size, zoom);
  if (!hit) return HoldEdit::none;
  pushUndo();
  QList<TemplateHold> holds = current_->holds;
  TemplateHold& h = holds[*hit];
  h = h.copyWith({.grip = h.grip == grip ? HoldGrip::medium : grip});
  changed(current_->copyWith({.holds = std::move(holds)}));
  return HoldEdit::changed;
}

bool TemplateEditorModel::grabHold(QPointF p, QSizeF size, double zoom) {
  if (!current_ || !editable_ || closed_) return false;
  const std::optional<int> hit = holdAt(p, size, zoom);
  if (!hit) return false;
  // The undo step is taken here, once, so a whole drag is undone in one go however many moves it
  // has.
  pushUndo();
  grabbed_ = hit;
  emit updated();
  return true;
}

void TemplateEditorModel::moveHold(QPointF p, QSizeF size) {
  // The index was taken at the grab; the list may have become shorter since then, for instance
  // through an undo.
  if (!current_ || !grabbed_ || closed_ || *grabbed_ >= current_->holds.size()) return;
  const QPointF at = clampedNormal(p, size);
  QList<TemplateHold> holds = current_->holds;
  holds[*grabbed_] = holds[*grabbed_].copyWith({.x = at.x(), .y = at.y()});
  // Saved once, when the hold is put down.
  setCurrent(current_->copyWith({.holds = std::move(holds)}));
  emit updated();
}

void TemplateEditorModel::dropHold() {
  if (!grabbed_) return;
  grabbed_.reset();
  emit updated();
  scheduleSave();
}

// Adds a hold with its own outline, a flat list x0, y0, x1, y1 and so on, hence the minimum of 6
// numbers for three points. Its centre is the mean of the points: (0.1, 0.1), (0.3, 0.1), (0.2,
// 0.4) give (0.2, 0.2). Holds whose centres lie inside are replaced, and the new one inherits the
// grip of the last of them.
TemplateEditorModel::HoldEdit TemplateEditorModel::addOutlined(const Polygon& outline) {
  if (!current_ || !editable_ || closed_ || outline.size() < 6) return HoldEdit::none;
  double sx = 0, sy = 0;
  int n = 0;
  for (qsizetype i = 0; i + 1 < outline.size(); i += 2, ++n) {
    sx += outline[i];
    sy += outline[i + 1];
  }
  QList<TemplateHold> holds = current_->holds;
  std::optional<HoldGrip> grip;
  // Backwards, so that removing a hold does not shift those still to be visited.
  for (qsizetype i = holds.size() - 1; i >= 0; --i) {
    if (!holddetect::polygonContains(outline, holds[i].x, holds[i].y)) continue;
    if (!grip) grip = holds[i].grip;
    holds.removeAt(i);
  }
  // Tested after the replaced holds are out, so a full template can still swap a dot for an
  // outline. Only the local copy has changed so far, and returning leaves the template as it was.
  if (holds.size() >= kMaxHolds) return HoldEdit::limit;
  pushUndo();
  holds.append(
      TemplateHold{.x = sx / n, .y = sy / n, .grip = grip.value_or(HoldGrip::medium), .size = 1, .outline = outline});
  changed(current_->copyWith({.holds = std::move(holds)}));
  return HoldEdit::changed;
}

TemplateEditorModel::HoldEdit TemplateEditorModel::strokeToHold(const Polygon& stroke) {
  const std::optional<Polygon> outline = holddetect::closeAndSmooth(stroke, kOutlinePoints);
  if (!outline) return HoldEdit::none;
  return addOutlined(*outline);
}

// Merges a whole scan under a single undo step. As in addOutlined(), a found hold replaces those
// whose centres it covers and inherits a grip; that includes holds appended earlier in this same
// loop, so overlapping finds may collapse into one. Holds that no find covers stay.
void TemplateEditorModel::applyDetected(const QList<holddetect::ScannedHold>& found) {
  if (!current_ || !editable_ || closed_ || found.isEmpty()) return;
  pushUndo();
  QList<TemplateHold> holds = current_->holds;
  for (const holddetect::ScannedHold& d : found) {
    const Polygon compact = holddetect::compactOutline(d.points);
    if (compact.size() < 6) continue;
    std::optional<HoldGrip> grip;
    for (qsizetype i = holds.size() - 1; i >= 0; --i) {
      // Tests against the full outline, while the compact one is what gets stored.
      if (!holddetect::polygonContains(d.points, holds[i].x, holds[i].y)) continue;
      if (!grip) grip = holds[i].grip;
      holds.removeAt(i);
    }
    if (holds.size() >= kMaxHolds) break;
    holds.append(TemplateHold{.x = std::clamp(d.centerX, 0.0, 1.0),
                              .y = std::clamp(d.centerY, 0.0, 1.0),
                              .grip = grip.value_or(HoldGrip::medium),
                              .size = 1,
                              .outline = compact});
  }
  changed(current_->copyWith({.holds = std::move(holds)}));
}

// Whole seconds, rounded to the nearest: 1499 ms gives 1, 1500 ms gives 2. It is 0 when no scan is
// running.
qint64 TemplateEditorModel::detectSeconds() const {
  return detectWatch_ ? qint64(std::llround(double(detectWatch_->elapsed().count()) / 1000.0)) : 0;
}

// Scans the photo for holds and merges the result. For a photo already scanned, the holds as they
// stood right after that scan come back, and later edits remain reachable by undo. Without a model
// path or a detector, the hold module is opened instead and the template stays untouched.
Task<void> TemplateEditorModel::detectAll() {
  if (!current_ || !editable_ || closed_ || !current_->hasPhoto() || detecting_) co_return;
  const QString url = current_->photoUrl;
  if (detected_ && detectedUrl_ == url) {
    // The detector does not run twice on one photo: its result comes back as it was.
    pushUndo();
    detectNote_ = DetectNote::restored;
    changed(current_->copyWith({.holds = QList<TemplateHold>(*detected_)}));
    co_return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  std::optional<QString> modelPath;
  if (services_.detectModelPath) {
    Task<std::optional<QString>> asking = services_.detectModelPath();
    modelPath = co_await asking;
  }
  if (!alive || closed_) co_return;
  if (!modelPath || !services_.detectHolds) {
    if (services_.openHoldModule) services_.openHoldModule();
    co_return;
  }
  DetectImage image;
  // Prefers bytes kept from this session's upload or crop over fetching the photo again. The
  // lambda holds its own copy, so it does not depend on photoBytes_ staying unchanged.
  if (const auto held = photoBytes_.constFind(url); held != photoBytes_.constEnd()) {
    image = [bytes = *held] { return decodedPhoto(bytes); };
  } else if (services_.networkImage) {
    image = services_.networkImage(url);
  }
  detectWatch_.emplace(scheduler());
  // Announces at intervals so that the elapsed seconds can be redrawn while nothing else changes.
  detectTick_ = scheduler().every(kDetectTick, [this] {
    if (detecting_) emit updated();
  });
  detecting_ = true;
  detectNote_ = DetectNote::none;
  emit updated();
  std::optional<QList<holddetect::ScannedHold>> found;
  try {
    Task<QList<holddetect::ScannedHold>> running = services_.detectHolds(*modelPath, std::move(image));
    found = co_await running;
  } catch (...) {
    // The holds stay as they are; the note says the scan failed.
  }
  // Closed meanwhile: the result is dropped.
  if (!alive || closed_) co_return;
  detectWatch_.reset();
  scheduler().cancel(std::exchange(detectTick_, platform::async::kNoTimer));
  detecting_ = false;
  if (found) {
    applyDetected(*found);
    // Taken after merging, so a restore also brings back the holds that were there before the scan
    // and survived it.
    detected_ = current_->holds;
    detectedUrl_ = url;
    detectNote_ = DetectNote::done;
    detectedCount_ = int(found->size());
  } else {
    detectNote_ = DetectNote::failed;
  }
  // applyDetected() announced the holds before the note and count were set; this makes those
  // visible.
  emit updated();
}

// ---- Zones, areas and handles ----

void TemplateEditorModel::setZone(ZoneEdit zone) {
  // A request to redraw belongs to the zone it was made for and ends when another is chosen.
  zone_ = zone;
  redrawArea_ = false;
  emit updated();
}

// A mode picked in this session wins over the stored template. This lets a zone be in area mode
// before any outline has been drawn.
bool TemplateEditorModel::isArea(ZoneEdit zone) const {
  const auto chosen = areaMode_.constFind(int(zone));
  if (chosen != areaMode_.constEnd()) return *chosen;
  return current_ && TemplateZoneEdit::areaOf(*current_, zone).has_value();
}

bool TemplateEditorModel::areaDrawing() const {
  return current_ && isArea(zone_) && (redrawArea_ || !TemplateZoneEdit::areaOf(*current_, zone_));
}

// Saves nothing yet: the template changes only when areaStroke() gets a usable outline.
void TemplateEditorModel::chooseArea() {
  if (!current_ || !editable_ || closed_) return;
  areaMode_[int(zone_)] = true;
  redrawArea_ = !TemplateZoneEdit::areaOf(*current_, zone_);
  emit updated();
}

void TemplateEditorModel::chooseLine() {
  if (!current_ || !editable_ || closed_) return;
  areaMode_[int(zone_)] = false;
  redrawArea_ = false;
  // The zone's lines, kept all along, apply again.
  changed(TemplateZoneEdit::withArea(*current_, zone_, std::nullopt));
}

// The old area stays in the template until a new stroke replaces it.
void TemplateEditorModel::drawAgain() {
  if (!current_ || !editable_ || closed_) return;
  redrawArea_ = true;
  emit updated();
}

bool TemplateEditorModel::areaStroke(const Polygon& stroke) {
  if (!current_ || !editable_ || closed_ || !areaDrawing()) return false;
  const std::optional<Polygon> outline = holddetect::closeAndSmooth(stroke, TemplateZoneEdit::kAreaPoints);
  // redrawArea_ stays set, so after an unusable stroke the next one is taken as another try.
  if (!outline) return false;
  redrawArea_ = false;
  changed(TemplateZoneEdit::withArea(*current_, zone_, outline));
  return true;
}

void TemplateEditorModel::setVertical(bool vertical) {
  if (!current_ || !editable_ || closed_ || zone_ == ZoneEdit::feet) return;
  // Setting the direction it already has must not rebuild the line or start a save.
  if (TemplateZoneEdit::isVertical(*current_, zone_) == vertical) return;
  changed(TemplateZoneEdit::withVertical(*current_, zone_, vertical));
}

void TemplateEditorModel::setTopSide(bool toRight) {
  if (!current_ || !editable_ || closed_) return;
  changed(TemplateZoneEdit::withTopSide(*current_, toRight));
}

void TemplateEditorModel::dragStart(bool hi, int handle, double c) {
  if (!current_ || !editable_ || closed_) return;
  changed(TemplateZoneEdit::dragStart(*current_, hi, handle, c));
}

void TemplateEditorModel::dragZone(bool feet, int handle, double c) {
  if (!current_ || !editable_ || closed_) return;
  changed(TemplateZoneEdit::dragZone(*current_, feet, handle, c));
}

void TemplateEditorModel::dragBound(int index, double y) {
  if (!current_ || !editable_ || closed_) return;
  const std::optional<QList<double>> bounds = TemplateZoneEdit::dragBound(current_->bounds, index, y);
  if (!bounds) return;
  changed(current_->copyWith({.bounds = *bounds}));
}

void TemplateEditorModel::moveArea(QPointF point, QPointF centre) {
  if (!current_ || !editable_ || closed_) return;
  const std::optional<Polygon>& area = TemplateZoneEdit::areaOf(*current_, zone_);
  if (!area) return;
  changed(TemplateZoneEdit::withArea(*current_, zone_, TemplateZoneEdit::moveArea(*area, point, centre)));
}

void TemplateEditorModel::scaleArea(QPointF point, double hx) {
  if (!current_ || !editable_ || closed_) return;
  const std::optional<Polygon>& area = TemplateZoneEdit::areaOf(*current_, zone_);
  if (!area) return;
  changed(TemplateZoneEdit::withArea(*current_, zone_, TemplateZoneEdit::scaleArea(*area, point, hx)));
}

void TemplateEditorModel::moveReach(QPointF point) {
  if (!current_ || !editable_ || closed_) return;
  changed(current_->copyWith({.reach = current_->reach.copyWith(
                                  {.x = std::clamp(point.x(), 0.0, 1.0), .y = std::clamp(point.y(), 0.0, 1.0)})}));
}

// Goes through setReach(), which does the permission checks and keeps the radius within its
// limits. The aspect is passed along because x and y are shares of sides of different length.
void TemplateEditorModel::dragReachEdge(QPointF point) {
  if (!current_) return;
  setReach(TemplateZoneEdit::reachRadius(current_->reach, point, TemplateZoneEdit::aspectOf(*current_)));
}

// Saves first, then says how to leave: replace for a template opened as new, pop for one that
// already existed. openedAsNew_ decides, since the save just made has cleared isNew_. Stay means
// the editor must not be left by this call.
Task<FinishOutcome> TemplateEditorModel::finish() {
  const platform::async::AliveToken alive = lifetime_.token();
  // A reader's copy is never merged over the author's: finishing only leaves.
  if (editable_ && current_ && worthSaving(*current_)) {
    Task<void> saving = saveNow();
    co_await saving;
    if (!alive || closed_) co_return FinishOutcome::stay;
    // A failed save keeps the editor with its error and the copy; leaving would lose both (and a
    // new template would open as one that no longer exists).
    if (saveState_ == TemplateSaveState::error) co_return FinishOutcome::stay;
  }
  if (!alive || closed_) co_return FinishOutcome::stay;
  co_return openedAsNew_ ? FinishOutcome::replace : FinishOutcome::pop;
}

std::optional<QByteArray> TemplateEditorModel::photoBytes(const QString& url) const {
  const auto it = photoBytes_.constFind(url);
  if (it == photoBytes_.cend()) return std::nullopt;
  return *it;
}

void TemplateEditorModel::notifyNote(NoteKind kind) {
  if (note) note(kind);
}

// Picks, prepares and uploads a photo, then puts it into the template. busy_ is set only after a
// file was picked, so cancelling the picker leaves no trace. The template changes only once the
// upload has returned its address; a failure before that keeps the old photo.
Task<void> TemplateEditorModel::pickPhoto() {
  if (!current_ || !editable_ || busy_ || closed_ || !services_.pickPhoto) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  std::optional<QByteArray> file;
  try {
    Task<std::optional<QByteArray>> picking = services_.pickPhoto();
    file = co_await picking;
  } catch (...) {
    if (!alive || closed_) co_return;
    photoError_ = PhotoError::openFailed;
    photoErrorReason_ =
        services_.errorText ? services_.errorText(std::current_exception()) : whatOf(std::current_exception());
    emit updated();
    co_return;
  }
  if (!file || !alive || closed_) co_return;
  busy_ = true;
  photoError_ = PhotoError::none;
  emit updated();
  try {
    Task<TemplatePhoto> preparing = services_.preparePhoto(*file);
    const TemplatePhoto prepared = co_await preparing;
    if (!alive || closed_) co_return;
    Task<QString> uploading = services_.uploadPhoto(wallId_, prepared.bytes);
    const QString url = co_await uploading;
    if (!alive || closed_) co_return;
    // Read after the waits, so edits made during the upload are kept.
    const WallTemplate before = *current_;
    const bool firstPhoto = !before.hasPhoto();
    WallTemplate::Changes c;
    c.photoUrl = url;
    c.photoW = prepared.width;
    c.photoH = prepared.height;
    // Without this, a photo that carries no camera data would keep the lens of the previous one.
    c.clearCamera = true;
    if (prepared.exif) {
      c.camMake = prepared.exif->make;
      c.camModel = prepared.exif->model;
      c.focalMm = prepared.exif->focalMm;
      c.focal35 = prepared.exif->focal35;
    }
    WallTemplate next = before.copyWith(c);
    // For the first photo the reach circle is sized from the photo's geometry in place of the
    // default 0.3. A later photo keeps the radius already set.
    if (firstPhoto) {
      const WallGeometry geometry(next);
      next = next.copyWith({.reach = next.reach.copyWith({.r = geometry.radiusForMeters(next.reach.x, next.reach.y)})});
    }
    // Stored before the template is swapped in, so that whoever reacts to updated() already finds
    // the bytes under the new address.
    photoBytes_.insert(url, prepared.bytes);
    if (resetZoom) resetZoom();
    setCurrent(std::move(next));
    busy_ = false;
    emit updated();
  } catch (...) {
    logLine(QStringLiteral("Template photo failed: ") + whatOf(std::current_exception()));
    if (!alive || closed_) co_return;
    busy_ = false;
    photoError_ = PhotoError::uploadFailed;
    emit updated();
    co_return;
  }
  Task<void> saving = saveNow();
  co_await saving;
}

// Cuts the photo and uploads the result under a new address. Holds block this, because their
// positions are shares of the whole photo and would land elsewhere on the cut one. Cancelling, or
// choosing practically the whole photo, ends without a change or an upload.
Task<void> TemplateEditorModel::cropPhoto() {
  if (!current_ || !editable_ || busy_ || closed_ || !current_->hasPhoto()) co_return;
  if (!current_->holds.isEmpty()) {
    notifyNote(NoteKind::holdsBlockCrop);
    co_return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  const QString url = current_->photoUrl;
  try {
    QByteArray bytes;
    if (const std::optional<QByteArray> held = photoBytes(url)) {
      bytes = *held;
    } else {
      Task<QByteArray> downloading = services_.downloadPhoto(url);
      bytes = co_await downloading;
      if (!alive || closed_) co_return;
    }
    Task<std::optional<routes::CropRect>> choosing = services_.chooseCrop(bytes);
    const std::optional<routes::CropRect> rect = co_await choosing;
    if (!rect || !alive || closed_) co_return;
    if (rect->l <= kWholePhotoSlack && rect->t <= kWholePhotoSlack && rect->r >= 1 - kWholePhotoSlack &&
        rect->b >= 1 - kWholePhotoSlack)
      co_return;
    busy_ = true;
    photoError_ = PhotoError::none;
    emit updated();
    Task<QByteArray> cutting = services_.cropJpeg(bytes, *rect);
    const QByteArray cut = co_await cutting;
    if (!alive || closed_) co_return;
    Task<QSizeF> measuring = services_.measure(cut);
    const QSizeF size = co_await measuring;
    if (!alive || closed_) co_return;
    Task<QString> uploading = services_.uploadPhoto(wallId_, cut);
    const QString newUrl = co_await uploading;
    if (!alive || closed_) co_return;
    const WallTemplate before = *current_;
    // A crop narrows the view as a longer lens would, so the focal length is divided by the larger
    // share kept. Keeping 0.5 of the width and 0.8 of the height gives s = 0.8, and a lens of 28
    // becomes 35. The result is held between 10 and 120.
    const double s = std::max(rect->r - rect->l, rect->b - rect->t);
    const double lens = WallGeometry(before).focal35();
    WallTemplate next = before.copyWith({.photoUrl = newUrl,
                                         .photoW = int(std::lround(size.width())),
                                         .photoH = int(std::lround(size.height())),
                                         .focal35 = std::clamp(lens / s, 10.0, 120.0)});
    const WallGeometry geometry(next);
    // Recomputed with the new lens and size, since the same radius would now span a different
    // length on the wall.
    next = next.copyWith({.reach = next.reach.copyWith({.r = geometry.radiusForMeters(next.reach.x, next.reach.y)})});
    photoBytes_.insert(newUrl, cut);
    if (resetZoom) resetZoom();
    setCurrent(std::move(next));
    busy_ = false;
    emit updated();
  } catch (...) {
    logLine(QStringLiteral("Template crop failed: ") + whatOf(std::current_exception()));
    if (!alive || closed_) co_return;
    busy_ = false;
    emit updated();
    notifyNote(NoteKind::cropFailed);
    co_return;
  }
  Task<void> saving = saveNow();
  co_await saving;
}

// Ends editing for good; a second call does nothing. A save still waiting on its timer is sent off
// now instead of being lost. It calls the service directly because saveNow() refuses once closed_
// is set.
void TemplateEditorModel::close() {
  if (closed_) return;
  const bool pending = saveTimer_ != platform::async::kNoTimer;
  if (pending) scheduler().cancel(saveTimer_);
  saveTimer_ = platform::async::kNoTimer;
  if (detectTick_ != platform::async::kNoTimer)
    scheduler().cancel(std::exchange(detectTick_, platform::async::kNoTimer));
  closed_ = true;
  if (pending && editable_ && current_ && worthSaving(*current_) && services_.save) {
    // Not watched: the screen is gone.
    auto quietly = [](Task<void> saving) -> Task<void> {
      try {
        co_await saving;
      } catch (...) {
      }
    };
    platform::async::detach(quietly(services_.save(*current_, isNew_)));
  }
  lifetime_.end();
}

}  // namespace dorv::generator

/*
 * Keeps the hold scans per photo, the state the attached editor reports and the progress of a
 * detection run, and emits changed when these move. Controls reach the editor through the
 * callbacks it hands to attach. detectHolds works through the sources without a scan, so setPhotos
 * and bind have to come first; it stores each result under the photo's key and reports through
 * stage. Code resumed after an await, and callbacks that run later, check a token of lifetime_
 * before touching members; the ticker is cancelled in the destructor instead.
 */
#include "features/routes/presentation/editor/photo_route_editor_controller.h"

#include "core/io/image_io.h"
#include "core/widgets/network_images.h"
#include "l10n/app_localizations.h"
#include "platform/async/frame_hooks.h"

namespace dorv::routes::editor {

namespace {

// A depth instead of a flag, shared by all controllers: with two nested scopes, closing the inner
// one leaves 1 and building() stays true.
int gBuildDepth = 0;

DetectImageSource imageOfFile(const QString& path) {
  return [path] { return core::fileImage(path); };
}

}  // namespace

PhotoRouteEditorController::BuildScope::BuildScope() { ++gBuildDepth; }
PhotoRouteEditorController::BuildScope::~BuildScope() { --gBuildDepth; }
bool PhotoRouteEditorController::building() { return gBuildDepth > 0; }

PhotoRouteEditorController::PhotoRouteEditorController(QObject* parent) : QObject(parent) {}

PhotoRouteEditorController::PhotoRouteEditorController(HoldDetection detection, QObject* parent)
    : QObject(parent), detection_(std::move(detection)), ownDetection_(true) {}

PhotoRouteEditorController::~PhotoRouteEditorController() {
  // Ended before the timers are cancelled, so that a callback or coroutine still waiting finds its
  // token dead.
  lifetime_.end();
  stopTicker();
  platform::async::defaultScheduler().cancel(doneTimer_);
}

void PhotoRouteEditorController::setPhotos(const QStringList& files, const QStringList& urls) {
  QList<DetectSource> next;
  // Through the loader of the session the controller is bound to at the time of the scan.
  for (const QString& url : urls)
    next.append({url, [this, alive = lifetime_.token(), url] {
                   // The token is tested before container_ is read, because the loader may run
                   // after the controller is gone.
                   return core::cachedImageProvider(url).load(*core::imageLoaderIn(alive ? container_ : nullptr));
                 }});
  for (const QString& file : files) next.append({file, imageOfFile(file)});
  sources_ = std::move(next);
}

// Null means not scanned; an empty list means scanned with nothing found. The pointer leads into
// scans_, so don't keep it across a change of that hash.
const QList<holddetect::ScannedHold>* PhotoRouteEditorController::scanFor(const QString& key) const {
  const auto it = scans_.constFind(key);
  return it == scans_.constEnd() ? nullptr : &it.value();
}

void PhotoRouteEditorController::renameScan(const QString& oldKey, const QString& newKey) {
  const auto it = scans_.constFind(oldKey);
  if (it == scans_.constEnd()) return;
  // The old key keeps its entry, and a scan already stored under the new key is replaced.
  scans_.insert(newKey, it.value());
  notifyNow();
}

bool PhotoRouteEditorController::allRecognised() const {
  // Without this the loop would pass on an empty list and no photos would count as recognised.
  if (sources_.isEmpty()) return false;
  for (const DetectSource& s : sources_)
    if (!scans_.contains(s.key)) return false;
  return true;
}

void PhotoRouteEditorController::toggleOverlaps() {
  if (editor_ && overlapToggle_) overlapToggle_();
}

void PhotoRouteEditorController::stepZoom() {
  if (zoomStep_) zoomStep_();
}

void PhotoRouteEditorController::toggleOverlay() {
  if (overlayToggle_) overlayToggle_();
}

void PhotoRouteEditorController::attach(std::function<void()> overlapToggle, std::function<void()> overlayToggle,
                                        std::function<void()> zoomStep, bool overlayVisible, QObject* editor) {
  const bool wasAttached = attached_;
  const bool visibilityChanged = overlayVisible_ != overlayVisible;
  overlapToggle_ = std::move(overlapToggle);
  overlayToggle_ = std::move(overlayToggle);
  zoomStep_ = std::move(zoomStep);
  editor_ = editor;
  // The QPointer in editor_ clears itself when the editor is destroyed, so the plain address is
  // kept for detach to compare; it is not dereferenced.
  editorIdentity_ = editor;
  overlayVisible_ = overlayVisible;
  attached_ = true;
  // One editor replacing another with the same visibility changes nothing listeners show.
  if (!wasAttached || visibilityChanged) notifyNow();
}

void PhotoRouteEditorController::detach(QObject* editor) {
  // The previous photo's editor goes after the next one attached: its late detach is ignored.
  if (editor != editorIdentity_) return;
  const bool hadSomething = attached_ || zoomStep_ || overlayToggle_;
  editor_ = nullptr;
  editorIdentity_ = nullptr;
  overlapToggle_ = {};
  overlayToggle_ = {};
  zoomStep_ = {};
  attached_ = false;
  if (hadSomething) notifyNow();
}

void PhotoRouteEditorController::bind(platform::state::ProviderContainer* container,
                                      std::shared_ptr<const l10n::AppLocalizations> l10n) {
  container_ = container;
  l10n_ = std::move(l10n);
}

void PhotoRouteEditorController::updateStatus(int overlapCount, bool overlapsShown) {
  if (overlapCount == overlapCount_ && overlapsShown == overlapsShown_) return;
  overlapCount_ = overlapCount;
  overlapsShown_ = overlapsShown;
  notifySafely();
}

void PhotoRouteEditorController::updateCanUndo(bool canUndo) {
  if (canUndo == canUndo_) return;
  canUndo_ = canUndo;
  notifySafely();
}

void PhotoRouteEditorController::updateCanLandscape(bool canLandscape) {
  if (canLandscape == canLandscape_) return;
  canLandscape_ = canLandscape;
  notifySafely();
}

void PhotoRouteEditorController::updateOverlayVisible(bool visible) {
  if (visible == overlayVisible_) return;
  overlayVisible_ = visible;
  notifyNow();
}

void PhotoRouteEditorController::notifySafely() {
  if (!building()) return notifyNow();
  // One queued callback covers all changes of the frame, since listeners read the current values
  // when it fires.
  if (notifyQueued_) return;
  notifyQueued_ = true;
  const platform::async::AliveToken alive = lifetime_.token();
  platform::async::frameHooks().addPostFrameCallback([this, alive] {
    if (!alive) return;
    // Cleared before emitting, so that a change made by a listener can queue a callback again.
    notifyQueued_ = false;
    notifyNow();
  });
}

void PhotoRouteEditorController::stopTicker() {
  platform::async::defaultScheduler().cancel(ticker_);
  ticker_ = platform::async::kNoTimer;
}

void PhotoRouteEditorController::stage(int index, int count, const QString& text, double fraction) {
  QString shown = text;
  if (count > 1) shown = QStringLiteral("(%1/%2) ").arg(index + 1).arg(count) + text;
  stageText_ = shown;
  // Each photo gets an equal share of the bar: the second of two at fraction 0.5 gives (1 + 0.5) /
  // 2 = 0.75, with the text prefixed by (2/2).
  progress_ = (index + fraction) / double(std::max(1, count));
  notifySafely();
}

platform::async::Task<void> PhotoRouteEditorController::detectHolds() {
  if (busy_) co_return;
  // A copy, so setPhotos may replace sources_ while the run is suspended.
  QList<DetectSource> pending;
  for (const DetectSource& s : sources_)
    if (!scans_.contains(s.key)) pending.append(s);
  if (pending.isEmpty()) {
    // Everything is scanned: a further tap shows or hides the outlines without scanning again.
    if (!scans_.isEmpty()) {
      scansVisible_ = !scansVisible_;
      notifySafely();
    }
    co_return;
  }
  if (!container_ || !l10n_) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  const HoldDetection detection = ownDetection_ ? detection_ : container_->read(holdDetectionProvider);
  std::optional<QString> modelPath;
  if (detection.modelPath) modelPath = co_await detection.modelPath(*container_);
  if (!alive) co_return;
  if (!modelPath || !detection.run) {
    if (onOpenModuleInfo) onOpenModuleInfo();
    co_return;
  }
  // Held locally, so the texts outlive a bind that replaces l10n_ during the run.
  const std::shared_ptr<const l10n::AppLocalizations> l10n = l10n_;
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  busy_ = true;
  doneText_.reset();
  stopwatch_.emplace(scheduler);
  stopTicker();
  ticker_ = scheduler.every(kTick, [this] {
    if (!busy_ || !stopwatch_) return;
    elapsed_ = double(stopwatch_->elapsed().count()) / 1000.0;
    notifySafely();
  });
  const int n = int(pending.size());
  stage(0, n, l10n->holdScanStageLoad(), 0.08);
  bool failed = false;
  int found = 0;
  for (int i = 0; i < n; ++i) {
    stage(i, n, l10n->holdScanStageLoad(), 0.08);
    try {
      auto onStage = [this, alive, l10n, i, n](int s) {
        if (!alive) return;
        if (s == 1) stage(i, n, l10n->holdScanStageColors(), 0.25);
        if (s == 2) stage(i, n, l10n->holdScanStageSmooth(), 0.5);
        if (s == 3) stage(i, n, l10n->holdScanStageOutlines(), 0.9);
      };
      QList<holddetect::ScannedHold> holds = co_await detection.run(*modelPath, pending[i].image, onStage);
      if (!alive) co_return;
      // Counted before the list is moved into scans_.
      found += int(holds.size());
      scans_.insert(pending[i].key, std::move(holds));
      scansVisible_ = true;
      notifySafely();
    } catch (...) {
      // The holds already marked stay; the photos scanned so far keep their scans.
      failed = true;
    }
    // A failed scan also resumes here after a wait, past the check inside the try.
    if (!alive) co_return;
    // Photos left unscanned have no entry in scans_, so the next call takes them up again.
    if (failed) break;
  }
  // Read before the stopwatch is dropped; 12345 ms is shown as 12.3.
  const qint64 ms = stopwatch_ ? stopwatch_->elapsed().count() : 0;
  stopwatch_.reset();
  stopTicker();
  busy_ = false;
  stageText_.reset();
  const QString done =
      failed ? l10n->holdScanFailed() : l10n->holdScanDone(found, QString::number(double(ms) / 1000.0, 'f', 1));
  doneText_ = done;
  notifySafely();
  // A timer left from an earlier run could otherwise clear an identical text too soon.
  scheduler.cancel(doneTimer_);
  doneTimer_ = scheduler.after(kDoneTextLife, [this, alive, done] {
    if (!alive) return;
    doneTimer_ = platform::async::kNoTimer;
    // A new run resets or replaces the text, and then this timer must leave it alone.
    if (doneText_ != done) return;
    doneText_.reset();
    notifySafely();
  });
}

}  // namespace dorv::routes::editor

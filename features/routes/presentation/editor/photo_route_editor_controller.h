// The state one route's hold editor shares with the controls around it (tool bar, photo row,
// status line) and with the screen that owns the photos: the photos as detection sources, the
// holds detection found per photo, the detection run with its stage texts and progress, and what
// the attached editor reports (overlaps, undo). One controller per screen; at most one editor is
// attached at a time. Listeners hear `changed`; a change reported while an editor is building is
// handed on after the frame (see BuildScope), so that other controls are not rebuilt mid-frame.
#pragma once

#include "features/holddetect/domain/hold_outline.h"
#include "features/routes/presentation/editor/hold_detection.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::routes::editor {

// One photo to scan: its key (the stored photo's address, or a new photo's file path) and where
// its pixels come from.
struct DetectSource {
  QString key;
  DetectImageSource image;
};

class PhotoRouteEditorController final : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kTick{200};
  static constexpr std::chrono::milliseconds kDoneTextLife{5000};

  // `detection` defaults to the one the hold-detection feature registered.
  explicit PhotoRouteEditorController(QObject* parent = nullptr);
  PhotoRouteEditorController(HoldDetection detection, QObject* parent = nullptr);
  ~PhotoRouteEditorController() override;

  // The route's photos in the owner's order: the stored addresses, then the new files. Called on
  // every build of the owner; neither notifies nor touches the scans.
  void setPhotos(const QStringList& files, const QStringList& urls = {});
  const QList<DetectSource>& sources() const { return sources_; }

  const QList<holddetect::ScannedHold>* scanFor(const QString& key) const;
  // Copies the scans of a photo that got a new key (a local photo that was uploaded).
  void renameScan(const QString& oldKey, const QString& newKey);

  // Scans the photos not scanned yet, or shows and hides the outlines once all are scanned. In
  // this build no model is installed, so it opens the hold module page instead.
  platform::async::Task<void> detectHolds();
  bool allRecognised() const;
  bool detectShown() const { return scansVisible_ && allRecognised(); }
  void toggleOverlaps();

  // The run and what the editor reported.
  bool busy() const { return busy_; }
  const std::optional<QString>& stageText() const { return stageText_; }
  const std::optional<QString>& doneText() const { return doneText_; }
  double progress() const { return progress_; }
  double elapsed() const { return elapsed_; }
  int overlapCount() const { return overlapCount_; }
  bool overlapsShown() const { return overlapsShown_; }
  bool overlayVisible() const { return overlayVisible_; }
  bool attached() const { return attached_; }
  bool canUndo() const { return canUndo_; }
  bool canLandscape() const { return canLandscape_; }
  bool scansVisible() const { return scansVisible_; }
  const QObject* attachedEditor() const { return editor_; }

  std::function<void()> onOpenLandscape;
  // Set by the editor when it attaches: opens the hold module page.
  std::function<void()> onOpenModuleInfo;

  // What the editor calls.
  void attach(std::function<void()> overlapToggle, std::function<void()> overlayToggle, std::function<void()> zoomStep,
              bool overlayVisible, QObject* editor);
  void detach(QObject* editor);
  void bind(platform::state::ProviderContainer* container, std::shared_ptr<const l10n::AppLocalizations> l10n);
  void updateStatus(int overlapCount, bool overlapsShown);
  void updateCanUndo(bool canUndo);
  void updateCanLandscape(bool canLandscape);
  void updateOverlayVisible(bool visible);
  void stepZoom();
  void toggleOverlay();

  // While one lives, notifications wait for the end of the frame: the editor opens one around its
  // own refresh, which reports its status here.
  class BuildScope {
   public:
    BuildScope();
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
  };
  static bool building();

 signals:
  void changed();

 private:
  void notifySafely();
  void notifyNow() { emit changed(); }
  void stage(int index, int count, const QString& text, double fraction);
  void stopTicker();

  HoldDetection detection_;
  bool ownDetection_ = false;
  std::function<void()> zoomStep_;
  std::function<void()> overlayToggle_;
  std::function<void()> overlapToggle_;
  QPointer<QObject> editor_;
  const QObject* editorIdentity_ = nullptr;
  bool overlayVisible_ = true;
  bool attached_ = false;
  bool canUndo_ = false;
  std::optional<QString> stageText_;
  std::optional<QString> doneText_;
  double progress_ = 0;
  double elapsed_ = 0;
  int overlapCount_ = 0;
  bool overlapsShown_ = false;
  bool canLandscape_ = false;
  QList<DetectSource> sources_;
  QHash<QString, QList<holddetect::ScannedHold>> scans_;
  bool scansVisible_ = false;
  bool busy_ = false;
  std::optional<platform::async::Stopwatch> stopwatch_;
  platform::async::TimerId ticker_ = platform::async::kNoTimer;
  platform::async::TimerId doneTimer_ = platform::async::kNoTimer;
  platform::state::ProviderContainer* container_ = nullptr;
  std::shared_ptr<const l10n::AppLocalizations> l10n_;
  platform::async::LifetimeGuard lifetime_;
  bool notifyQueued_ = false;
};

}  // namespace dorv::routes::editor

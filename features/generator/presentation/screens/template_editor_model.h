// The template editor's working state without its widgets: the working copy of one wall template,
// the eight steps and the rules for entering them, the one change path with its autosave 1200 ms
// after the last edit and the save indicator's state, the undo stack of the holds, picking, cropping
// and uploading the template photo, finishing and closing.
//
//   TemplateEditorModel model(wallId, std::nullopt, services);
//   model.load(std::nullopt, {uid, name});            // no document: a new template
//   model.changed(model.current().copyWith({.name = QStringLiteral("North")}));
//   ...1200 ms later the template is saved
//
// Everything runs on the UI thread. The working copy is read once and from then on changed only
// here; each change makes a new value, and a finished save tells by identity whether the copy it
// wrote is still the current one. Work that waits (a save, an upload) checks afterwards that the
// model is still open; close() ends that and saves a pending change.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/generator/data/template_photo.h"
#include "features/generator/domain/wall_template.h"
#include "features/holddetect/domain/hold_outline.h"
#include "features/routes/domain/climbing_route.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"

namespace dorv::generator {

enum class TemplateStep { info = 0, photo, sections, reach, holds, zones, easyHolds, hardHolds };
inline constexpr int kTemplateStepCount = 8;

enum class ZoneEdit { start = 0, feet, top };

enum class TemplateSaveState { idle, pending, saving, saved, error };

// Why a step cannot be entered, in the order the rules are tried.
enum class StepRefusal { none, name, map, photo };

// What finishing leads to: nothing (the save failed: the editor stays), the generator screen in
// the editor's place (a new template), or back to where the editor was opened from.
enum class FinishOutcome { stay, replace, pop };

// Who creates a new template.
struct TemplateAuthor {
  QString uid;
  QString name;
};

class TemplateEditorModel : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kSaveDelay{1200};
  static constexpr int kUndoDepth = 80;
  static constexpr int kReadyHolds = 8;
  static constexpr double kFirstReachMeters = 1.75;
  static constexpr int kCropMaxSide = 2048;
  static constexpr int kCropQuality = 82;

  // Where the pixels of a photo to scan come from.
  using DetectImage = std::function<platform::async::Task<QImage>()>;

  // What the model reaches outside: the repository, the picker and the photo steps. Each may be
  // left empty where a test does not need it.
  struct Services {
    platform::async::Scheduler* scheduler = nullptr;  // the default scheduler when none
    std::function<QString()> newId;
    std::function<platform::async::Task<void>(WallTemplate tpl, bool isNew)> save;
    std::function<platform::async::Task<QString>(QString wallId, QByteArray jpeg)> uploadPhoto;
    // The picked file's bytes; none when nothing was picked.
    std::function<platform::async::Task<std::optional<QByteArray>>()> pickPhoto;
    std::function<platform::async::Task<TemplatePhoto>(QByteArray file)> preparePhoto;
    // The bytes of a photo of our own storage; fails "invalid-url" for any other address.
    std::function<platform::async::Task<QByteArray>(QString url)> downloadPhoto;
    std::function<platform::async::Task<std::optional<routes::CropRect>>(QByteArray photo)> chooseCrop;
    std::function<platform::async::Task<QByteArray>(QByteArray photo, routes::CropRect rect)> cropJpeg;
    std::function<platform::async::Task<QSizeF>(QByteArray photo)> measure;
    // The wall's map image URL: none while the wall is unknown, empty when it has none.
    std::function<std::optional<QString>()> wallMapUrl;
    // The text of a failed pick for the user.
    std::function<QString(std::exception_ptr)> errorText;
    // A line for the debug log.
    std::function<void(const QString&)> log;
    // Hold detection: the installed model's path (none: there is no model on this device), one
    // run of the detector over an image, and the module's information page.
    std::function<platform::async::Task<std::optional<QString>>()> detectModelPath;
    std::function<platform::async::Task<QList<holddetect::ScannedHold>>(QString modelPath, DetectImage image)>
        detectHolds;
    std::function<void()> openHoldModule;
    // The image of a photo this editor holds no bytes of, as the network cache gives it.
    std::function<DetectImage(QString url)> networkImage;
  };

  // `templateId` none: a new template, whose id is drawn at once.
  TemplateEditorModel(QString wallId, std::optional<QString> templateId, Services services, QObject* parent = nullptr);
  ~TemplateEditorModel() override;

  // The starting values of a new template.
  static WallTemplate startingTemplate(const QString& id, const QString& wallId, const TemplateAuthor& author);
  // Start lines whose vertical flags differ: the upper one made to match the lower.
  static WallTemplate repairedStart(WallTemplate tpl);
  static TemplateStep firstStep(const WallTemplate& tpl);
  static bool worthSaving(const WallTemplate& tpl);

  const QString& wallId() const { return wallId_; }
  const QString& templateId() const { return templateId_; }
  // Opened without a template id (the new-template location).
  bool openedAsNew() const { return openedAsNew_; }

  // The stored template (none: no document) becomes the working copy; later calls change nothing.
  void load(const std::optional<WallTemplate>& stored, const TemplateAuthor& author);
  bool loaded() const { return current_ != nullptr; }
  const WallTemplate& current() const { return *current_; }
  bool isNew() const { return isNew_; }

  // Whether the signed-in user may change the template; a reader never writes.
  void setEditable(bool editable) { editable_ = editable; }
  bool editable() const { return editable_; }

  TemplateStep step() const { return step_; }
  bool stepDone(TemplateStep step) const;
  bool needsMap() const;
  // Moves to the step when its rules allow; the refusal otherwise (the step stays).
  StepRefusal goStep(TemplateStep step);
  bool infoReady() const;
  // The last step's button: a ready template with its map place.
  bool canGenerate() const;

  // The one path of every edit: the copy replaces the working copy and the save is scheduled.
  void changed(WallTemplate tpl);
  void scheduleSave();
  platform::async::Task<void> saveNow();
  TemplateSaveState saveState() const { return saveState_; }
  const QString& saveError() const { return saveError_; }
  bool savePending() const { return saveTimer_ != platform::async::kNoTimer; }
  // The indicator's retry: true when it failed again (the screen then says why).
  platform::async::Task<bool> retrySave();

  void pushUndo();
  void undoHolds();
  int undoDepth() const { return int(undo_.size()); }

  // The wall's profile and the reach circle; each change goes through changed().
  static constexpr int kMaxSections = 8;
  static constexpr double kMinSectionM = 0.2;
  static constexpr double kMaxSectionM = 15;
  static constexpr double kMinAngle = -30;
  static constexpr double kMaxAngle = 75;
  static constexpr double kMinTotalM = 1;
  static constexpr double kMaxTotalM = 30;
  static constexpr double kMinReach = 0.05;
  static constexpr double kMaxReach = 0.75;
  // Splits the tallest section on the photo (the lower one of equals) into two halves.
  void addSection();
  // Clamped; an absent value stays.
  void setSection(int index, std::optional<double> length, std::optional<double> angle);
  // Merges the section into the one above it, the top one into the one below; the neighbour keeps
  // its angle.
  void removeSection(int index);
  // Scales every section to the new total (clamped to 1..30 m), each clamped to its own limits.
  void setTotal(double metres);
  void setReach(double r);
  // A typed number of metres: trimmed, a comma read as a point; none for anything else.
  static std::optional<double> parseMetres(const QString& typed);

  // Marking holds on the photo. Positions are photo-local pixels of a photo rectangle of `size`;
  // `zoom` is the view's largest axis scale, so that a dot is hit within 22 pixels on screen.
  static constexpr int kMaxHolds = 800;
  static constexpr double kHitPixels = 22;
  static constexpr int kOutlinePoints = 24;
  // What an edit did: nothing, changed the holds, or was refused by the hold limit.
  enum class HoldEdit { none, changed, limit };
  // The smallest outline containing the point, else the nearest centre within reach (the later
  // of equal ones), else none.
  static std::optional<int> holdAt(const QList<TemplateHold>& holds, QPointF p, QSizeF size, double zoom);
  std::optional<int> holdAt(QPointF p, QSizeF size, double zoom) const;
  // The dot tool: removes the hold under p, else adds a dot of `dotSize` there.
  HoldEdit tapHold(QPointF p, QSizeF size, double zoom, int dotSize);
  HoldEdit tapErase(QPointF p, QSizeF size, double zoom);
  // The easy and hard steps: a hold of `grip` becomes medium, any other takes `grip`.
  HoldEdit tapGrip(QPointF p, QSizeF size, double zoom, HoldGrip grip);
  // A long press: picks up the hold under p (one undo step for the whole move), moves it without
  // saving, and puts it down, which schedules the save. True when a hold was picked up.
  bool grabHold(QPointF p, QSizeF size, double zoom);
  void moveHold(QPointF p, QSizeF size);
  void dropHold();
  std::optional<int> grabbed() const { return grabbed_; }
  // A finished outline becomes a hold that replaces the holds whose centres it encircles.
  HoldEdit addOutlined(const Polygon& outline);
  // A finished stroke of the outline tool; a stroke too short or too thin is dropped.
  HoldEdit strokeToHold(const Polygon& stroke);

  // Detecting all holds of the photo. The first run on a photo merges what the detector found; a
  // further one on the same photo brings back the holds as they were right after that run. With no
  // model installed the module's page opens instead.
  static constexpr std::chrono::milliseconds kDetectTick{250};
  enum class DetectNote { none, restored, done, failed };
  platform::async::Task<void> detectAll();
  // Merges detected holds as one undo step: each replaces the marked holds whose centres its
  // outline holds (keeping the grip of the one marked last), up to the hold limit.
  void applyDetected(const QList<holddetect::ScannedHold>& found);
  bool detecting() const { return detecting_; }
  // Whole seconds since the running detection started.
  qint64 detectSeconds() const;
  DetectNote detectNote() const { return detectNote_; }
  // How many holds the last run found, also those skipped or dropped.
  int detectedCount() const { return detectedCount_; }
  // The zones step: the zone being edited, line or area mode per zone (chosen while the editor is
  // open, else whether the zone has an area) and the drawing of a new area. Choosing a zone ends
  // drawing. Zone, area and bound changes go through changed() and are no undo steps.
  ZoneEdit zone() const { return zone_; }
  void setZone(ZoneEdit zone);
  bool isArea(ZoneEdit zone) const;
  bool redrawArea() const { return redrawArea_; }
  // Strokes draw the zone's area: it is in area mode and is drawn again or has none yet.
  bool areaDrawing() const;
  // The Area button: area mode, drawing at once when the zone has no area yet.
  void chooseArea();
  // The Line button: line mode again, the zone's area removed.
  void chooseLine();
  void drawAgain();
  // A finished stroke of the zones step: true when it closed into the zone's area; a stroke too
  // short or too thin changes nothing and drawing goes on.
  bool areaStroke(const Polygon& stroke);
  // The orientation of the start or top lines (their default position), the side of a vertical top.
  void setVertical(bool vertical);
  void setTopSide(bool toRight);
  // The handles' drags: c is the dragged point's coordinate along which the line moves.
  void dragStart(bool hi, int handle, double c);
  void dragZone(bool feet, int handle, double c);
  void dragBound(int index, double y);
  // `centre` and `hx`: the handle's normalized place when it was built.
  void moveArea(QPointF point, QPointF centre);
  void scaleArea(QPointF point, double hx);
  // The reach circle's centre (clamped to the photo) and its radius through the dragged edge.
  void moveReach(QPointF point);
  void dragReachEdge(QPointF point);

  // Finishing: waits for the save (a reader only leaves), then says where to go.
  platform::async::Task<FinishOutcome> finish();

  bool busy() const { return busy_; }
  // The last photo failure: the picker's (with its reason) or the preparation's and upload's.
  enum class PhotoError { none, openFailed, uploadFailed };
  PhotoError photoError() const { return photoError_; }
  const QString& photoErrorReason() const { return photoErrorReason_; }
  // The bytes of every photo this editor uploaded, by download URL.
  std::optional<QByteArray> photoBytes(const QString& url) const;
  platform::async::Task<void> pickPhoto();
  platform::async::Task<void> cropPhoto();

  // The screen closes: a pending change is saved without waiting, and nothing waiting applies
  // any more.
  void close();
  bool closed() const { return closed_; }

  // The screen's hooks: the canvas goes back to no zoom (a new photo, a crop); a note to show.
  std::function<void()> resetZoom;
  enum class NoteKind { holdsBlockCrop, cropFailed };
  std::function<void(NoteKind)> note;

 signals:
  // Something shown changed.
  void updated();

 private:
  platform::async::Scheduler& scheduler() const;
  void setSaveState(TemplateSaveState state);
  void setCurrent(WallTemplate tpl);
  void notifyNote(NoteKind kind);
  void logLine(const QString& line) const;
  static QString errorCode(std::exception_ptr error);

  QString wallId_;
  QString templateId_;
  bool openedAsNew_;
  Services services_;
  std::shared_ptr<const WallTemplate> current_;
  bool isNew_ = false;
  bool editable_ = false;
  TemplateStep step_ = TemplateStep::photo;
  platform::async::TimerId saveTimer_ = platform::async::kNoTimer;
  TemplateSaveState saveState_ = TemplateSaveState::idle;
  QString saveError_;
  bool busy_ = false;
  PhotoError photoError_ = PhotoError::none;
  QString photoErrorReason_;
  QHash<QString, QByteArray> photoBytes_;
  QList<QList<TemplateHold>> undo_;
  std::optional<int> grabbed_;
  bool detecting_ = false;
  std::optional<QList<TemplateHold>> detected_;
  QString detectedUrl_;
  std::optional<platform::async::Stopwatch> detectWatch_;
  platform::async::TimerId detectTick_ = platform::async::kNoTimer;
  DetectNote detectNote_ = DetectNote::none;
  int detectedCount_ = 0;
  ZoneEdit zone_ = ZoneEdit::start;
  QHash<int, bool> areaMode_;
  bool redrawArea_ = false;
  bool closed_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::generator

// What the boulder editor holds and how it saves, without a widget: the boulder's content (texts,
// grade, rules, tags, co-authors, map position, photos with their holds), the hold tool, which
// picture each photo is shown from, and the autosave. An edit that changes the content's signature
// restarts a 900 ms timer on the scheduler; the save writes a snapshot of the content through the
// repository, at most one at a time (a request during a save is served right after it, with the
// newest content), and afterwards turns the uploaded files into their stored addresses while
// keeping files added meanwhile as new. The editor page drives it and redraws on `onChanged`.
//
// The model is shared: a save still running when the page closes keeps it alive until that save,
// and any save it asked for, is done.
//
//   auto model = std::make_shared<BoulderEditModel>(inputs, scheduler);
//   model->setName("Crimp line");       // the timer starts
//   co_await model->saveNow();          // or the timer fires 900 ms later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/hold_tool_choice.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"

namespace dorv::competitions {

class CompetitionRepository;

// What the editor is opened with; fixed while it is open.
struct BoulderEditInputs {
  std::optional<CompetitionBoulder> editing;  // none: a new boulder
  QString defaultName;
  std::optional<QString> mapUrl;  // the competition's map when the editor opened
  QString creatorId;
  QString creatorName;
  QString competitionId;
  qint64 order = 0;
  std::shared_ptr<CompetitionRepository> repository;
};

// A boulder's stored hold and the hold editor's, both ways (unknown names: movement, medium).
routes::RoutePoint boulderPointToRoute(const CompetitionBoulderPoint& point);
CompetitionBoulderPoint boulderPointFromRoute(const routes::RoutePoint& point);
// x, y, type, size, photo and the outline's length of each hold: an outline edit that keeps its
// length and the hold's place is no change.
QString boulderPointsSignature(const QList<routes::RoutePoint>& points);

class BoulderEditModel : public std::enable_shared_from_this<BoulderEditModel> {
 public:
  static constexpr int kMaxPhotos = routes::editor::PhotoHolds::kMaxPhotos;
  static constexpr std::chrono::milliseconds kAutosaveDelay{900};

  enum class SaveStatus { failed, saving, unfinished, saved };

  BoulderEditModel(BoulderEditInputs inputs, platform::async::Scheduler& scheduler);
  ~BoulderEditModel();
  BoulderEditModel(const BoulderEditModel&) = delete;
  BoulderEditModel& operator=(const BoulderEditModel&) = delete;

  const BoulderEditInputs& inputs() const { return in_; }

  // After every change the model makes (not after the redraw a finished save asks for, which
  // comes through `onSaved`).
  std::function<void()> onChanged;
  // A save finished (stored or failed): the status changed.
  std::function<void()> onSaved;
  // An uploaded file is now shown under its stored address.
  std::function<void(const QString& file, const QString& url)> onRenameScan;

  // ----- the content
  const QString& name() const { return name_; }
  void setName(const QString& name);
  const QString& description() const { return description_; }
  void setDescription(const QString& description);
  const std::optional<QString>& grade() const { return grade_; }
  void setGrade(const QString& grade);
  std::optional<double> mapX() const { return mapX_; }
  std::optional<double> mapY() const { return mapY_; }
  void setMapPosition(double x, double y);
  const QStringList& tags() const { return tags_; }
  void setTags(const QStringList& tags);
  bool noMatching() const { return noMatching_; }
  bool allFeet() const { return allFeet_; }
  bool campus() const { return campus_; }
  void setNoMatching(bool on);
  // All feet and campus exclude each other: switching one on switches the other off.
  void setAllFeet(bool on);
  void setCampus(bool on);
  const QStringList& coAuthorIds() const { return coIds_; }
  const QStringList& coAuthorNames() const { return coNames_; }
  void setCoAuthors(const QStringList& ids, const QStringList& names);

  // ----- photos and holds: first the stored addresses, then the new files
  const QStringList& existingUrls() const { return photos_.existingUrls; }
  const QStringList& newFiles() const { return photos_.newPhotos; }
  int totalPhotos() const { return photos_.totalPhotos(); }
  bool mayAddPhoto() const { return !photos_.full(); }
  int photoIndex() const { return photos_.photoIndex; }
  void setPhotoIndex(int index);
  const QList<routes::RoutePoint>& points() const { return photos_.points; }
  // The holds of the current photo, in order.
  QList<routes::RoutePoint> currentPoints() const;
  // The current photo's holds replaced by `points` (the others keep their order, these follow).
  void applyPointsForCurrentPhoto(const QList<routes::RoutePoint>& points);
  // A picked file appended as the last, current photo; false when the editor is full.
  bool addPhotoFile(const QString& path);
  // The current photo goes with its holds; the photos after it move up one place.
  void removeCurrentPhoto();
  // Photo `index` replaced by its crop `croppedPath` (a stored photo moves to the last place);
  // false for a rectangle that covers the whole photo, which changes nothing.
  bool applyCrop(int index, const routes::CropRect& rect, const QString& croppedPath);
  // The landscape editor's answer: all holds and the current photo.
  void applyLandscape(const QList<routes::RoutePoint>& points, int index);

  // Where photo `index` is shown from: a local file (a new photo, or the copy a stored one was
  // uploaded from) or, without one, its address.
  std::optional<QString> shownFileAt(int index) const;
  std::optional<QString> shownUrlAt(int index) const;
  // The key under which the hold editor of photo `index` lives: the same picture keeps it when it
  // moves from its file to its uploaded address.
  QString editorKeyAt(int index) const;
  // The files and addresses the hold editor's controller is given, as the page shows them.
  QStringList controllerFiles() const;
  QStringList controllerUrls() const;

  // ----- the hold tool
  const routes::HoldToolChoice& tools() const { return tools_; }
  void setTools(const routes::HoldToolChoice& tools);

  // ----- saving
  QString signature() const;
  const QString& savedSignature() const { return savedSig_; }
  bool incomplete() const;
  SaveStatus status() const;
  bool autosavePending() const { return timer_ != 0; }
  bool saving() const { return running_; }
  bool failed() const { return failed_; }
  const std::optional<CompetitionBoulder>& lastSaved() const { return lastSaved_; }
  // How many saves reached the repository.
  int savesStarted() const { return savesStarted_; }

  // Restarts the 900 ms timer when the content differs from what is stored.
  void scheduleAutosave();
  // Writes the content now when it differs from what is stored; during a save it asks for another
  // one and completes when that is done. Never fails: a failed save shows in the status.
  platform::async::Task<void> saveNow();

  // Done: false while a close is already under way; else the last save is awaited.
  bool beginClosing();
  bool closing() const { return closing_; }
  void cancelClosing() { closing_ = false; }
  // The page went: a pending timer's save runs at once; the page hears nothing more.
  void dispose();

 private:
  struct Snapshot {
    QStringList urls;
    QStringList files;
    QString name;
    std::optional<QString> grade;
    QString description;
    QStringList tags;
    std::optional<double> mapX, mapY;
    bool noMatching = false, allFeet = false, campus = false;
    QString pointsSig;
    QStringList coIds, coNames;
  };
  static QString buildSignature(const Snapshot& s);
  Snapshot snapshot() const;
  QString fileKey(const QString& path) const;
  void changed();
  void cancelTimer();

  BoulderEditInputs in_;
  platform::async::Scheduler* scheduler_;

  QString name_;
  QString description_;
  std::optional<QString> grade_;
  std::optional<double> mapX_, mapY_;
  QStringList tags_;
  bool noMatching_ = false, allFeet_ = false, campus_ = false;
  QStringList coIds_, coNames_;
  routes::editor::PhotoHolds photos_;  // the stored addresses, then the new files, with their holds
  routes::HoldToolChoice tools_{routes::HoldType::start, routes::HoldMarkerSize::medium, false};

  QHash<QString, QString> localCopy_;  // stored address -> the file it was uploaded from
  QHash<QString, QString> urlKey_;     // stored address -> editor key
  QHash<QString, QString> fileKeys_;   // file path -> editor key
  int localCounter_ = 0;

  std::optional<CompetitionBoulder> lastSaved_;
  QString savedSig_;
  platform::async::TimerId timer_ = 0;
  bool running_ = false;
  std::optional<platform::async::Completer<void>> idle_;
  bool resave_ = false;
  bool failed_ = false;
  bool closing_ = false;
  bool disposed_ = false;
  int savesStarted_ = 0;
};

}  // namespace dorv::competitions

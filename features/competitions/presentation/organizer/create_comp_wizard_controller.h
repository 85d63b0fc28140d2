// What the creation wizard knows and does, without a view: the values of its three steps, the
// draft document it creates on first need (shared by every caller while it is being made), the
// autosave that writes only the edited keys 700 ms after the last edit, loading an existing draft,
// taking co-organizers' changes for keys without an unsaved local edit, the linked wall, the
// cover and map uploads, the steps and finishing.
//
// The page owns one controller through a shared pointer; the controller's own coroutines keep it
// alive while they wait, so the save that runs when the page closes still completes. After close()
// the controller calls nothing back and reports nothing.
//
//   auto wizard = CreateCompWizardController::create(deps, draftId);
//   wizard->setOnChanged([this] { redraw(); });
//   wizard->editName("Boulder Cup");      // saved 700 ms later
//   co_await wizard->next();
#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"

namespace dorv::competitions {

class CompetitionRepository;

class CreateCompWizardController final : public std::enable_shared_from_this<CreateCompWizardController> {
 public:
  static constexpr std::chrono::milliseconds kAutosaveDelay{700};
  static constexpr std::chrono::milliseconds kPasswordLoadLimit{8000};
  static constexpr int kMinPasswordLength = 3;
  static constexpr int kMaxPasswordLength = 32;
  static constexpr int kMaxCoOrganizers = 5;
  static constexpr int kMinPlanned = 1;
  static constexpr int kMaxPlanned = 200;
  static constexpr int kMinMinutes = 1;
  static constexpr int kMaxMinutes = 1440;
  static constexpr int kDefaultMinutes = 30;

  enum class SaveState { idle, saving, saved, failed };

  struct User {
    QString uid;
    QString displayName;
  };
  // The part of a wall the wizard keeps.
  struct Wall {
    QString id;
    QString name;
    std::optional<QString> mapImageUrl;
    std::optional<QString> coverUrl;
  };
  struct Deps {
    std::shared_ptr<CompetitionRepository> repo;
    // The signed-in user, read each time a draft is needed.
    std::function<std::optional<User>()> currentUser;
    // One read of a wall; none when it does not exist.
    std::function<platform::async::Task<std::optional<Wall>>(const QString& wallId)> readWall;
    // Default: the process's scheduler.
    platform::async::Scheduler* scheduler = nullptr;
  };

  // What an action that the page reports left behind: none, or the error for the page's note.
  struct Failure {
    std::exception_ptr error;
    explicit operator bool() const { return bool(error); }
  };

  struct FinishOutcome {
    enum class Kind { ignored, finished, failed };
    Kind kind = Kind::ignored;
    QString compId;
    std::exception_ptr error;
  };

  // With an id the controller starts loading that draft at once.
  static std::shared_ptr<CreateCompWizardController> create(Deps deps, std::optional<QString> draftId);
  ~CreateCompWizardController();
  CreateCompWizardController(const CreateCompWizardController&) = delete;
  CreateCompWizardController& operator=(const CreateCompWizardController&) = delete;

  // Called after every change of what the page shows.
  void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
  // The page is gone: a pending autosave runs at once, silently; nothing is reported any more.
  void close();
  bool isClosed() const { return closed_; }

  // ----- state

  bool openedWithId() const { return openedWithId_; }
  int step() const { return step_; }
  bool busy() const { return busy_; }
  bool loading() const { return loading_; }
  bool uploading() const { return uploading_; }
  const std::optional<QString>& compId() const { return compId_; }
  SaveState saveState() const { return saveState_; }
  const QSet<QString>& dirty() const { return dirty_; }
  bool passwordDirty() const { return passwordDirty_; }
  bool autosavePending() const { return saveTimer_.isSet(); }

  const QString& name() const { return name_; }
  const QString& location() const { return location_; }
  const QString& password() const { return password_; }
  const QString& plannedText() const { return plannedText_; }
  const QString& durationText() const { return durationText_; }
  bool useTimer() const { return useTimer_; }
  bool useStart() const { return useStart_; }
  const std::optional<QDateTime>& startAt() const { return startAt_; }
  bool showLiveLeaderboard() const { return showLiveLeaderboard_; }
  const std::optional<QString>& linkedWallId() const { return linkedWallId_; }
  const std::optional<QString>& wallName() const { return wallName_; }
  const std::optional<QString>& wallMapUrl() const { return wallMapUrl_; }
  const std::optional<QString>& wallCoverUrl() const { return wallCoverUrl_; }
  bool mapFromWall() const { return mapFromWall_; }
  bool coverFromWall() const { return coverFromWall_; }
  const std::optional<QString>& photoUrl() const { return photoUrl_; }
  const std::optional<QString>& mapImageUrl() const { return mapImageUrl_; }
  const std::optional<QString>& coverFile() const { return coverFile_; }
  const std::optional<QString>& mapFile() const { return mapFile_; }

  // ----- edits of the page

  void editName(const QString& text);
  void editLocation(const QString& text);
  void editPassword(const QString& text);
  void editPlanned(const QString& text);
  void editDuration(const QString& text);
  void setUseTimer(bool on);
  // Off also clears the chosen start.
  void setUseStart(bool on);
  void setStartAt(const QDateTime& localStart);
  void setShowLiveLeaderboard(bool on);
  void linkWall(const Wall& wall);
  void unlinkWall();
  void useWallCover();
  void useWallMap();
  // Uploads a picked file as the cover (true) or the map (false) and saves at once; the error, if
  // any, for the page's note.
  platform::async::Task<Failure> uploadImage(bool cover, QString pickedPath);
  // Writes the new full lists of co-organizers (creating the draft first when needed); the error.
  platform::async::Task<Failure> setCoAuthors(QStringList ids, QStringList names);

  // ----- operations

  // The draft's id, created on first need; every caller during a creation shares it.
  platform::async::Task<QString> ensureComp();
  // Records edited keys (and the password) and restarts the autosave.
  void changed(const QStringList& keys, bool password = false);
  // Writes what is pending; true when everything it had to write was written. Never throws.
  platform::async::Task<bool> saveNow(bool silent = false);
  // The document values of the keys the wizard writes.
  Map fields() const;
  // The planned number of boulders, clamped; none when the text is not a whole number.
  std::optional<int> planned() const;
  QList<CompMissing> missing(int completeBoulders) const;
  // Takes a co-organizer's values for every key without an unsaved local edit.
  void applyRemote(const CompetitionEntity& comp);
  platform::async::Task<void> next();
  void back();
  platform::async::Task<FinishOutcome> finish();

  // The error of the last save that failed, for the page's note.
  std::exception_ptr lastSaveError() const { return lastSaveError_; }

 private:
  CreateCompWizardController(Deps deps, std::optional<QString> draftId);
  platform::async::Task<void> load(QString id);
  platform::async::Task<void> readLinkedWall(QString wallId, bool fromLoad);
  platform::async::Task<void> runCreation(User user, platform::async::Completer<QString> pending);
  void redraw();
  bool open() const { return !closed_; }

  Deps deps_;
  platform::async::Scheduler& scheduler_;
  std::function<void()> onChanged_;
  bool closed_ = false;
  bool openedWithId_ = false;

  int step_ = 0;
  bool busy_ = false;
  bool loading_ = false;
  std::optional<QString> compId_;
  std::optional<platform::async::Completer<QString>> creating_;
  platform::async::ScopedTimer saveTimer_;
  SaveState saveState_ = SaveState::idle;
  bool passwordDirty_ = false;
  QSet<QString> dirty_;
  std::exception_ptr lastSaveError_;

  std::optional<QString> linkedWallId_, wallName_, wallMapUrl_, wallCoverUrl_;
  bool mapFromWall_ = false;
  bool coverFromWall_ = false;
  std::optional<QString> photoUrl_;
  std::optional<QString> mapImageUrl_;
  std::optional<QString> coverFile_, mapFile_;
  bool uploading_ = false;
  QString name_, location_, password_, plannedText_;
  bool useTimer_ = false;
  QString durationText_ = QStringLiteral("30");
  bool useStart_ = false;
  std::optional<QDateTime> startAt_;
  bool showLiveLeaderboard_ = true;
};

}  // namespace dorv::competitions

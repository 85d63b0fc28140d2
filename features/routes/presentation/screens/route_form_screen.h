// What the create and the edit route screens share: the form's state (one RouteFormState: photos
// and holds, the hold tool, sector, grade, co-authors, tags, rules, date, start position; the name
// and description stay in their fields), its sections in the frame of the route forms, and the
// photo, grade and tool handlers. Each screen orders the sections, fills the form and saves in its
// own way.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/io/photo_picker.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/hold_tool_choice.h"
#include "features/routes/domain/route_form.h"
#include "features/routes/domain/editor/route_form_state.h"
#include "features/routes/presentation/editor/route_form_parts.h"
#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace dorv::core {
class DorvFormField;
class DorvTextArea;
class DorvTextField;
class FormPageFrame;
class GradientButton;
class LeaveGuard;
}  // namespace dorv::core

namespace dorv::routes::editor {
class CoAuthorsEditor;
class HoldToolBar;
class HoldTypeSelector;
class PhotoRouteEditor;
class PhotoRouteEditorController;
class RandomNameButton;
class StickyHoldTools;
}  // namespace dorv::routes::editor

namespace dorv::routes {

class RouteFormScreen : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class Section {
    photos,
    name,
    sector,
    grade,
    description,
    coAuthors,
    tags,
    rules,
    date,
    map,
    visibility,
    extras,
    save
  };
  struct Setup {
    QString objectName;
    QString wallId;
    std::function<QString(const l10n::AppLocalizations&)> title;
    std::function<QString(const l10n::AppLocalizations&)> saveLabel;
    QList<Section> order;
    editor::RouteScaleToggle::Fill toggleFill = editor::RouteScaleToggle::Fill::card;
    HoldType firstHoldType = HoldType::start;
  };
  static constexpr int kMaxPhotos = editor::RouteFormState::kMaxPhotos;
  static constexpr int kMaxCoAuthors = 3;

  ~RouteFormScreen() override;

  // The whole save, as the save button and the leave guard's save choice run it.
  virtual platform::async::Task<void> save() = 0;
  virtual bool isDirty() const = 0;

  // What the form holds besides its two texts.
  const editor::RouteFormState& form() const { return form_; }
  // The photos in their combined order: the stored ones the form keeps, then the new files.
  const QStringList& existingUrls() const { return form_.existingUrls; }
  const QStringList& newPhotos() const { return form_.newPhotos; }
  int totalPhotos() const { return form_.totalPhotos(); }
  int photoIndex() const { return form_.photoIndex; }
  const QList<RoutePoint>& points() const { return form_.points; }
  QList<RoutePoint> currentPoints() const { return form_.currentPoints(); }
  void applyPointsForCurrentPhoto(const QList<RoutePoint>& points);
  void setPhotoIndex(int index);
  // Appends a photo picked by the user (fewer than 5 only).
  platform::async::Task<void> pickPhoto();
  // `name`: the user's file name, shown when the photo cannot be read at save (else the path's).
  void addPhotoFile(const QString& path, const QString& name = {});
  void removeCurrentPhoto();
  virtual platform::async::Task<void> cropCurrent() = 0;
  // The hold editor turned sideways over every photo; its answer replaces the holds and the
  // current photo (the controller runs it when the editor offers it).
  platform::async::Task<void> openLandscape();

  const HoldToolChoice& tools() const { return form_.tools; }
  void chooseHoldType(HoldType type);
  void chooseSize(HoldMarkerSize size);
  void chooseSizeOnly(HoldMarkerSize size);
  void chooseLasso();
  void chooseLoupe();

  const QString& grade() const { return form_.grade; }
  bool useV() const { return form_.useV; }
  bool unknownNoteShown() const { return form_.unknownNoteShown(); }
  void chooseGrade(const QString& grade);
  void switchScale(bool useV);

  QString nameText() const;
  void setNameText(const QString& name);
  QString descriptionText() const;
  void setDescriptionText(const QString& text);
  const QStringList& tags() const { return form_.tags; }
  void setTags(const QStringList& tags);
  const RuleSwitches& rules() const { return form_.rules; }
  void setRules(const RuleSwitches& rules);
  const std::optional<QDateTime>& routeDate() const { return form_.routeDate; }
  void setRouteDate(std::optional<QDateTime> date);
  std::optional<double> mapX() const { return form_.mapX; }
  std::optional<double> mapY() const { return form_.mapY; }
  void setMapPosition(double x, double y);
  const std::optional<walls::WallSector>& sector() const { return form_.sector; }
  void chooseSector(std::optional<walls::WallSector> sector);
  const QStringList& coAuthorIds() const { return form_.coAuthorIds; }
  const QStringList& coAuthorNames() const { return form_.coAuthorNames; }
  void setCoAuthors(const QStringList& ids, const QStringList& names);

  bool isSaving() const { return saving_; }
  const std::optional<QString>& errorText() const { return error_; }
  core::LeaveGuard* leaveGuard() const { return guard_; }
  editor::PhotoRouteEditorController* editorController() const { return controller_; }
  editor::PhotoRouteEditor* photoEditor() const { return editor_; }
  // The form's own type chooser and tool bar (none without a photo), the tools pinned under the
  // bar while those scroll away (none without a photo) and the name's random button.
  editor::HoldTypeSelector* typeChooser() const { return types_; }
  editor::HoldToolBar* toolBar() const { return toolBar_; }
  editor::StickyHoldTools* stickyTools() const { return sticky_; }
  editor::RandomNameButton* randomNameButton() const { return randomName_; }
  // The hold module's chip, first in the app bar's actions (none without hold detection).
  QWidget* moduleChip() const { return moduleChip_; }
  const std::optional<walls::WallEntity>& loadedWall() const { return wall_; }

 protected:
  RouteFormScreen(Setup setup, QWidget* parent = nullptr);

  void refresh(platform::state::WidgetRef& ref) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // What a screen adds to the refresh (the user, admin mode).
  virtual void refreshMore(platform::state::WidgetRef& ref) { (void)ref; }
  // The photo picked: create makes it current, edit leaves the current photo.
  virtual bool pickedPhotoBecomesCurrent() const = 0;
  // Asks before a photo is removed (edit only).
  virtual platform::async::Task<bool> confirmRemovePhoto() { co_return true; }
  virtual QWidget* buildPhotolessSection() = 0;
  virtual QWidget* buildMapSection() = 0;
  virtual QWidget* buildVisibilitySection() = 0;
  virtual QWidget* buildExtrasSection() { return nullptr; }
  virtual QWidget* buildCoAuthorsSection() = 0;
  virtual bool showsGeneratorChip() const { return false; }
  // The app bar's actions after the module chip (the hold count on create), in barActions_.
  virtual void rebuildBarActions() {}

  // One section of the setup's order into the form's column: its slot, or the name field with
  // the random name, or the save button with the error line under it.
  void addSection(Section section, QVBoxLayout* column);
  void addNameSection(QVBoxLayout* column);
  void addSaveSection(QVBoxLayout* column);
  // The photos section: the hold types, the editor of the current photo, the row of actions, the
  // photos and the status line.
  void rebuildPhotos();
  void keepOrMakeEditor();
  QHBoxLayout* photoActions();
  // The box a tap on which picks the first photo: the add-photo icon of `iconSize` above the
  // screen's `caption`, `height` high.
  QWidget* firstPhotoBox(int iconSize, QLabel* caption, int height);
  // The start position on the map of `mapUrl`, set by a tap.
  QWidget* mapPositionSection(const QString& mapUrl);
  // The co-authors of the form beside the author's card; its changes update the form's lists.
  editor::CoAuthorsEditor* makeCoAuthorsEditor(const QString& ownerId, const QString& ownerName, bool editable);
  // The settings every type chooser and tool bar of the form is built with (all report to the
  // same handlers).
  editor::HoldTypeSelector* makeTypeChooser(bool filled);
  editor::HoldToolBar* makeToolBar(bool boxed);
  // Hands the current tool to every shown chooser and tool bar.
  void refreshTools();
  void rebuildSticky();
  void refreshEditorParams();
  void rebuildGrade();
  void rebuildTags();
  void rebuildRules();
  void rebuildDate();
  void rebuildSector();
  void rebuildMap();
  void rebuildVisibility();
  void rebuildExtras();
  void rebuildCoAuthors();
  // The co-authors editor's change: the lists change and the shown editor gets them (it is not
  // made again inside its own tap).
  void updateCoAuthors(const QStringList& ids, const QStringList& names);
  void rebuildAll();
  void setSaving(bool saving);
  void setError(std::optional<QString> error);
  // Reads every new photo again on a worker before the form lets go of its content: when one can
  // no longer be read (changed, cut or removed since it was picked) the error names it and the
  // answer is false, so the form, its holds and texts stay as they are.
  platform::async::Task<bool> newPhotosReadable();
  // The name's check: the field shows "Enter a name" when the trimmed name is empty.
  bool validateName();
  // The form's fields as the saves pass them on; the author is each screen's own.
  void fillFields(RouteFormFields& fields) const;

  QString wallId_;
  editor::RouteFormState form_;
  bool saving_ = false;
  std::optional<QString> error_;
  std::optional<walls::WallEntity> wall_;
  bool wallKnown_ = false;
  QList<walls::WallSector> shownSectors_;
  bool sectorsShown_ = false;
  std::optional<QString> shownMapUrl_;
  bool mapShown_ = false;
  bool wallHiddenShown_ = false;

  Setup setup_;
  core::LeaveGuard* guard_ = nullptr;
  core::FormPageFrame* frame_ = nullptr;
  // The one action of the app bar, made once: the module chip, then what rebuildBarActions adds.
  QWidget* barActions_ = nullptr;
  QWidget* moduleChip_ = nullptr;
  bool moduleChipAsked_ = false;
  core::DorvFormField* nameField_ = nullptr;
  core::DorvTextField* name_ = nullptr;
  core::DorvTextArea* description_ = nullptr;
  editor::SectionSlot* photos_ = nullptr;
  editor::SectionSlot* sectorSlot_ = nullptr;
  editor::SectionSlot* gradeSlot_ = nullptr;
  editor::SectionSlot* coAuthorsSlot_ = nullptr;
  editor::SectionSlot* tagsSlot_ = nullptr;
  editor::SectionSlot* rulesSlot_ = nullptr;
  editor::SectionSlot* dateSlot_ = nullptr;
  editor::SectionSlot* mapSlot_ = nullptr;
  editor::SectionSlot* visibilitySlot_ = nullptr;
  editor::SectionSlot* extrasSlot_ = nullptr;
  core::GradientButton* save_ = nullptr;
  QLabel* errorLine_ = nullptr;
  editor::PhotoRouteEditorController* controller_ = nullptr;
  editor::PhotoRouteEditor* editor_ = nullptr;
  editor::HoldTypeSelector* types_ = nullptr;
  editor::HoldToolBar* toolBar_ = nullptr;
  editor::StickyHoldTools* sticky_ = nullptr;
  editor::RandomNameButton* randomName_ = nullptr;
  QString editorKey_;
  // The picker's copies of the photos picked here: removed when the form is discarded (a save
  // hands them to its upload job).
  core::PickedCopies picked_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes

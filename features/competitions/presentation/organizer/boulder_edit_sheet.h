// The boulder editor: a full page over the wizard or the console that edits one boulder of a
// competition (photos with their holds, name, grade, description, co-authors, tags, rules and the
// start position on the competition's map) and saves by itself 900 ms after the last change. It
// has no save button: the status line says whether the content is stored, and Done closes the
// page after a last save. Leaving it any other way still writes a change that was waiting.
// All state lives in a BoulderEditModel; this page shows it and hands it the user's actions.
//
//   co_await openBoulderEditSheet(this, inputs);   // completes when the page is closed
#pragma once

#include <QStringList>

#include <memory>
#include <optional>

#include "features/competitions/presentation/organizer/boulder_edit_model.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QPushButton;

namespace dorv::core {
class DorvTextArea;
class DorvTextField;
class FormPageFrame;
class MaterialIcon;
}  // namespace dorv::core

namespace dorv::competitions {

class CompetitionGradeSelector;

class BoulderEditSheet final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit BoulderEditSheet(BoulderEditInputs inputs, QWidget* parent = nullptr);
  ~BoulderEditSheet() override;

  BoulderEditModel& model() const { return *model_; }
  std::shared_ptr<BoulderEditModel> sharedModel() const { return model_; }

  // Done: the last save, then the page closes (when it is still the one on top).
  platform::async::Task<void> done();
  platform::async::Task<void> pickPhoto();
  void removeCurrentPhoto();
  platform::async::Task<void> cropCurrent();
  platform::async::Task<void> openLandscape();

  routes::editor::PhotoRouteEditor* photoEditor() const { return editor_; }
  routes::editor::StickyHoldTools* stickyTools() const { return sticky_; }
  core::FormPageFrame* frame() const { return frame_; }
  QLabel* statusText() const { return statusText_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void modelChanged();
  void rebuildPhotos();
  void rebuildSticky();
  void refreshTools();
  void refreshEditorParams();
  void rebuildTags();
  void rebuildRules();
  void rebuildMap();
  void rebuildCoAuthors();
  void refreshStatus();
  routes::editor::HoldTypeSelector* makeTypeChooser(bool filled);
  routes::editor::HoldToolBar* makeToolBar(bool boxed);
  QWidget* photolessBox();

  std::shared_ptr<BoulderEditModel> model_;
  routes::editor::PhotoRouteEditorController* controller_;
  core::FormPageFrame* frame_;
  QWidget* barActions_ = nullptr;
  bool moduleChipAsked_ = false;
  routes::editor::SectionSlot* photos_;
  routes::editor::SectionSlot* tagsSlot_;
  routes::editor::SectionSlot* rulesSlot_;
  routes::editor::SectionSlot* mapSlot_ = nullptr;
  routes::editor::SectionSlot* coAuthorsSlot_ = nullptr;
  core::DorvTextField* name_ = nullptr;
  QWidget* randomName_ = nullptr;
  core::DorvTextArea* description_ = nullptr;
  CompetitionGradeSelector* grade_ = nullptr;
  core::MaterialIcon* statusIcon_ = nullptr;
  QLabel* statusText_ = nullptr;
  QPushButton* done_ = nullptr;
  routes::editor::PhotoRouteEditor* editor_ = nullptr;
  routes::editor::HoldTypeSelector* types_ = nullptr;
  routes::editor::HoldToolBar* toolBar_ = nullptr;
  routes::editor::StickyHoldTools* sticky_ = nullptr;
  QString editorKey_;
  // What the rebuilt sections last showed.
  QString shownPhotos_;
  QStringList shownTags_;
  QString shownRules_;
  QString shownMap_;
  QStringList shownCoIds_;
  platform::async::LifetimeGuard lifetime_;
};

// Pushes the editor as a full page on the root navigator; completes when the page is gone.
platform::async::Task<void> openBoulderEditSheet(QWidget* context, BoulderEditInputs inputs);

}  // namespace dorv::competitions

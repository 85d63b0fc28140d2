// The page at "/comp-panel/create" on which an organizer creates a competition in three steps
// (basics, boulders, timing) that save as they go; with "?id=" it continues a draft. The page
// shows what CreateCompWizardController holds and hands it every edit; it follows the
// competition document for co-organizers' changes and the boulder list for what is missing.
// Finishing opens the organizer console.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "features/competitions/presentation/organizer/create_comp_wizard_controller.h"
#include "features/competitions/presentation/organizer/create_comp_wizard_widgets.h"
#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorv::core {
class DorvFormField;
class DorvTextField;
class FrostedAppBar;
class MaterialIcon;
}  // namespace dorv::core
namespace dorv::platform::ui {
class ScrollView;
class Switch;
}  // namespace dorv::platform::ui
namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::routes::editor {
class CoAuthorsEditor;
}

namespace dorv::competitions {

class CompBouldersEditor;

class CreateCompWizardScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit CreateCompWizardScreen(std::optional<QString> draftId, QWidget* parent = nullptr);
  ~CreateCompWizardScreen() override;

  CreateCompWizardController* controller() const { return controller_.get(); }
  // The footer's line: what is missing, the autosave hint or nothing.
  QString footerMessage() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void ensureController(platform::state::ProviderContainer* container);
  CreateCompWizardController* controllerNow();
  QWidget* buildStepOne();
  // The first step's parts, top to bottom.
  void wallSection(QVBoxLayout* column);
  void coverSection(QVBoxLayout* column);
  void mapSection(QVBoxLayout* column);
  void textSection(QVBoxLayout* column);
  QWidget* buildStepTwo();
  QWidget* buildStepThree();
  QWidget* buildFooter();
  void sync(platform::state::WidgetRef& ref);
  // What sync shows, part by part.
  void syncBasics(const CreateCompWizardController& w, const l10n::AppLocalizations& l);
  void syncCoOrganizers(platform::state::WidgetRef& ref, const l10n::AppLocalizations& l);
  void syncBoulders(const CreateCompWizardController& w);
  void syncTiming(const CreateCompWizardController& w);
  void syncFooter(const CreateCompWizardController& w, const l10n::AppLocalizations& l, int step);
  void syncField(core::DorvTextField* field, const QString& text);
  platform::async::Task<void> openWallPicker();
  platform::async::Task<void> pickImage(bool cover);
  platform::async::Task<void> setCoAuthors(QStringList ids, QStringList names);
  platform::async::Task<void> chooseStart();
  platform::async::Task<void> finish();
  void errorNote(std::exception_ptr error);

  std::optional<QString> draftId_;
  std::shared_ptr<CreateCompWizardController> controller_;
  std::optional<CompetitionEntity> lastRemote_;
  std::optional<CompetitionEntity> document_;
  int completeBoulders_ = 0;
  QList<walls::WallEntity> myWalls_;
  bool wallsKnown_ = false;  // the user's wall list has arrived (or failed)
  bool showPassword_ = false;

  core::FrostedAppBar* bar_;
  CompSaveIndicator* indicator_;
  QWidget* loader_;
  QWidget* content_;
  CompStepDots* dots_;
  platform::ui::ScrollView* scroll_;
  QWidget* steps_[3] = {nullptr, nullptr, nullptr};

  // Basics
  QPushButton* pickWall_;
  QWidget* wallCard_;
  QLabel* wallName_;
  QLabel* coverHint_;
  QPushButton* useWallCover_;
  CompImagePickerTile* coverTile_;
  QLabel* mapHint_;
  QPushButton* useWallMap_;
  CompImagePickerTile* mapTile_;
  core::DorvTextField* name_;
  core::DorvTextField* location_;
  core::DorvTextField* password_;
  QPushButton* eye_;
  routes::editor::CoAuthorsEditor* coAuthors_;
  // Boulders
  core::DorvTextField* planned_;
  QVBoxLayout* bouldersSlot_;
  CompBouldersEditor* boulders_ = nullptr;
  QWidget* bouldersLoader_ = nullptr;
  // Timing
  platform::ui::Switch* live_;
  platform::ui::Switch* timer_;
  QWidget* minutesBox_;
  core::DorvTextField* minutes_;
  QLabel* noLimit_;
  platform::ui::Switch* start_;
  QWidget* startBox_;
  QLabel* startText_;
  QLabel* startManual_;
  // Footer
  QLabel* message_;
  QPushButton* back_;
  QPushButton* primary_;
  QWidget* spinner_;

  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::competitions

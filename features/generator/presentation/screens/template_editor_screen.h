// The step-by-step editor of one wall template: the step bar of its eight steps, the info step
// (name and place on the wall map), the photo step (how to take it, picking, replacing and cropping
// the photo, the lens facts), the canvas of the other steps with the bottom panel and its
// buttons, the save indicator of the autosave and, for a climber who may not edit, the read-only
// banner. The working state lives in TemplateEditorModel; this is its view.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/localization/language_change.h"
#include "features/generator/presentation/screens/template_editor_model.h"
#include "features/generator/presentation/widgets/template_canvas.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace dorv::core {
class DorvTextField;
class FrostedAppBar;
}  // namespace dorv::core
namespace dorv::platform::state {
class ProviderContainer;
}
namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::routes::editor {
class RouteMapPositionImage;
}

namespace dorv::generator {

// The title of each step.
struct TemplateStepX {
  static QString labelOf(TemplateStep step, const l10n::AppLocalizations& l);
};

class TemplateEditorScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  TemplateEditorScreen(QString wallId, std::optional<QString> templateId, QWidget* parent = nullptr);
  ~TemplateEditorScreen() override;

  TemplateEditorModel* model() const { return model_.get(); }
  TemplateCanvas* canvas() const { return canvas_; }
  bool editable() const { return editable_; }
  // What the body shows while no template is loaded.
  enum class Phase { loading, failed, editing };
  Phase phase() const { return phase_; }

  // The short message of the screen, replacing the one shown.
  void snack(const QString& text);
  // Moves to a step by the rules, saying why not when it cannot.
  void goStep(TemplateStep step);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void start(platform::state::WidgetRef& ref);
  void buildEditor();
  // The parts of the editor, top to bottom.
  QLabel* readOnlyBanner();
  QWidget* stepBarView();
  QWidget* infoStep();
  QWidget* photoIntro();
  void buildCanvas();
  void refreshView();
  void updateBar();
  void updateStepBar();
  void updateInfo();
  void updateIntro();
  void updatePanel();
  QWidget* photoPanel();
  QWidget* holdsPanel();
  QWidget* countRow(const QString& title, const QString& help);
  QWidget* holdTools();
  QWidget* gripPanel(HoldGrip grip);
  QWidget* sectionsPanel();
  QWidget* reachPanel();
  QWidget* stepper(const QString& name, const QString& text, std::function<void()> minus, std::function<void()> plus,
                   std::function<void()> tap);
  // Asks for a number of metres in a dialog: the typed number, or none (cancelled, or not a number).
  platform::async::Task<std::optional<double>> askNumber(core::LocalText title, double value);
  // Asks, then hands a number to `apply` while the screen is still open; the caller clamps.
  void askThen(core::LocalText title, double value, std::function<void(double)> apply);
  void detectAll();
  QWidget* zonesStatus(bool last);
  // The zones step's card above the canvas, built again when what it shows changes.
  void updateZonesTop();
  QWidget* zonesTop();
  QWidget* zoneChooser();
  QWidget* orientationRow();
  QWidget* areaOption();
  QWidget* areaRow();
  void chooseZone(ZoneEdit zone);
  // The handles of the current step on the canvas, built again after every change and zoom.
  void updateHandles();
  QList<TemplateHandleSpec> stepHandles() const;
  QList<TemplateHandleSpec> lineHandles(const QString& name, const ZoneLine& line, QColor colour,
                                        std::function<void(int handle, double c)> drag) const;
  QList<TemplateHandleSpec> areaHandles(QColor colour) const;
  void canvasTap(CanvasGestures::Tap kind, QPointF photoLocal);
  void holdEdited(TemplateEditorModel::HoldEdit edit);
  QWidget* buttonRow();
  QWidget* infoNav();
  void setName(const QString& text);
  void finish();
  void retry();
  void photoSheet();
  void showNote(TemplateEditorModel::NoteKind kind);
  void scrollChipIntoView(TemplateStep step);

  QString wallId_;
  std::optional<QString> templateId_;
  std::unique_ptr<TemplateEditorModel> model_;
  platform::state::ProviderContainer* container_ = nullptr;
  Phase phase_ = Phase::loading;
  bool editable_ = false;
  // The photo-only switch of the hold steps; it keeps its value across steps.
  bool hideHolds_ = false;
  // The holds step's tool and the size class of new dots; both kept across steps.
  HoldTool tool_ = HoldTool::dot;
  int dotSize_ = 1;
  std::optional<QString> wallMap_;

  core::FrostedAppBar* bar_;
  QWidget* saveIndicator_;
  QVBoxLayout* root_;
  QWidget* body_ = nullptr;
  QWidget* editor_ = nullptr;
  QLabel* banner_ = nullptr;
  QWidget* stepBar_ = nullptr;
  QList<QWidget*> chips_;
  QStackedLayout* area_ = nullptr;
  QWidget* infoView_ = nullptr;
  core::DorvTextField* nameField_ = nullptr;
  QWidget* mapCard_ = nullptr;
  routes::editor::RouteMapPositionImage* mapImage_ = nullptr;
  QWidget* intro_ = nullptr;
  QLabel* introError_ = nullptr;
  QWidget* introBusy_ = nullptr;
  QWidget* introPick_ = nullptr;
  QWidget* zonesTop_ = nullptr;
  QString zonesKey_;
  TemplateCanvas* canvas_ = nullptr;
  QWidget* panel_ = nullptr;
  QString panelKey_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::generator

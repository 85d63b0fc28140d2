// The wizard's own controls: the save indicator of its bar, the markers of its three steps and
// the picture tiles of the cover and the map.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/competitions/presentation/organizer/create_comp_wizard_controller.h"

class QLabel;

namespace dorv::core {
class MaterialIcon;
}

namespace dorv::competitions {

// The cloud and its text in the bar: nothing, "Saving…", "Saved" or "Not saved".
class CompSaveIndicator final : public QWidget {
  Q_OBJECT
 public:
  explicit CompSaveIndicator(QWidget* parent = nullptr);
  void setState(CreateCompWizardController::SaveState state);
  QString text() const;

 private:
  void restyle();
  CreateCompWizardController::SaveState state_ = CreateCompWizardController::SaveState::idle;
  core::MaterialIcon* icon_;
  QLabel* label_;
};

// The three numbered markers of the steps.
class CompStepDots final : public QWidget {
  Q_OBJECT
 public:
  explicit CompStepDots(QWidget* parent = nullptr);
  void setStep(int step);
  int step() const { return step_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int step_ = 0;
};

// A picked or stored picture as a tap target; without one an icon and a "+".
class CompImagePickerTile final : public QWidget {
  Q_OBJECT
 public:
  CompImagePickerTile(int height, QString icon, bool adaptive, std::function<void()> onTap, QWidget* parent = nullptr);
  void setImage(const std::optional<QString>& file, const std::optional<QString>& url);
  bool showsImage() const { return !shownFile_.isEmpty() || !shownUrl_.isEmpty(); }

 private:
  int height_;
  QString icon_;
  bool adaptive_;
  QWidget* tap_;
  QString shownFile_;
  QString shownUrl_;
  bool built_ = false;
};

}  // namespace dorv::competitions

// The training screen's two sheets: the settings sheet that chooses the workout on a draft (the
// plan, its difficulty or the custom plan's six numbers) and applies it, and the information
// sheet with the chosen workout's texts in the view's language and its sources.
#pragma once

#include <QWidget>

#include <array>

#include "features/training/domain/training_config.h"
#include "platform/async/lifetime_guard.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace dorv::core {
class DorvChip;
}

namespace dorv::training {

class TrainingScreen;

class TrainingSettingsSheet final : public QWidget {
  Q_OBJECT
 public:
  TrainingSettingsSheet(QString presetId, TrainingDifficulty difficulty, const CustomValues& custom,
                        const QString& languageCode, QWidget* parent = nullptr);
  const QString& draftPresetId() const { return presetId_; }
  TrainingDifficulty draftDifficulty() const { return difficulty_; }
  // The six fields read by safeInt against the current values.
  CustomValues draftCustom() const;
  // Called with the draft when Apply is pressed (the sheet then closes).
  std::function<void(const QString&, TrainingDifficulty, const CustomValues&)> onApply;

 private:
  // Builds the content in the language and look in force (again after a change of either),
  // keeping the draft and what was typed.
  void build();
  void sync();
  QString languageCode_;
  QStringList typed_;
  QWidget* body_ = nullptr;
  QString presetId_;
  TrainingDifficulty difficulty_;
  CustomValues current_;
  QComboBox* plan_;
  QWidget* chips_;
  std::array<core::DorvChip*, 3> chip_{};
  QWidget* fields_;
  std::array<QLineEdit*, 6> field_{};
};

class TrainingInfoSheet final : public QWidget {
  Q_OBJECT
 public:
  // `soundsSilentReason`: why the timer's sounds are not heard, told under the guide; empty: nothing.
  TrainingInfoSheet(const TrainingPreset& preset, std::function<QString()> languageCode, bool showAcknowledgeButton,
                    QString soundsSilentReason = QString(), QWidget* parent = nullptr);
  ~TrainingInfoSheet() override { lifetime_.end(); }

 private:
  void build();
  const TrainingPreset& preset_;
  std::function<QString()> languageCode_;
  bool acknowledge_;
  QString soundsSilentReason_;
  QWidget* body_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

void openTrainingSettings(TrainingScreen* screen);
void openTrainingInfo(TrainingScreen* screen, bool showAcknowledgeButton);

}  // namespace dorv::training

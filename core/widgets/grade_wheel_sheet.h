// The grade wheel sheet: two linked wheels, Font and V, from which one grade is picked. The result
// keeps the scale of the initial grade, not the user's display scale.
//
//   const std::optional<QString> grade = co_await showGradeWheelSheet(this, tr("Save"), hint, "V5", title, true);
#pragma once

#include "core/localization/language_change.h"
#include "platform/async/task.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace dorv::platform::ui {
class WheelPicker;
}
namespace dorv::platform::device {
class Haptics;
}

namespace dorv::core {

class GradeWheelSheet final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 44;
  static constexpr int kWheelHeight = 190;
  static constexpr int kLinkMs = 150;

  // The texts are read from the catalogue again whenever the language changes while it is open.
  GradeWheelSheet(LocalText confirmLabel, LocalText hint, QString initialGrade, LocalText title,
                  bool allowUnknown = false, QWidget* parent = nullptr);
  GradeWheelSheet(QString confirmLabel, QString hint, QString initialGrade, QString title, bool allowUnknown = false,
                  QWidget* parent = nullptr);

  const QStringList& fontList() const { return fontList_; }
  const QStringList& vList() const { return vList_; }
  const QString& selectedFont() const { return selectedFont_; }
  const QString& selectedV() const { return selectedV_; }
  bool initialIsV() const { return initialIsV_; }
  // The grade the confirm button closes with.
  QString result() const;

  platform::ui::WheelPicker* fontWheel() const { return fontWheel_; }
  platform::ui::WheelPicker* vWheel() const { return vWheel_; }
  // Selection clicks go here (none on the desktop by default).

 signals:
  void confirmed(const QString& grade);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend platform::async::Task<std::optional<QString>> showGradeWheelSheet(QWidget* context, LocalText confirmLabel,
                                                                           LocalText hint, QString initialGrade,
                                                                           LocalText title, bool allowUnknown);
  void onFontChanged(int index);
  void onVChanged(int index);

  QStringList fontList_;
  QStringList vList_;
  bool initialIsV_ = false;
  QString selectedFont_;
  QString selectedV_;
  bool draggingFont_ = false;
  bool draggingV_ = false;
  platform::ui::WheelPicker* fontWheel_;
  platform::ui::WheelPicker* vWheel_;
  // The haptics of the screen that opened the sheet (none when built on its own).
  std::shared_ptr<platform::device::Haptics> haptics_;
};

// Opens the sheet; the chosen grade, or none when it is dismissed without confirming.
platform::async::Task<std::optional<QString>> showGradeWheelSheet(QWidget* context, LocalText confirmLabel,
                                                                  LocalText hint, QString initialGrade, LocalText title,
                                                                  bool allowUnknown = false);
platform::async::Task<std::optional<QString>> showGradeWheelSheet(QWidget* context, QString confirmLabel, QString hint,
                                                                  QString initialGrade, QString title,
                                                                  bool allowUnknown = false);

}  // namespace dorv::core

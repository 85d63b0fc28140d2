// The grade field of the competition boulder editor: every grade of one scale as a row of chips
// with the unknown grade "?" first, a two-tab switch between the Font and V scales that converts
// the grade to the same difficulty level, and an info button with the conversion table. The owner
// keeps the grade and passes it back in; the selector reports each pick and each scale switch.
//
//   auto* grade = new CompetitionGradeSelector(boulder.grade, [this](const QString& g) { edit(g); });
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace dorv::routes::editor {
class RouteScaleToggle;
}

namespace dorv::competitions {

class CompetitionGradeSelector final : public QWidget {
  Q_OBJECT
 public:
  CompetitionGradeSelector(const std::optional<QString>& grade, std::function<void(const QString&)> onChanged,
                           QWidget* parent = nullptr);
  // The owner's grade; a text equal to the one passed before changes nothing.
  void setGrade(const std::optional<QString>& grade);
  const QString& grade() const { return grade_; }
  bool showsV() const { return useV_; }
  bool noteShown() const;
  // The grades of the chips, "?" first.
  QStringList chipGrades() const;
  // The grade `grade` becomes in the chosen scale.
  static QString equivalentGradeForScale(const QString& grade, bool useV);

 private:
  void take(const std::optional<QString>& grade);
  void pick(const QString& grade);
  void switchScale(bool useV);
  void rebuildChips();
  void restyleChips();
  void showGradeInfo();

  std::function<void(const QString&)> onChanged_;
  std::optional<QString> given_;
  QString grade_;
  bool useV_ = false;
  bool noteOn_ = false;
  routes::editor::RouteScaleToggle* toggle_;
  QScrollArea* scroll_;
  QWidget* chipRow_;
  QHBoxLayout* chips_;
  QWidget* note_ = nullptr;
  QWidget* noteSlot_;
};

}  // namespace dorv::competitions

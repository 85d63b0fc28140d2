// Coarse difficulty levels: one level per V grade (level n is Vn), with the Font grades that fall
// on it, and the four difficulty categories that charts and the grade table group levels into.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/constants/grade_scales.h"

class QWidget;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::core {

struct GradeCategory {
  int first;
  int last;  // included
};

struct GradeUtils {
  GradeUtils() = delete;

  static constexpr int kMaxLevel = 17;

  // The Font text of each level 0..17 as stored ("6a/6a+" style is shown by the table sheet in
  // lower case; everywhere else upper-cased).
  static const QStringList& levelLabels();
  static const QList<GradeCategory>& categories();

  // The level of a grade text: upper-cased but not trimmed (callers trim). Font texts are looked
  // up first; "3" has no level; none for texts of neither table and for none.
  static std::optional<int> toLevel(const std::optional<QString>& grade);

  // The grade of `target` that a form shows for `grade` after a change of scale: "?" stays "?";
  // otherwise the first grade of the scale (in its order) on the grade's level, else the first of
  // the highest level below it, else the scale's first grade, which is also the answer for a text
  // without a level. Taking the first of a level makes a switch to the scale already shown lossy
  // on purpose ("7B+" gives "7B").
  static QString equivalentGradeForScale(const QString& grade, GradeScale target);

  // The catalogue label of the category that starts at `firstLevel`; empty for other values.
  static QString categoryLabel(const l10n::AppLocalizations& l10n, int firstLevel);
  static QString categoryLabel(const QWidget* context, int firstLevel);
};

}  // namespace dorv::core

// Grade texts as they are shown, counted and searched in either scale.
#pragma once

#include "core/constants/grade_scales.h"

#include <optional>

namespace dorv::core {

struct GradeFormat {
  GradeFormat() = delete;

  // "VB", or "V" with digits and at most one trailing "+" (trimmed, any case).
  static bool isV(const QString& grade);
  // The Font grade a text stands for: itself when it is one, else the nearest one by order.
  static QString fontKey(const QString& grade);
  // The text under which a grade is shown in the scale; unknown, projects and texts without an
  // order are shown as given.
  static QString label(const QString& grade, GradeScale scale);
  // The one grade of the scale under which a grade is counted in charts.
  static QString bucket(const QString& grade, GradeScale scale);
  // "V4" or "6B/6B+"; empty outside 0..17.
  static QString levelLabel(int level, GradeScale scale);
  // levelLabel cut before its first "/".
  static QString levelShort(int level, GradeScale scale);
  // The grade with its labels in both scales, so that a search in either scale finds it.
  static QString searchText(const std::optional<QString>& grade);
};

}  // namespace dorv::core

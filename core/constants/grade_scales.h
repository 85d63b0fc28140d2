// The two grade scales of the application and the fixed tables that place every grade text on one
// common numeric axis: Fontainebleau grades ("6A+"), V grades ("V5"), older and French texts
// ("5c", "4-"), the unknown grade "?" and projects ("P").
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dorv::core {

enum class GradeScale { font, v };

// "font" or "v".
QString gradeScaleId(GradeScale scale);
// `v` for exactly "v", `font` for anything else (none included).
GradeScale gradeScaleFromId(const std::optional<QString>& id);

// Stateless functions over grade texts.
struct GradeScales {
  GradeScales() = delete;

  // The 26 Fontainebleau grades, 4+ to 9C, in rising order.
  static const QStringList& fontGrades();
  // V0 to V17 in rising order.
  static const QStringList& vGrades();
  // The index in fontGrades() of a V grade ("VB" is the old name of V0); -1 for other texts.
  // The text must already be trimmed and upper-cased.
  static int vToFontIndex(const QString& upperV);

  // The position of a grade on the common axis: -1 for an empty or unknown grade, 9990 for a
  // project, 50 for a text that starts with no digit.
  static int order(const QString& grade);
  // None for empty, unknown and project grades and negative orders; else order().
  static std::optional<int> sortKey(const std::optional<QString>& grade);
  // Graded ones first in both directions; unknown and projects last, equal among themselves.
  static int compareForSort(const std::optional<QString>& a, const std::optional<QString>& b, bool descending);
  // The highest V grade whose order is not above the grade's; "V0" when none is.
  static QString vFor(const QString& grade);
  // The Font grade a V grade sits on; "4+" for "VB" and any text that is no V grade.
  static QString fontFor(const QString& vGrade);
  static bool isUnknown(const std::optional<QString>& grade);
  // "?" followed by the grades, for pickers that offer the unknown grade first.
  static QStringList withUnknown(const QStringList& grades);
};

}  // namespace dorv::core

/*
 * Places grade texts on one numeric axis and sorts and converts them by it. In order(), a Font
 * grade at index i gets 100 + 10 × i, a V grade takes the place of its Font equivalent, and other
 * texts get a number from a table or from their leading digits. sortKey(), compareForSort() and
 * vFor() all work on these numbers, while fontFor() goes straight through the V table.
 */
#include "core/constants/grade_scales.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace dorv::core {

namespace {

// The values are indexes into fontGrades(), so a grade inserted there shifts their meaning. V4 is
// 5, which is 6B; 6A+, 6B+, 6C+ and 7B+ have no V grade of their own.
const QHash<QString, int>& vIndexTable() {
  static const QHash<QString, int> table = {
      {"VB", 0},   {"V0", 0},   {"V1", 1},   {"V2", 2},   {"V3", 3},   {"V4", 5},   {"V5", 7},
      {"V6", 9},   {"V7", 10},  {"V8", 11},  {"V9", 13},  {"V10", 14}, {"V11", 15}, {"V12", 16},
      {"V13", 17}, {"V14", 18}, {"V15", 19}, {"V16", 20}, {"V17", 21},
  };
  return table;
}

// Texts of older and French scales that fall between or below the Font grades.
const QHash<QString, int>& legacyOrders() {
  // Keys are upper case because order() looks them up that way. 5A at 112 falls between 5 (110)
  // and 5+ (120).
  static const QHash<QString, int> table = {
      {"1", 10},    {"1+", 15},  {"2", 20},    {"2+", 25},  {"3", 30},         {"3+", 35},
      {"4-", 40},   {"4", 45},   {"5-", 105},  {"5A", 112}, {"5A+", 114},      {"5B", 116},
      {"5B+", 118}, {"5C", 122}, {"5C+", 125}, {"P", 9990}, {"PROJECT", 9990},
  };
  return table;
}

bool isProject(const QString& trimmed) {
  const QString upper = trimmed.toUpper();
  return upper == QLatin1String("P") || upper == QLatin1String("PROJECT");
}

}  // namespace

QString gradeScaleId(GradeScale scale) { return scale == GradeScale::v ? QStringLiteral("v") : QStringLiteral("font"); }

GradeScale gradeScaleFromId(const std::optional<QString>& id) {
  return id && *id == QLatin1String("v") ? GradeScale::v : GradeScale::font;
}

const QStringList& GradeScales::fontGrades() {
  static const QStringList grades = {"4+",  "5",   "5+",  "6A",  "6A+", "6B",  "6B+", "6C",  "6C+",
                                     "7A",  "7A+", "7B",  "7B+", "7C",  "7C+", "8A",  "8A+", "8B",
                                     "8B+", "8C",  "8C+", "9A",  "9A+", "9B",  "9B+", "9C"};
  return grades;
}

const QStringList& GradeScales::vGrades() {
  static const QStringList grades = [] {
    QStringList list;
    for (int i = 0; i <= 17; ++i) list << QStringLiteral("V%1").arg(i);
    return list;
  }();
  return grades;
}

int GradeScales::vToFontIndex(const QString& upperV) { return vIndexTable().value(upperV, -1); }

int GradeScales::order(const QString& grade) {
  const QString t = grade.trimmed();
  if (t.isEmpty() || t == QLatin1String("?")) return -1;
  const QString upper = t.toUpper();
  if (const int i = fontGrades().indexOf(upper); i >= 0) return 100 + 10 * i;
  if (const int j = vToFontIndex(upper); j >= 0) return 100 + 10 * j;
  if (upper == QLatin1String("V0+") || upper == QLatin1String("V0-")) return 100;
  if (const auto it = legacyOrders().constFind(upper); it != legacyOrders().constEnd()) return *it;

  // Reads the grade at the start of a longer text: 6A/6A+ gives 6A and so 130, while 7D gives only
  // 7, which is no Font grade and ends as 7 × 20 = 140.
  static const QRegularExpression leading(QStringLiteral("^(\\d+)([ABC])?([+-])?"));
  const QRegularExpressionMatch m = leading.match(upper);
  if (!m.hasMatch()) return 50;
  const QString joined = m.captured(1) + m.captured(2) + m.captured(3);
  if (const int i = fontGrades().indexOf(joined); i >= 0) return 100 + 10 * i;
  bool ok = false;
  const int digits = m.captured(1).toInt(&ok);
  // Grades are small numbers; a value whose ×20 would not fit counts as not fitting at all.
  if (!ok || digits > std::numeric_limits<int>::max() / 20) return 0;
  return digits * 20;
}

std::optional<int> GradeScales::sortKey(const std::optional<QString>& grade) {
  if (!grade) return std::nullopt;
  const QString t = grade->trimmed();
  // Projects have to be caught here, since order() would give them 9990 and place them above 9C.
  if (t.isEmpty() || t == QLatin1String("?") || isProject(t)) return std::nullopt;
  const int o = order(t);
  if (o < 0) return std::nullopt;
  return o;
}

int GradeScales::compareForSort(const std::optional<QString>& a, const std::optional<QString>& b, bool descending) {
  const auto ka = sortKey(a);
  const auto kb = sortKey(b);
  if (!ka && !kb) return 0;
  if (!ka) return 1;
  if (!kb) return -1;
  const int cmp = *ka < *kb ? -1 : (*ka > *kb ? 1 : 0);
  // Only two real keys are reversed; missing ones were settled above, so they stay last when
  // descending too.
  return descending ? -cmp : cmp;
}

QString GradeScales::vFor(const QString& grade) {
  const int o = order(grade);
  QString result = QStringLiteral("V0");
  // Relies on vGrades() rising, so that the last fit wins: 6A+ is 140, which keeps V3 (130) and
  // rules out V4 (150).
  for (const QString& v : vGrades()) {
    if (order(v) <= o) result = v;
  }
  return result;
}

QString GradeScales::fontFor(const QString& vGrade) {
  // A text that is no V grade gives -1, which is raised to 0; 25 is the last index of the Font
  // list.
  const int index = std::clamp(std::max(vToFontIndex(vGrade.trimmed().toUpper()), 0), 0, 25);
  return fontGrades().at(index);
}

bool GradeScales::isUnknown(const std::optional<QString>& grade) {
  return grade && grade->trimmed() == QLatin1String("?");
}

QStringList GradeScales::withUnknown(const QStringList& grades) {
  QStringList list{QStringLiteral("?")};
  list.append(grades);
  return list;
}

}  // namespace dorv::core

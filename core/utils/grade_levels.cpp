/*
 * Maps Font and V grades onto one shared level scale from 0 to 17 and uses it to convert between
 * them. toLevel is the common step: equivalentGradeForScale compares the levels of the source
 * grade and of the target's candidates. The level labels and categories describe the same scale,
 * so all these tables must change together.
 */
#include "core/utils/grade_levels.h"

#include "core/localization/app_localizations_x.h"
#include "l10n/app_localizations.h"

#include <QHash>

namespace dorv::core {

namespace {

// Several grades may share a level, as "6A" and "6A+" share 3. The value -1 marks a grade that is
// recognised but has no level. Keys are upper case to suit toLevel.
const QHash<QString, int>& fontLevels() {
  static const QHash<QString, int> table = {
      {"?", 0},   {"3", -1},   {"4", 0},   {"4+", 0},   {"5", 1},   {"5+", 2},   {"6A", 3},  {"6A+", 3},
      {"6B", 4},  {"6B+", 4},  {"6C", 5},  {"6C+", 5},  {"7A", 6},  {"7A+", 7},  {"7B", 8},  {"7B+", 8},
      {"7C", 9},  {"7C+", 10}, {"8A", 11}, {"8A+", 12}, {"8B", 13}, {"8B+", 14}, {"8C", 15}, {"8C+", 16},
      {"9A", 17}, {"9A+", 17}, {"9B", 17}, {"9B+", 17}, {"9C", 17},
  };
  return table;
}

const QHash<QString, int>& vLevels() {
  static const QHash<QString, int> table = [] {
    QHash<QString, int> t{{"VB", 0}, {"V0", 0}, {"V0+", 0}};
    for (int i = 1; i <= 17; ++i) t.insert(QStringLiteral("V%1").arg(i), i);
    return t;
  }();
  return table;
}

}  // namespace

// The position in the list is the level: "6a/6a+" is at index 3 and "9a" at 17.
const QStringList& GradeUtils::levelLabels() {
  static const QStringList labels = {"4+", "5",   "5+", "6a/6a+", "6b/6b+", "6c/6c+", "7a", "7a+", "7b/7b+",
                                     "7c", "7c+", "8a", "8a+",    "8b",     "8b+",    "8c", "8c+", "9a"};
  return labels;
}

// First and last level of each category, both included. The ranges join without gaps from 0 to 17,
// and categoryLabel switches on the first levels.
const QList<GradeCategory>& GradeUtils::categories() {
  static const QList<GradeCategory> list = {{0, 2}, {3, 6}, {7, 10}, {11, 17}};
  return list;
}

std::optional<int> GradeUtils::toLevel(const std::optional<QString>& grade) {
  if (!grade) return std::nullopt;
  // Case is ignored but blanks are not removed; equivalentGradeForScale trims before it calls.
  const QString upper = grade->toUpper();
  if (const auto it = fontLevels().constFind(upper); it != fontLevels().constEnd()) {
    if (*it < 0) return std::nullopt;
    return *it;
  }
  if (const auto it = vLevels().constFind(upper); it != vLevels().constEnd()) return *it;
  return std::nullopt;
}

QString GradeUtils::equivalentGradeForScale(const QString& grade, GradeScale target) {
  const QString trimmed = grade.trimmed();
  // Must come before toLevel, because the Font table gives "?" level 0, the same as "4".
  if (GradeScales::isUnknown(trimmed)) return QStringLiteral("?");
  const QStringList& scale = target == GradeScale::v ? GradeScales::vGrades() : GradeScales::fontGrades();
  const std::optional<int> level = toLevel(trimmed);
  if (!level) return scale.first();
  std::optional<QString> below;
  std::optional<int> belowLevel;
  for (const QString& candidate : scale) {
    const std::optional<int> at = toLevel(candidate);
    if (!at) continue;
    // The first grade at the level wins where several share it.
    if (*at == *level) return candidate;
    // Remembers the nearest lower level in case none is equal; the strict comparison keeps the
    // first grade found at that level.
    if (*at < *level && (!belowLevel || *at > *belowLevel)) {
      belowLevel = at;
      below = candidate;
    }
  }
  return below.value_or(scale.first());
}

QString GradeUtils::categoryLabel(const l10n::AppLocalizations& l10n, int firstLevel) {
  switch (firstLevel) {
    case 0:
      return l10n.gradeCategoryBeginner();
    case 3:
      return l10n.gradeCategoryIntermediate();
    case 7:
      return l10n.gradeCategoryAdvanced();
    case 11:
      return l10n.gradeCategoryPro();
    default:
      return {};
  }
}

QString GradeUtils::categoryLabel(const QWidget* context, int firstLevel) {
  return categoryLabel(l10nOf(context), firstLevel);
}

}  // namespace dorv::core

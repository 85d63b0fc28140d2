/*
 * Converts grade texts between the V and Font scales for display, chart counting and search. Input
 * is trimmed and matched without regard to case, then routed by whether it is a V text and by its
 * numeric order. Font texts reach the V scale through the nearest listed Font grade; V texts reach
 * Font through a level or a direct lookup. The methods hold no state apart from one compiled
 * pattern.
 */
#include "core/grade/grade_format.h"

#include "core/utils/grade_levels.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dorv::core {

namespace {

// Expects text that is already trimmed.
bool isProjectText(const QString& trimmed) {
  const QString upper = trimmed.toUpper();
  return upper == QLatin1String("P") || upper == QLatin1String("PROJECT");
}

}  // namespace

bool GradeFormat::isV(const QString& grade) {
  static const QRegularExpression pattern(QStringLiteral("^V\\d+\\+?$"));
  const QString upper = grade.trimmed().toUpper();
  return upper == QLatin1String("VB") || pattern.match(upper).hasMatch();
}

QString GradeFormat::fontKey(const QString& grade) {
  const QString upper = grade.trimmed().toUpper();
  const QStringList& fonts = GradeScales::fontGrades();
  if (fonts.contains(upper)) return upper;
  // std::round takes halves away from zero.
  const double index = std::round((GradeScales::order(grade) - 100) / 10.0);
  // Order 134 gives 3.4 and index 3; 135 gives 3.5 and index 4. The clamp holds outlying orders to
  // the ends, and at() needs a list of at least 26 grades.
  return fonts.at(static_cast<int>(std::clamp(index, 0.0, 25.0)));
}

QString GradeFormat::label(const QString& grade, GradeScale scale) {
  const QString t = grade.trimmed();
  // Returns the original text, not the trimmed one, so such input is shown untouched.
  if (t.isEmpty() || t == QLatin1String("?") || isProjectText(t) || GradeScales::order(t) < 0) return grade;
  if (scale == GradeScale::v) {
    if (isV(t)) {
      const QString upper = t.toUpper();
      return upper == QLatin1String("VB") ? QStringLiteral("V0") : upper;
    }
    // Only orders from 100 up are converted through fontKey; lower ones stay as given.
    if (GradeScales::order(t) > 99) return GradeScales::vFor(fontKey(t));
    return grade;
  }
  if (!isV(t)) return grade.toUpper();
  const auto level = GradeUtils::toLevel(t.toUpper());
  if (!level) return grade;
  return GradeUtils::levelLabels().at(*level).toUpper();
}

QString GradeFormat::bucket(const QString& grade, GradeScale scale) {
  const QString t = grade.trimmed();
  if (t.isEmpty()) return {};
  if (t == QLatin1String("?") || GradeScales::order(t) < 0) return t;
  // Unlike label, which may show a range with a slash, a V text is looked up through fontFor.
  if (scale == GradeScale::font) return isV(t) ? GradeScales::fontFor(t.toUpper()) : t.toUpper();
  if (isV(t)) return label(t, GradeScale::v);
  if (GradeScales::order(t) > 99) return GradeScales::vFor(fontKey(t));
  return t;
}

QString GradeFormat::levelLabel(int level, GradeScale scale) {
  if (level < 0 || level > GradeUtils::kMaxLevel) return {};
  if (scale == GradeScale::v) return QStringLiteral("V%1").arg(level);
  return GradeUtils::levelLabels().at(level).toUpper();
}

QString GradeFormat::levelShort(int level, GradeScale scale) {
  const QString full = levelLabel(level, scale);
  const int slash = full.indexOf(QLatin1Char('/'));
  // "6B/6B+" becomes "6B"; V labels have no slash and pass whole, as does the empty text.
  return slash < 0 ? full : full.left(slash);
}

QString GradeFormat::searchText(const std::optional<QString>& grade) {
  if (!grade) return {};
  const QString t = grade->trimmed();
  if (t.isEmpty()) return {};
  // For "v4" this gives "v4", its Font label and "V4", separated by spaces.
  return t + QLatin1Char(' ') + label(t, GradeScale::font) + QLatin1Char(' ') + label(t, GradeScale::v);
}

}  // namespace dorv::core

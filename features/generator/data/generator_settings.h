// What the user has chosen for the route generator, kept on the device between runs: a grade range
// on the Font or the V scale, the options every route starts from and the options drawn anew for
// each route. A value is immutable; every change makes a new one.
//
//   auto s = GeneratorSettings::recommended().withRange(3, 9);
//   auto [label, options] = s.pick(random);   // one route's grade and options
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <utility>

#include "features/generator/domain/generator_options.h"

namespace dorv::core {
class RandomSource;
}

namespace dorv::generator {

// The options drawn per route, in their stored and drawing order.
enum class RandomSetting { shape = 0, band, density, feetAngle, start, tops };
QString nameOf(RandomSetting value);

struct FontGrade {
  const char* label;
  double v;
};
// The Font scale: the row number is the grade index, each row with the V value generated at.
extern const std::array<FontGrade, 20> fontGrades;

// The draws `pick` takes, so that tests can script them.
class GeneratorDraws {
 public:
  virtual ~GeneratorDraws() = default;
  virtual int nextInt(int bound) = 0;  // 0 .. bound - 1
  virtual double nextDouble() = 0;     // [0, 1)
};

class GeneratorSettings {
 public:
  static inline const QString kPreferenceKey = QStringLiteral("generator_settings_v2");

  QList<RandomSetting> random;  // insertion-ordered, no repeats
  GeneratorOptions options;     // level and fineLevel carry the low end of the range
  bool useV = false;
  int span = 0;  // 0..30 grade indices from the low end to the high end
  QString font = QStringLiteral("6A");
  // The template a custom path was drawn on: its metres belong to that wall alone. Kept in memory
  // only, like the path itself (neither is stored).
  QString pathTemplateId;

  int fontIndex() const;
  int lowIndex() const;
  int highIndex() const;
  double levelAt(int index) const;
  QString labelAt(int index) const;
  QString grade() const;
  QString rangeLabel() const;
  bool isRandom(RandomSetting setting) const { return random.contains(setting); }

  GeneratorSettings withOptions(const GeneratorOptions& next) const;
  // The settings with the custom path drawn on `templateId`.
  GeneratorSettings withCustomPath(const QList<QPointF>& path, const QString& templateId) const;
  // The settings fit for a generator screen of `templateId`: a custom path drawn on another
  // template (or on none known) gives way to the direct shape without a path; unchanged otherwise.
  GeneratorSettings forTemplate(const QString& templateId) const;
  GeneratorSettings withRandom(RandomSetting setting, bool on) const;
  GeneratorSettings withFont(const QString& label) const;
  GeneratorSettings withV(int level) const;
  GeneratorSettings _withSpan(int n) const;
  // The ends may come in either order.
  GeneratorSettings withRange(int a, int b) const;
  // Keeps the range as close as the other scale allows.
  GeneratorSettings withScale(bool toV) const;

  // The Font label whose V value is nearest to v; ties go to the easier grade.
  static QString fontForLevel(double v);
  static GeneratorSettings recommended();

  // One new route's grade label and options, drawing from `draws` in a fixed order.
  std::pair<QString, GeneratorOptions> pick(GeneratorDraws& draws) const;
  std::pair<QString, GeneratorOptions> pick(core::RandomSource& random) const;
  GeneratorOptions _randomize(const GeneratorOptions& base, GeneratorDraws& draws) const;
  // Another of the shapes a random draw picks from than `instead` (any of them when it is none of
  // them): for a route whose drawn shape cannot be built on the wall.
  static RouteShape redrawShape(RouteShape instead, core::RandomSource& random);

  QJsonObject toJson() const;
  // The stored text: the keys of toJson in their fixed order.
  QString toJsonText() const;
  // Never fails: a missing or mistyped key takes its default, a number out of range its clamp.
  static GeneratorSettings fromJson(const QJsonObject& json);
  // `recommended` for anything that is not a JSON object.
  static GeneratorSettings fromStoredText(const QString& text);

  bool operator==(const GeneratorSettings& other) const = default;
};

}  // namespace dorv::generator

// What goes into one generation and what comes out of it: the options, the generated route with
// its holds, its jump and its notes, and the enumerations they use. All plain values that a
// background worker can be handed as copies.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <limits>
#include <optional>

#include "features/generator/domain/wall_template.h"

namespace dorv::generator {

// tracking: the generator chooses (and marks) the feet; allFeet: any hold serves as a foot.
enum class FeetRule { tracking = 0, allFeet = 1 };
enum class RouteShape { direct = 0, diagonalLeft, diagonalRight, arc, reverseArc, zigzag, random, custom };
enum class GenRole { start = 0, move, foot, dynoFoot, top, zone };
enum class GenNote { zoneTooShort = 0, mediumGripUsed, noFeetHolds, secondFootMissing, dynoMissing };
enum class GenFailure { fewHolds = 0, cannotBuild, unexpected };

// "FeetRule.tracking": the type's name, a point and the value's name.
QString toString(FeetRule value);
QString toString(RouteShape value);
QString toString(GenRole value);
QString toString(GenNote value);
QString toString(GenFailure value);
// The value's own name ("tracking"), as settings store it.
QString nameOf(FeetRule value);
QString nameOf(RouteShape value);
QString nameOf(GenNote value);

class GeneratorOptions {
 public:
  double density = 0.5;   // 0..1, 0.5 neutral
  double feetAngle = 40;  // degrees, the opening of the foot triangle under a hand
  bool dyno = false;
  bool campus = false;
  double corridor = 0.22;           // relative width of the band around the path
  double bulge = 0;                 // extra band width at the path's middle
  QList<QPointF> customPath;        // wall metres; empty unless drawn
  int level = 3;                    // V grade, 0..15
  std::optional<double> fineLevel;  // replaces `level` where set
  FeetRule feet = FeetRule::tracking;
  int startHands = 2;
  int startFeet = 1;
  RouteShape shape = RouteShape::direct;
  int tops = 1;
  bool zone = false;

  // The difficulty as a fraction: 0 for V0, 1 for V15.
  double t() const;
  // `fineLevel` where set, else `level`.
  double effectiveLevel() const { return fineLevel ? *fineLevel : double(level); }
  bool usesFeet() const { return feet == FeetRule::tracking && !campus; }

  struct Changes {
    std::optional<double> bulge;
    std::optional<bool> campus;
    bool clearFineLevel = false;  // wins over a given fineLevel
    std::optional<double> corridor;
    std::optional<QList<QPointF>> customPath;
    std::optional<double> density;
    std::optional<bool> dyno;
    std::optional<FeetRule> feet;
    std::optional<double> feetAngle;
    std::optional<double> fineLevel;
    std::optional<int> level;
    std::optional<RouteShape> shape;
    std::optional<int> startFeet;
    std::optional<int> startHands;
    std::optional<int> tops;
    std::optional<bool> zone;
  };
  GeneratorOptions copyWith(const Changes& c) const;

  // Every field equal, the custom paths point by point.
  bool operator==(const GeneratorOptions& other) const;
  static bool _samePath(const QList<QPointF>& a, const QList<QPointF>& b);
};

// Over the custom path's length only, not its points.
size_t qHash(const GeneratorOptions& options, size_t seed = 0);

struct GenPoint {
  double x = 0;  // photo fractions
  double y = 0;
  GenRole role = GenRole::move;
  std::optional<Polygon> outline;
  int size = 1;

  bool operator==(const GenPoint&) const = default;
};

struct DynoInfo {
  QPointF from;                      // photo fractions of the launch hold
  QPointF to;                        // of the target hold
  std::optional<QPointF> otherHand;  // none: a one-hand jump
  QList<QPointF> feet;               // main foot, second foot, foot below the target
  double spans = 0;                  // jump length over the reach
  int relax = 0;                     // 0 is the strict search

  bool operator==(const DynoInfo&) const = default;
};

// A foot area the tracking-feet step examined (wall metres), and whether a foot was put in it.
struct FootArea {
  QList<QPointF> polygon;
  bool used = false;

  bool operator==(const FootArea&) const = default;
};

struct GeneratedRoute {
  QList<QPointF> pathPoints;  // wall metres
  QList<FootArea> areas;
  std::optional<DynoInfo> dyno;
  qint64 seed = 0;
  GeneratorOptions options;
  QList<GenPoint> points;  // start hands, moves, tops, start feet, tracking feet, jump feet
  QList<GenNote> notes;
  double score = -std::numeric_limits<double>::infinity();  // 0 is best
  std::optional<GenFailure> failure;

  int handMoves() const;
  bool failed() const { return failure.has_value(); }

  // A result without a route: nothing but the seed, the options and why.
  static GeneratedRoute failedWith(GenFailure why, qint64 seed, GeneratorOptions options);
};

}  // namespace dorv::generator

// A wall template: the measured description of one part of a wall from which routes are generated
// (its photo, profile, arm-span circle, holds and zones), with what it still lacks, its zone tests
// and its document form. Every position is a fraction of the template photo: x 0..1 from the left
// edge, y 0..1 from the top edge (smaller y is higher on the wall). All types are values; a change
// builds a new value through copyWith.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>

#include "platform/docdb/value.h"

namespace dorv::generator {

using platform::docdb::Map;
using platform::docdb::Value;

// A flat list of points x0, y0, x1, y1, ... closed from the last point back to the first.
using Polygon = QList<double>;

enum class HoldGrip { easy = 0, medium = 1, hard = 2 };

// What keeps a template from generating, in the order `missing` lists them.
enum class TemplateGap { name = 0, photo = 1, fewHolds = 2, noTopHold = 3, fewHandHolds = 4 };

// A zone's border. A horizontal line runs from (0, left) to (1, right); a vertical one from
// (left, 0) to (right, 1), the wall's top lying to its right when `toRight`, else to its left.
struct ZoneLine {
  double left = 0;
  double right = 0;
  bool vertical = false;
  bool toRight = true;

  // The line's height at x (horizontal) or its position at y (vertical).
  double valueAt(double x, double y) const;
  // y minus the height at x (horizontal), x minus the position at y (vertical); 0 is on the line.
  double side(double x, double y) const;
  // On the upper side (toward the wall's top) or on the line; a point on it is above and below.
  bool isAbove(double x, double y) const;
  bool isBelow(double x, double y) const;
  // The four corners of the photo's region on the upper side of the line.
  std::array<QPointF, 4> zonePolygon() const;

  struct Changes {
    std::optional<double> left;
    std::optional<double> right;
    std::optional<bool> toRight;
  };
  // `vertical` is always kept.
  ZoneLine copyWith(const Changes& c) const;

  bool operator==(const ZoneLine&) const = default;

  Map toMap() const;
  // The line of a stored value; `fallback` whole when it is not a map or "l" or "r" is unreadable.
  static ZoneLine fromMap(const Value& stored, const ZoneLine& fallback);
};

size_t qHash(const ZoneLine& line, size_t seed = 0);

// One section of the wall's profile: metres along the wall, degrees from vertical (positive
// overhangs, negative is a slab).
struct WallSection {
  double length = 0;
  double angleDeg = 0;

  WallSection copyWith(std::optional<double> newLength = std::nullopt,
                       std::optional<double> newAngleDeg = std::nullopt) const;
};

// The climber's arm span drawn on the photo; `r` is a fraction of the photo width.
struct ReachCircle {
  double x = 0.5;
  double y = 0.55;
  double r = 0.3;

  struct Changes {
    std::optional<double> r;
    std::optional<double> x;
    std::optional<double> y;
  };
  // No clamping.
  ReachCircle copyWith(const Changes& c) const;

  Map toMap() const;
  static ReachCircle fromMap(const Value& stored);
};

struct TemplateHold {
  double x = 0;
  double y = 0;
  HoldGrip grip = HoldGrip::medium;
  int size = 1;                    // of a dot hold: 0 small, 1 normal, 2 large
  std::optional<Polygon> outline;  // at least 3 points; none for a dot hold

  // The hold's radius on the photo: from the outline's area, else from the size class.
  double photoRadius() const;

  struct Changes {
    std::optional<HoldGrip> grip;
    std::optional<double> x;
    std::optional<double> y;
  };
  // Keeps `size`. A moved hold takes its outline along, each shifted coordinate clamped to 0..1 (so
  // an outline pushed against the photo's edge stays squashed when it moves back).
  TemplateHold copyWith(const Changes& c) const;

  Map toMap() const;
  // None for a map without a readable position.
  static std::optional<TemplateHold> fromMap(const Value& stored);
};

class WallTemplate {
 public:
  QString id;
  QString wallId;
  QString authorId;
  QString name;
  std::optional<double> mapX;
  std::optional<double> mapY;
  std::optional<ZoneLine> startLo;
  std::optional<ZoneLine> startHi;
  qint64 routeCount = 0;
  std::optional<QDateTime> createdAt;
  QString authorName;
  QString photoUrl;
  int photoW = 0;
  int photoH = 0;
  std::optional<QString> camMake;
  std::optional<QString> camModel;
  std::optional<double> focalMm;
  std::optional<double> focal35;
  bool wideLens = false;
  QList<double> bounds;  // floor line first, strictly decreasing, one more than `sections`
  QList<WallSection> sections;
  ReachCircle reach;
  QList<TemplateHold> holds;
  ZoneLine feet;
  ZoneLine top;
  std::optional<QDateTime> updatedAt;
  std::optional<Polygon> startArea;
  std::optional<Polygon> feetArea;
  std::optional<Polygon> topArea;

  bool hasPhoto() const { return !photoUrl.isEmpty(); }
  double totalLengthM() const;
  template <typename Test>
  int countWhere(Test test) const {
    int n = 0;
    for (const TemplateHold& h : holds)
      if (test(h)) ++n;
    return n;
  }
  int feetHolds() const;
  int topHolds() const;
  // Holds counted in neither the feet nor the top zone (a hold in both counts twice against it).
  int handHolds() const;
  QList<TemplateGap> missing() const;
  bool isReady() const { return missing().isEmpty(); }
  // Trimmed, inner white space runs made one space, the first character upper-cased.
  static QString cleanName(const QString& typed);

  bool inStartZone(double x, double y) const;
  bool inStartBand(double x, double y) const;
  bool inFeetZone(double x, double y) const;
  bool inTopZone(double x, double y) const;

  struct Changes {
    std::optional<QString> name;
    std::optional<double> mapX;
    std::optional<double> mapY;
    std::optional<ZoneLine> startLo;
    std::optional<ZoneLine> startHi;
    std::optional<Polygon> startArea;
    std::optional<Polygon> feetArea;
    std::optional<Polygon> topArea;
    std::optional<QString> photoUrl;
    std::optional<int> photoW;
    std::optional<int> photoH;
    std::optional<QString> camMake;
    std::optional<QString> camModel;
    std::optional<double> focalMm;
    std::optional<double> focal35;
    std::optional<bool> wideLens;
    std::optional<QList<double>> bounds;
    std::optional<QList<WallSection>> sections;
    std::optional<ReachCircle> reach;
    std::optional<QList<TemplateHold>> holds;
    std::optional<ZoneLine> feet;
    std::optional<ZoneLine> top;
    // The camera facts become exactly those given here (none where not given).
    bool clearCamera = false;
    // The area becomes none, whatever area is given.
    bool clearStartArea = false;
    bool clearFeetArea = false;
    bool clearTopArea = false;
  };
  // A given value replaces its field; id, wallId, authorId, routeCount, createdAt, authorName and
  // updatedAt are always kept.
  WallTemplate copyWith(const Changes& c) const;

  // The stored document without "routeCount", "createdAt" and "updatedAt"; only plain values, so
  // that its JSON tells whether a template changed.
  Map toMap() const;
  // Never fails on content: every missing or malformed field takes its default or fallback.
  static WallTemplate fromMap(const QString& id, const Map& data);

  // The finite numbers of a stored list (numeric texts included), in order; others are dropped.
  static QList<double> doubles(const Value& stored);
  // An area of 3 to 40 points, each coordinate clamped to -0.5..1.5; none otherwise.
  static std::optional<Polygon> area(const Value& stored);
};

// Rounded to `places` decimals, halves away from zero.
double roundTo(double value, int places);

}  // namespace dorv::generator

/*
 * Reads and writes the photo look as JSON and defines the order and names of the photo views.
 * Reading is lenient: numbers are clamped or replaced by defaults and unknown view names are
 * dropped, but a "cycle" that is not a list throws. The view list fixes the order of each
 * normalized cycle, and the same names serve both directions, so written text can be read back.
 */
#include "core/photo_look/photo_look.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace dorv::core {

namespace {

// Accepts whole numbers only: 2.0 gives 2, while 2.5, a string or a missing value gives none. The
// clamp comes before the cast because converting a double outside the int range is undefined.
std::optional<int> integerOf(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  if (!std::isfinite(d) || std::floor(d) != d) return std::nullopt;
  return static_cast<int>(std::clamp(d, -1e9, 1e9));
}

int clampedOr(const QJsonValue& value, int low, int high, int fallback) {
  const auto i = integerOf(value);
  return i ? std::clamp(*i, low, high) : fallback;
}

}  // namespace

const QList<PhotoView>& PhotoViewX::all() {
  static const QList<PhotoView> views = {PhotoView::route, PhotoView::dim25, PhotoView::dim50, PhotoView::dim75,
                                         PhotoView::plain};
  return views;
}

int PhotoViewX::dimPercent(PhotoView view) {
  switch (view) {
    case PhotoView::dim25:
      return 25;
    case PhotoView::dim50:
      return 50;
    case PhotoView::dim75:
      return 75;
    default:
      return 0;
  }
}

QString PhotoViewX::name(PhotoView view) {
  switch (view) {
    case PhotoView::route:
      return QStringLiteral("route");
    case PhotoView::dim25:
      return QStringLiteral("dim25");
    case PhotoView::dim50:
      return QStringLiteral("dim50");
    case PhotoView::dim75:
      return QStringLiteral("dim75");
    case PhotoView::plain:
      return QStringLiteral("plain");
  }
  return {};
}

std::optional<PhotoView> PhotoViewX::fromName(const QString& name) {
  for (PhotoView v : all()) {
    if (PhotoViewX::name(v) == name) return v;
  }
  return std::nullopt;
}

// Walks the fixed list rather than the input, which sorts the views, drops duplicates and always
// includes route: dim50, dim25, dim50 becomes route, dim25, dim50.
QList<PhotoView> PhotoLook::normalizedCycle(const QList<PhotoView>& views) {
  QList<PhotoView> out;
  for (PhotoView v : PhotoViewX::all()) {
    if (v == PhotoView::route || views.contains(v)) out << v;
  }
  return out;
}

// Values are taken as given, with no clamping and no normalizing of the cycle, so the caller must
// pass valid ones.
PhotoLook PhotoLook::copyWith(const Changes& c) const {
  PhotoLook next = *this;
  if (c.cycle) next.cycle = *c.cycle;
  if (c.view) next.view = *c.view;
  if (c.saturation) next.saturation = *c.saturation;
  if (c.sharpness) next.sharpness = *c.sharpness;
  if (c.shadows) next.shadows = *c.shadows;
  if (c.brightness) next.brightness = *c.brightness;
  if (c.focus) next.focus = *c.focus;
  return next;
}

PhotoLook PhotoLook::fromJson(const QJsonValue& json) {
  PhotoLook look;
  if (!json.isObject()) return look;
  const QJsonObject o = json.toObject();
  if (o.contains(QLatin1String("cycle"))) {
    const QJsonValue cycle = o.value(QLatin1String("cycle"));
    // A present null also ends here; only an absent key keeps the default cycle.
    if (!cycle.isArray()) throw PhotoLookDecodeError("\"cycle\" is not a list");
    QList<PhotoView> views;
    for (const QJsonValue& entry : cycle.toArray()) {
      if (const auto v = PhotoViewX::fromName(entry.toString())) views << *v;
    }
    look.cycle = normalizedCycle(views);
  }
  // The view is not checked against the cycle, so it may be one the cycle leaves out.
  look.view = PhotoViewX::fromName(o.value(QLatin1String("view")).toString()).value_or(PhotoView::route);
  look.saturation = clampedOr(o.value(QLatin1String("sat")), -100, 100, 10);
  look.shadows = clampedOr(o.value(QLatin1String("shadows")), -100, 100, 0);
  look.brightness = clampedOr(o.value(QLatin1String("bright")), -100, 100, 0);
  // A negative value becomes 0, not the default: -20 gives 0, a missing value 30.
  look.sharpness = std::clamp(clampedOr(o.value(QLatin1String("sharp")), -100, 100, 30), 0, 100);
  const QJsonValue focus = o.value(QLatin1String("focus"));
  look.focus = focus.isBool() ? focus.toBool() : true;
  return look;
}

QString PhotoLook::toJsonText() const {
  // Written by hand: QJsonObject would sort the keys.
  QStringList names;
  for (PhotoView v : cycle) names << QLatin1Char('"') + PhotoViewX::name(v) + QLatin1Char('"');
  // Each later arg() fills the lowest marker left, so the calls must follow the order of %3 to %7.
  return QStringLiteral(
             "{\"cycle\":[%1],\"view\":\"%2\",\"sat\":%3,\"sharp\":%4,\"shadows\":%5,\"bright\":%6,\"focus\":%7}")
      .arg(names.join(QLatin1Char(',')), PhotoViewX::name(view))
      .arg(saturation)
      .arg(sharpness)
      .arg(shadows)
      .arg(brightness)
      .arg(focus ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace dorv::core

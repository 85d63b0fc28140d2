#include "features/routes/domain/landscape_edit.h"

#include "features/routes/domain/route_merge.h"

#include <algorithm>

namespace dorv::routes {

namespace {
int clampIndex(int index, int count) { return std::clamp(index, 0, std::max(0, count - 1)); }
}  // namespace

bool LandscapeResult::operator==(const LandscapeResult& other) const {
  return addPhoto == other.addPhoto && index == other.index && pointsEqual(points, other.points);
}

LandscapeEdit::LandscapeEdit(int photoCount, int index, QList<RoutePoint> points, HoldToolChoice tool)
    : photoCount_(std::max(0, photoCount)),
      openedIndex_(index),
      index_(clampIndex(index, photoCount)),
      points_(std::move(points)),
      tool_(tool) {}

QList<RoutePoint> LandscapeEdit::current() const { return holdsOfPhoto(points_, index_); }

void LandscapeEdit::selectPhoto(int index) { index_ = clampIndex(index, photoCount_); }

void LandscapeEdit::applyCurrent(const QList<RoutePoint>& holds) {
  points_ = replaceHoldsOfPhoto(points_, index_, holds);
  changed_ = true;
}

LandscapeEdit::Leave LandscapeEdit::leave(bool addPhoto) {
  if (leaving_) return {};
  leaving_ = true;
  Leave out;
  out.proceed = true;
  // Compared with the index asked for, so that an index beyond the last photo that opened on the
  // last one counts as a change of photo: the caller then learns which photo is shown.
  if (addPhoto || changed_ || index_ != openedIndex_) out.result = LandscapeResult{addPhoto, points_, index_};
  return out;
}

}  // namespace dorv::routes

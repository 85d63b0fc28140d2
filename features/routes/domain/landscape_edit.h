// What the landscape hold editor edits and hands back, and the editing itself without the view:
// a copy of the route's holds over all photos, the photo shown, the tool choice, and the one
// close that decides whether there is anything to hand back.
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/hold_tool_choice.h"

#include <QList>
#include <QString>

#include <optional>

namespace dorv::routes {

// One photo as its owner holds it: a local file, or the address of an uploaded photo.
struct LandscapePhoto {
  std::optional<QString> file;
  std::optional<QString> url;
  // The file's path when there is a file, else the address.
  QString key() const { return file ? *file : url.value_or(QString()); }
  bool operator==(const LandscapePhoto&) const = default;
};

struct LandscapeResult {
  bool addPhoto = false;     // the user asked to add a photo
  QList<RoutePoint> points;  // the complete hold list, every photo
  int index = 0;             // the photo shown last
  // Holds compared as pointsEqual does (position, type, size and photo).
  bool operator==(const LandscapeResult& other) const;
};

class LandscapeEdit {
 public:
  LandscapeEdit(int photoCount, int index, QList<RoutePoint> points, HoldToolChoice tool);

  int photoCount() const { return photoCount_; }
  int index() const { return index_; }
  const QList<RoutePoint>& points() const { return points_; }
  const HoldToolChoice& tool() const { return tool_; }
  bool changed() const { return changed_; }
  bool leaving() const { return leaving_; }

  // The holds of the photo shown, in list order.
  QList<RoutePoint> current() const;

  void setTool(HoldToolChoice tool) { tool_ = tool; }
  // A photo chosen in the photo row (kept within the photos).
  void selectPhoto(int index);
  // The complete new holds of the photo shown: they follow the holds of every other photo.
  void applyCurrent(const QList<RoutePoint>& holds);

  struct Leave {
    bool proceed = false;                   // false: already leaving, the tap is ignored
    std::optional<LandscapeResult> result;  // none: nothing to hand back
  };
  // The first call leaves (with a result when a photo is to be added, a hold changed or another
  // photo is shown than at the start); every later call is ignored.
  Leave leave(bool addPhoto = false);

 private:
  int photoCount_;
  int openedIndex_;
  int index_;
  QList<RoutePoint> points_;
  HoldToolChoice tool_;
  bool changed_ = false;
  bool leaving_ = false;
};

}  // namespace dorv::routes

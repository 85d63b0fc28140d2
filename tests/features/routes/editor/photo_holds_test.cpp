// The photos of an edited route with their holds: adding, removing and cropping photos keeps every
// hold on its photo and the current photo in range.
#include "features/routes/domain/editor/photo_holds.h"

#include <gtest/gtest.h>

#include <functional>

namespace dorv::routes::editor {
namespace {

// A hold told apart by its y (which the crops below keep) on photo `photo`, at x.
RoutePoint hold(double y, int photo, double x = 0.5) {
  RoutePoint p;
  p.x = x;
  p.y = y;
  p.photoIndex = photo;
  return p;
}

// What the cases compare of a hold. The defaulted == is exact on the doubles, and x is 0.5 unless
// stated, so the cases give it only where a crop has moved the hold.
struct Hold {
  double y;
  int photo;
  double x = 0.5;
  bool operator==(const Hold&) const = default;
};

std::vector<Hold> holdsOf(const PhotoHolds& photos) {
  // Kept in list order, so the cases also check that an operation does not shuffle the holds.
  std::vector<Hold> out;
  for (const RoutePoint& p : photos.points) out.push_back({p.y, p.photoIndex, p.x});
  return out;
}

// Two stored photos and one new file, photo 1 shown; photo 1 has two holds.
PhotoHolds threePhotos() { return {{"u0", "u1"}, {"f2"}, {hold(0.1, 0), hold(0.2, 1), hold(0.3, 2), hold(0.4, 1)}, 1}; }

// Five photos is the limit. Stored photos are counted before new files, so "f3" is photo 3 and the
// current photo 4 is "f4".
PhotoHolds fivePhotos() { return {{"u0", "u1", "u2"}, {"f3", "f4"}, {hold(0.1, 4)}, 4}; }

TEST(PhotoHoldsTest, OperationsKeepTheHoldsWithTheirPhotos) {
  // Cropping to the left half doubles x and leaves y alone: 0.25 becomes 0.5, and 0.5, on the
  // crop's right edge, becomes 1.0.
  const CropRect leftHalf{0, 0, 0.5, 1};
  struct Case {
    const char* name;
    PhotoHolds start;
    // Returns whether the change was accepted. Operations without a result of their own are
    // wrapped to return true.
    std::function<bool(PhotoHolds&)> change;
    bool accepted;
    QStringList urls, files;
    std::vector<Hold> holds;
    int current;
  };
  const Case cases[] = {
      {"the current photo's holds replaced: the others keep their order, these follow",
       threePhotos(),
       [](PhotoHolds& p) {
         // The hold claims photo 7 but ends up on photo 1: the current photo's index overrides the
         // one passed in.
         p.replaceCurrentPoints({hold(0.9, 7)});
         return true;
       },
       true,
       {"u0", "u1"},
       {"f2"},
       {{0.1, 0}, {0.3, 2}, {0.9, 1}},
       1},
      {"a file added: the last photo and the current one",
       threePhotos(),
       [](PhotoHolds& p) { return p.addPhotoFile("f3"); },
       true,
       {"u0", "u1"},
       {"f2", "f3"},
       {{0.1, 0}, {0.2, 1}, {0.3, 2}, {0.4, 1}},
       3},
      {"a file added behind the current photo",
       threePhotos(),
       [](PhotoHolds& p) { return p.addPhotoFile("f3", false); },
       true,
       {"u0", "u1"},
       {"f2", "f3"},
       {{0.1, 0}, {0.2, 1}, {0.3, 2}, {0.4, 1}},
       1},
      {"no sixth photo",
       fivePhotos(),
       [](PhotoHolds& p) { return p.addPhotoFile("f5"); },
       false,
       {"u0", "u1", "u2"},
       {"f3", "f4"},
       {{0.1, 4}},
       4},
      {"no photo without a file",
       threePhotos(),
       [](PhotoHolds& p) { return p.addPhotoFile(QString()); },
       false,
       {"u0", "u1"},
       {"f2"},
       {{0.1, 0}, {0.2, 1}, {0.3, 2}, {0.4, 1}},
       1},
      {"a stored photo removed: its holds go, those after it move up",
       threePhotos(),
       [](PhotoHolds& p) {
         // Photo 1 takes its holds 0.2 and 0.4 with it and "f2" moves from 2 to 1. The current
         // index stays 1 and so now shows "f2".
         p.removeCurrentPhoto();
         return true;
       },
       true,
       {"u0"},
       {"f2"},
       {{0.1, 0}, {0.3, 1}},
       1},
      {"the last photo removed: the one before it is current",
       [] {
         PhotoHolds p = threePhotos();
         p.photoIndex = 2;
         return p;
       }(),
       [](PhotoHolds& p) {
         // Index 2 no longer exists among the two photos left, so the current one steps back to 1.
         p.removeCurrentPhoto();
         return true;
       },
       true,
       {"u0", "u1"},
       {},
       {{0.1, 0}, {0.2, 1}, {0.4, 1}},
       1},
      {"the only photo removed",
       PhotoHolds{{}, {"f0"}, {hold(0.1, 0)}, 0},
       [](PhotoHolds& p) {
         // With no photo left the index rests at 0 rather than going below it.
         p.removeCurrentPhoto();
         return true;
       },
       true,
       {},
       {},
       {},
       0},
      {"a current photo out of range removes the last one",
       [] {
         PhotoHolds p = threePhotos();
         // Only photos 0 to 2 exist, so 9 is brought back to 2 before the removal, and the outcome
         // is the same as in the case of the last photo above.
         p.photoIndex = 9;
         return p;
       }(),
       [](PhotoHolds& p) {
         p.removeCurrentPhoto();
         return true;
       },
       true,
       {"u0", "u1"},
       {},
       {{0.1, 0}, {0.2, 1}, {0.4, 1}},
       1},
      {"a cropped stored photo goes last, its holds follow into the crop, later holds move up",
       threePhotos(),
       [&](PhotoHolds& p) {
         // The crop is a new file, so "u1" leaves the stored photos and "c1" joins the end of the
         // files as photo 2. The holds of photo 1 go with it, the hold of "f2" drops from 2 to 1,
         // and the crop becomes the current photo.
         p.replaceByCrop(1, "c1", leftHalf);
         return true;
       },
       true,
       {"u0"},
       {"f2", "c1"},
       {{0.1, 0}, {0.2, 2, 1.0}, {0.3, 1}, {0.4, 2, 1.0}},
       2},
      {"a cropped first photo: every later hold moves up",
       [] {
         PhotoHolds p = threePhotos();
         p.points = {hold(0.1, 0, 0.25), hold(0.2, 1), hold(0.3, 2)};
         return p;
       }(),
       [&](PhotoHolds& p) {
         // Photo 0 becomes photo 2, and the other two each move up by one. The current photo was
         // 1, yet the crop is shown afterwards.
         p.replaceByCrop(0, "c0", leftHalf);
         return true;
       },
       true,
       {"u1"},
       {"f2", "c0"},
       {{0.1, 2, 0.5}, {0.2, 0}, {0.3, 1}},
       2},
      {"a cropped new file keeps its place and the current photo",
       [] {
         PhotoHolds p = threePhotos();
         p.points.append(hold(0.5, 2, 0.25));
         return p;
       }(),
       [&](PhotoHolds& p) {
         // Two stored photos come first, so photo 2 is entry 0 of the new files and is replaced
         // right there. No index shifts; only the x of its holds changes.
         p.replaceByCrop(2, "c2", leftHalf);
         return true;
       },
       true,
       {"u0", "u1"},
       {"c2"},
       {{0.1, 0}, {0.2, 1}, {0.3, 2, 1.0}, {0.4, 1}, {0.5, 2, 0.5}},
       1},
      {"a crop of no photo changes nothing",
       threePhotos(),
       [&](PhotoHolds& p) {
         p.replaceByCrop(3, "c3", leftHalf);
         return true;
       },
       true,
       {"u0", "u1"},
       {"f2"},
       {{0.1, 0}, {0.2, 1}, {0.3, 2}, {0.4, 1}},
       1},
  };
  for (const Case& c : cases) {
    // The cases are const and the operations work in place, so each one gets its own copy. The
    // change has to run before the state is compared.
    PhotoHolds photos = c.start;
    EXPECT_EQ(c.change(photos), c.accepted) << c.name;
    EXPECT_EQ(photos.existingUrls, c.urls) << c.name;
    EXPECT_EQ(photos.newPhotos, c.files) << c.name;
    EXPECT_EQ(holdsOf(photos), c.holds) << c.name;
    EXPECT_EQ(photos.photoIndex, c.current) << c.name;
  }
}

TEST(PhotoHoldsTest, PhotosByTheirPlace) {
  const PhotoHolds photos = threePhotos();
  EXPECT_EQ(photos.totalPhotos(), 3);
  EXPECT_FALSE(photos.full());
  EXPECT_TRUE(fivePhotos().full());
  // A place is answered by either the URL or the file, and the other gives none. Place 2 comes
  // after the two URLs, so it is entry 0 of the files.
  EXPECT_EQ(photos.photoUrlAt(1), std::optional<QString>("u1"));
  EXPECT_EQ(photos.photoFileAt(1), std::nullopt);
  EXPECT_EQ(photos.photoFileAt(2), std::optional<QString>("f2"));
  EXPECT_EQ(photos.photoUrlAt(2), std::nullopt);
  EXPECT_EQ(photos.photoFileAt(3), std::nullopt);
  EXPECT_EQ(photos.photoUrlAt(-1), std::nullopt);
  QList<double> current;
  // The current photo is 1, and its holds come in the order of the full list although others stand
  // between them.
  for (const RoutePoint& p : photos.currentPoints()) current.append(p.y);
  EXPECT_EQ(current, (QList<double>{0.2, 0.4}));
}

}  // namespace
}  // namespace dorv::routes::editor

// The pure rules of outdoor areas (sector ids, rock labels, tints) and of markers on a picture
// (spreading, colours by grade, re-spreading after a zoom, the glide and leader lines).
#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

#include "features/outdoor/domain/outdoor_pieces.h"
#include "core/widgets/form_fields.h"
#include "features/walls/domain/wall_map_markers.h"
#include "features/outdoor/presentation/widgets/outdoor_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

namespace dorv::walls {
namespace {
using outdoor::freshOutdoorTint;
using outdoor::rockLabel;
using outdoor::sectorSlug;

// Slovak letters such as ý, á and Ť fold to their base letter, runs of other characters become one
// dash, and dashes at the ends go. Folding stops at the known letters: "Łódź" keeps only ó and d
// and gives "od", and the ß inside "Straße" leaves "stra-e". Nothing usable, as in blanks with
// punctuation or a null string, falls back to "sektor", so an id is not empty.
TEST(OutdoorPieces, SectorSlugFoldsDiacriticsAndDashes) {
  struct Case {
    QString name;
    QString slug;
  } cases[] = {
      {QStringLiteral("Horný Sektor 2"), "horny-sektor-2"},
      {QStringLiteral("  ,. ;  "), "sektor"},
      {QStringLiteral("Łódź"), "od"},
      {QStringLiteral("Straße"), "stra-e"},
      {QStringLiteral("ÄČ"), "ac"},
      {QStringLiteral("Západ"), "zapad"},
      {QStringLiteral("--Žabí   ŤAH--"), "zabi-tah"},
      {QString(), "sektor"},
  };
  for (const Case& c : cases) EXPECT_EQ(sectorSlug(c.name), c.slug) << c.name.toStdString();
}

// Case, outer blanks and diacritics do not count when a rock is compared, so "Vápenec" and "
// vapenec " give the same translated label. A text that matches no known name comes back exactly
// as it was typed, outer blanks included.
TEST(OutdoorPieces, RockLabelMatchesStoredNamesOnly) {
  const auto en = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  struct Case {
    QString rock;
    QString label;
  } cases[] = {
      {QStringLiteral("Vápenec"), en->rockLimestone()},
      {QStringLiteral(" vapenec "), en->rockLimestone()},
      {QStringLiteral("ŽULA"), en->rockGranite()},
      {QStringLiteral("travertin"), en->rockTravertine()},
      {QStringLiteral("ílovec"), en->rockClaystone()},
      {QStringLiteral("andezit"), en->rockAndesite()},
      {QStringLiteral(" Pieskovec hrubý "), QStringLiteral(" Pieskovec hrubý ")},
  };
  for (const Case& c : cases) EXPECT_EQ(rockLabel(*en, c.rock), c.label) << c.rock.toStdString();
}

// Tints lie between 0 and 1, and the result is the point whose nearest neighbour is farthest away.
// For {0, 0.3, 1} the wider gap runs from 0.3 to 1, and its middle 0.65 is 0.35 from both. With
// {0.5} both ends are equally far and 0 wins the tie. Input is clamped first, so {-1, 2} counts as
// {0, 1}, its order does not matter, and the result is rounded to four decimals.
TEST(OutdoorPieces, FreshTintIsFarthestFromTheOthers) {
  struct Case {
    const char* name;
    QList<double> tints;
    double expected;
  } cases[] = {
      {"none", {}, 0},
      {"one in the middle: 1 is not strictly farther", {0.5}, 0},
      {"one low", {0.2}, 1},
      {"both ends", {0, 1}, 0.5},
      {"wider upper gap", {0, 0.3, 1}, 0.65},
      {"rounded", {0, 1.0 / 3, 1}, 0.6667},
      {"clamped", {-1, 2}, 0.5},
      {"unsorted", {1, 0}, 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(freshOutdoorTint(c.tints), c.expected) << c.name;
}

TEST(WallMapMarkers, SpreadSeparatesClusteredAndCoincidentPoints) {
  const QSizeF size(400, 300);
  // With a distance of 20, markers keep 10 from each edge, so x has to end within 10 to 390 and y
  // within 10 to 290.
  const double m = 20;
  struct Case {
    const char* name;
    QList<QPointF> points;
  } cases[] = {
      {"two coincident", {{100, 100}, {100, 100}}},
      {"three coincident", {{200, 150}, {200, 150}, {200, 150}}},
      {"tight cluster", {{50, 50}, {52, 51}, {49, 53}, {55, 49}, {51, 50}}},
      {"corner pile", {{0, 0}, {0, 0}, {1, 1}, {400, 300}}},
      {"already apart", {{30, 30}, {80, 30}, {30, 80}}},
  };
  for (const Case& c : cases) {
    // This copy is taken before the call so that a change made to the caller's list would show.
    const QList<QPointF> input = c.points;
    const QList<QPointF> out = spreadMarkers(c.points, size, m);
    EXPECT_EQ(c.points, input) << c.name << ": the input is not changed";
    ASSERT_EQ(out.size(), c.points.size()) << c.name;
    for (qsizetype i = 0; i < out.size(); ++i) {
      EXPECT_GE(out[i].x(), m / 2) << c.name;
      EXPECT_LE(out[i].x(), size.width() - m / 2) << c.name;
      EXPECT_GE(out[i].y(), m / 2) << c.name;
      EXPECT_LE(out[i].y(), size.height() - m / 2) << c.name;
      // Each pair is compared once. The spreading may end a little short of the full distance, so
      // 85 percent of it is enough: 17 of 20, less a small allowance for rounding.
      for (qsizetype j = i + 1; j < out.size(); ++j)
        EXPECT_GE(QLineF(out[i], out[j]).length(), 0.85 * m - 1e-6) << c.name << " " << i << "," << j;
    }
  }
  // Far-apart points do not move; one point is never moved, not even into the bounds.
  const QList<QPointF> apart{{30, 30}, {80, 30}};
  EXPECT_EQ(spreadMarkers(apart, size, m), apart);
  // A lone point at the corner stays at 0, although the bounds would ask for 10.
  EXPECT_EQ(spreadMarkers({{0, 0}}, size, m), QList<QPointF>{QPointF(0, 0)});

  // Coinciding points part along the direction their indices give, whatever their place.
  const QList<QPointF> a = spreadMarkers({{100, 100}, {100, 100}}, size, m);
  const QList<QPointF> b = spreadMarkers({{300, 200}, {300, 200}}, size, m);
  // The offsets within each pair are compared, not the positions, because the pairs lie in
  // different places. The tolerance covers the rounding that differs with the size of the
  // coordinates.
  EXPECT_NEAR((a[1] - a[0]).x(), (b[1] - b[0]).x(), 1e-9);
  EXPECT_NEAR((a[1] - a[0]).y(), (b[1] - b[0]).y(), 1e-9);
  const double angle = std::atan2((a[1] - a[0]).y(), (a[1] - a[0]).x());
  EXPECT_NEAR(angle, 0.7, 1e-9) << "pair (0, 1) parts at 0.7 radians";
}

// The cases sit on both sides of a change of colour: V2 and V3, V10 and V11, 7A and 7A+. An empty
// or unreadable grade such as "Z9" shares the colour of "?", and blanks around " 8A " do not
// count.
TEST(WallMapMarkers, GradeColoursByLevel) {
  struct Case {
    QString grade;
    QRgb colour;
  } cases[] = {
      {"?", 0xFF7A869A},  {" ? ", 0xFF7A869A}, {"Z9", 0xFF7A869A},  {"", 0xFF7A869A},
      {"V2", 0xFF1FA463}, {"V3", 0xFF1769CC},  {"V10", 0xFFF08A24}, {"V11", 0xFFD64550},
      {"5", 0xFF1FA463},  {"7A", 0xFF1769CC},  {"7A+", 0xFFF08A24}, {" 8A ", 0xFFD64550},
  };
  for (const Case& c : cases) EXPECT_EQ(gradeMarkerColor(c.grade).rgba(), c.colour) << c.grade.toStdString();
}

TEST(WallMapMarkers, RespreadGlideAndLeaders) {
  struct Zoom {
    double zoom, spreadScale;
    bool respread;
  } zooms[] = {{1.07, 1, false}, {1.08, 1, true}, {0.92, 1, true}, {0.93, 1, false}, {6, 5.6, false}, {6, 5.5, true}};
  // The change is measured relative to the scale of the last spread: 6 is about 7 percent above
  // 5.6 and leaves the markers alone, but about 9 percent above 5.5 and spreads them again.
  // Zooming out counts as well, as 0.92 shows.
  for (const Zoom& z : zooms)
    EXPECT_EQ(needsRespread(z.zoom, z.spreadScale), z.respread) << z.zoom << " from " << z.spreadScale;
  MarkerMotion loose;
  loose.respreadThreshold = 0.2;
  // A change of 15 percent would pass the default threshold but stays under the 20 percent set
  // here.
  EXPECT_FALSE(needsRespread(1.15, 1, loose));

  // The translation in the matrix has no influence on the zoom that is read from it.
  EXPECT_DOUBLE_EQ(transformZoom(QTransform::fromScale(2.5, 2.5).translate(40, 10)), 2.5);
  EXPECT_DOUBLE_EQ(transformZoom(QTransform::fromScale(1.5, 3)), 3);

  const QList<QPointF> from{{0, 0}, {10, 10}};
  // The target list is one longer than the start list. A marker without a start position appears
  // at its target at once, so {5, 5} is there even at progress 0.
  const QList<QPointF> to{{100, 0}, {10, 10}, {5, 5}};
  EXPECT_EQ(glidePositions(from, to, 0), (QList<QPointF>{{0, 0}, {10, 10}, {5, 5}}));
  EXPECT_EQ(glidePositions(from, to, 1), to);
  // Halfway through, the eased progress is 1 - (1 - 0.5)^3 = 0.875, which puts the marker at 87.5
  // on its way from 0 to 100.
  EXPECT_NEAR(glidePositions(from, to, 0.5)[0].x(), 87.5, 1e-9) << "ease-out cubic";

  struct Leader {
    QPointF marker;
    double zoom;
    bool drawn;
  } leaders[] = {{{5.9, 0}, 1, false}, {{6, 0}, 1, true},  {{3, 0}, 2, true},
                 {{2.9, 0}, 2, false}, {{0, 0}, 1, false}, {{6, 0}, 0, true}};
  // The distance counts as it looks on the screen, and 6 is the first one that gets a line: 3 at
  // zoom 2 makes 6 and is drawn, 2.9 makes 5.8 and is not. A zoom of 0 does not wipe the distance
  // out, so 6 still gets its line.
  for (const Leader& l : leaders)
    EXPECT_EQ(drawsLeader({0, 0}, l.marker, l.zoom), l.drawn) << l.marker.x() << " at " << l.zoom;
}

}  // namespace
}  // namespace dorv::walls

namespace dorv::walls {
namespace {
using outdoor::SectorDropdown;
using outdoor::withAddedSector;

// Names are compared without case and outer blanks but with their diacritics, so "ZÁPAD" repeats
// "Západ" while "Zapad" is a new name. Ids are compared as slugs: "Zapad" finds "zapad" taken and
// becomes "zapad-2". The suffix goes after the whole slug, so "Západ 2" with "zapad-2" taken gives
// "zapad-2-2".
TEST(OutdoorPieces, AddedSectorsGetUniqueIdsAndNamesStayDistinct) {
  const QList<WallSector> area{{"zapad", QStringLiteral("Západ"), std::nullopt}};
  struct Case {
    const char* name;
    QList<WallSector> sectors;
    QString added;
    std::optional<QString> id;  // none: nothing is added
  } cases[] = {
      {"the same name in another case", area, QStringLiteral("ZÁPAD"), std::nullopt},
      {"the same name with blanks", area, QStringLiteral("  Západ "), std::nullopt},
      {"an empty name", area, QStringLiteral("   "), std::nullopt},
      {"another name with the same slug", area, QStringLiteral("Zapad"), QString("zapad-2")},
      {"a slug taken by a suffix",
       {area[0], {"zapad-2", "Zapad", std::nullopt}},
       QStringLiteral("Západ 2"),
       QString("zapad-2-2")},
      {"a first sector", {}, QStringLiteral("Horný Sektor"), QString("horny-sektor")},
  };
  for (const Case& c : cases) {
    const std::optional<QList<WallSector>> out = withAddedSector(c.sectors, c.added);
    // Both sides have to agree before the code below reads the expected id, which is empty for a
    // refused name.
    ASSERT_EQ(out.has_value(), c.id.has_value()) << c.name;
    if (!out) continue;
    ASSERT_EQ(out->size(), c.sectors.size() + 1) << c.name;
    EXPECT_EQ(out->last().id, *c.id) << c.name;
    EXPECT_EQ(out->last().name, c.added.trimmed()) << c.name;
  }
}

TEST(OutdoorPieces, SectorDropdownSelectsOnlyAnExistingSector) {
  const QList<WallSector> sectors{{"a", "North", std::nullopt}, {"b", "South", std::nullopt}};
  // The outer optional tells whether the callback ran at all, the inner one whether it was given a
  // sector.
  std::optional<std::optional<WallSector>> reported;
  // No sector has the id "x", as when the stored one was deleted, so the dropdown starts without a
  // selection.
  SectorDropdown gone(sectors, QString("x"), [&](std::optional<WallSector> s) { reported = s; });
  EXPECT_EQ(gone.selectedId(), std::nullopt);
  EXPECT_FALSE(reported) << "nothing is reported until the user chooses";
  // The combo box's activated signal stands for a choice by the user. Index 1 gives the second
  // sector, so no extra entry comes before the sectors.
  emit gone.field()->activated(1);
  ASSERT_TRUE(reported && *reported);
  EXPECT_EQ((*reported)->id, "b");
  SectorDropdown kept(sectors, QString("a"), {});
  EXPECT_EQ(kept.selectedId(), QString("a"));
  SectorDropdown none({}, std::nullopt, {});
  // Without sectors no field is built, so code that uses field() has to expect null.
  EXPECT_EQ(none.field(), nullptr);
  EXPECT_EQ(none.maximumSize(), QSize(0, 0)) << "no sectors take no space";
}

}  // namespace
}  // namespace dorv::walls

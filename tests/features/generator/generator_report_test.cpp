// The generation report: its fixed Slovak lines filled with the tuning curves' numbers, written
// with a decimal point and rounded halves away from zero, and the counts of the result line.
#include <gtest/gtest.h>

#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/generator_report.h"
#include "features/generator/domain/prepared_wall.h"

namespace dorv::generator {
namespace {

// The expected lines hold accented letters and signs such as · and ±, so the literals must be
// decoded as UTF-8.
QString u(const char* text) { return QString::fromUtf8(text); }

// Fills in only what the report reads from a wall: the reach and the grip of each hold. Positions
// keep their defaults.
PreparedWall wallOf(QList<HoldGrip> grips, double reach = 2.0) {
  PreparedWall wall;
  wall.reachM = reach;
  for (qsizetype i = 0; i < grips.size(); ++i) {
    PreparedHold h;
    h.index = int(i);
    h.grip = grips[i];
    wall.holds.append(h);
  }
  return wall;
}

GenPoint at(GenRole role) { return GenPoint{0.5, 0.5, role, std::nullopt, 1}; }

// Level 3 on a 2 m reach: t 0.2, the neutral density, an arc with a bulge.
GeneratedRoute sample() {
  // The shared base route; tests change single options on it, so a new value here shifts the
  // expected lines of all of them.
  GeneratedRoute route;
  route.seed = 42;
  route.options.level = 3;
  route.options.corridor = 0.44;
  route.options.bulge = 0.2;
  route.options.shape = RouteShape::arc;
  route.options.zone = true;
  route.score = -1.234;
  for (GenRole role : {GenRole::start, GenRole::start, GenRole::move, GenRole::zone, GenRole::move, GenRole::move,
                       GenRole::top, GenRole::foot, GenRole::foot, GenRole::dynoFoot, GenRole::dynoFoot})
    route.points.append(at(role));
  return route;
}

TEST(GenerationReport, EveryLineOfARouteWithoutAJump) {
  const QStringList lines = describeGeneration(sample(), wallOf({HoldGrip::easy, HoldGrip::easy, HoldGrip::easy,
                                                                 HoldGrip::medium, HoldGrip::medium, HoldGrip::hard}));
  // The numbers come from the tuning curves at t = 3 / 15 = 0.2 and a reach of 2 m. The step is
  // 0.3273 × 2 m = 65 cm, the longest 0.45 + 0.55 × 0.2 = 0.56 of the span or 112 cm. The band is
  // 0.625 × 2 m × 0.44 = 55 cm, and the bulge of 0.20 adds 25 cm for 80 in the middle.
  const QStringList want{
      u("Náročnosť V3 (t = 0.20) · seed 42"),
      u("Stena: 6 chytov (ľahké 3, stredné 2, ťažké 1), rozpätie rúk 2.00 m"),
      u("Množstvo chytov 0.50 → dĺžka kroku ×1.00 (±10 % náhodne)"),
      u("Krok: základ 0.33 rozpätia → 65 cm · ≈ 3.1 chytov na rozpätie · max 56 % rozpätia (112 cm) · "
        "tolerancia ±37 cm"),
      u("Chyty podľa náročnosti: ľahké 39 % · stredné 58 % · ťažké 3 %"),
      u("Sklon: záťaž od ~1,5 m výšky skracuje krok až o 32 % (previs), dosky ho predlžujú až o 12 %"),
      u("Tvar: arc · pás ±55 cm na štarte, ±80 cm v strede (šírka 0.44 + vydutie 0.20)"),
      u("Štart: 2× ruka z pásu štartu · top: 1× · zóna: áno"),
      u("Nohy: iba chyty v ceste · štart 1× noha v trojuholníku 40° · pod rukou 0,33–1 rozpätia (66 cm–200 cm) · "
        "noha 100 %, druhá 50 %"),
      // The zone is a step but not a hand; the jump's feet are neither hands nor feet.
      u("Výsledok: 5 rúk, 2 nôh, 1 top · 4 krokov · kvalita -1.23 · najlepší zo 6 z 70 pokusov"),
  };
  // Stops here on a different length, since the loop below indexes both lists.
  ASSERT_EQ(lines.size(), want.size());
  for (qsizetype i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]) << i;
}

TEST(GenerationReport, TheLevelTheWallAndTheFeetLine) {
  // Each row changes the level and the feet options of the sample and names the two lines that
  // depend on them. A fine level replaces the level, and is written without decimals when whole:
  // 3.5 shows as V3.5 and t = 3.5 / 15 = 0.23, 10.0 as V10.
  struct Case {
    const char* what;
    int level;
    std::optional<double> fine;
    FeetRule feet;
    bool campus;
    QString first;
    QString feetLine;  // a prefix
  };
  // Campus and allFeet lead to the same line, because in both cases the generator places no feet.
  const QString freeFeet = u("Nohy: voľné na celej stene (štartové nohy sa neurčujú)");
  const Case cases[] = {
      {"a fine level", 3, 3.5, FeetRule::tracking, false, u("Náročnosť V3.5 (t = 0.23) · seed 42"),
       u("Nohy: iba chyty v ceste · štart 1× noha v trojuholníku 40° · pod rukou 0,33–1 rozpätia (66 cm–200 cm) · "
         "noha 95 %, druhá 50 %")},
      {"a whole fine level", 3, 10.0, FeetRule::tracking, false, u("Náročnosť V10 (t = 0.67) · seed 42"),
       u("Nohy: iba chyty v ceste · štart 1× noha v trojuholníku 40° · pod rukou 0,33–1 rozpätia (66 cm–200 cm) · "
         "noha 30 %, druhá 14 %")},
      {"free feet", 15, std::nullopt, FeetRule::allFeet, false, u("Náročnosť V15 (t = 1.00) · seed 42"), freeFeet},
      {"campus", 0, std::nullopt, FeetRule::tracking, true, u("Náročnosť V0 (t = 0.00) · seed 42"), freeFeet},
  };
  for (const Case& c : cases) {
    GeneratedRoute route = sample();
    route.options.level = c.level;
    route.options.fineLevel = c.fine;
    route.options.feet = c.feet;
    route.options.campus = c.campus;
    const QStringList lines = describeGeneration(route, wallOf({HoldGrip::easy, HoldGrip::easy}));
    // Without a jump the report has ten lines, with the feet at index 8 and the result last.
    ASSERT_EQ(lines.size(), 10) << c.what;
    EXPECT_EQ(lines[0], c.first) << c.what;
    EXPECT_EQ(lines[1], u("Stena: 2 chytov (ľahké 2, stredné 0, ťažké 0), rozpätie rúk 2.00 m")) << c.what;
    EXPECT_EQ(lines[8], c.feetLine) << c.what;
  }
}

TEST(GenerationReport, TheJumpLine) {
  // The part shared by all levels. %1 takes the target distance and %2 the number of hands; 0.80
  // of a 2 m span gives the 160 cm.
  const QString common =
      u("Dyno: skok 0.80 rozpätia (160 cm, cieľ %1) · %2 ruky · nohy: hlavná ¾ rozpätia pod rukou, "
        "druhá 0,2–0,5 a vychýlená k cieľu · noha aj pod cieľom · cieľový chyt ľahší");
  struct Case {
    int level;  // t = level / 15
    bool twoHands;
    int relax;
    QString line;
  };
  // The target is 0.5 + 0.7 t spans: level 3 gives 0.5 + 0.14 = 0.64 and level 15 gives 1.20. The
  // grip hint at the end depends on the level too: easy only at t 0.2, easy or medium at 0.6,
  // nothing from 0.8. A relax of 0 adds no text.
  const Case cases[] = {
      {3, true, 1,
       common.arg(u("0.64"), u("2")) + u(" (len ľahký) · uvoľnený skok (stupeň 1: stena nemá presné miesto)")},
      {9, false, 0, common.arg(u("0.92"), u("1")) + u(" (ľahký / stredný)")},  // t 0.6
      {12, false, 0, common.arg(u("1.06"), u("1"))},                           // t 0.8
      {15, false, 2, common.arg(u("1.20"), u("1")) + u(" · uvoľnený skok (stupeň 2: stena nemá presné miesto)")},
  };
  for (const Case& c : cases) {
    GeneratedRoute route = sample();
    route.options.level = c.level;
    route.options.dyno = true;
    DynoInfo d;
    d.spans = 0.8;
    d.relax = c.relax;
    // The second hand's place is what makes it a two-handed jump; without it the line says one
    // hand.
    if (c.twoHands) d.otherHand = QPointF(0.4, 0.6);
    route.dyno = d;
    const QStringList lines = describeGeneration(route, wallOf({HoldGrip::easy}));
    // The jump line goes in before the result, which moves from index 9 to 10.
    ASSERT_EQ(lines.size(), 11) << c.level;
    EXPECT_EQ(lines[9], c.line) << c.level;
  }

  GeneratedRoute missing = sample();
  // The jump was asked for but the route carries no DynoInfo, so the line reports it as not found
  // instead of being left out.
  missing.options.dyno = true;
  missing.notes = {GenNote::zoneTooShort, GenNote::dynoMissing};
  const QStringList lines = describeGeneration(missing, wallOf({HoldGrip::easy}));
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[9], u("Dyno: zapnuté, ale nenašlo sa (cesta je bez neho)"));
  // Notes follow the result line in the order they are stored, under their bare enumerator names.
  EXPECT_TRUE(lines[10].endsWith(u("pokusov · poznámky: zoneTooShort, dynoMissing"))) << lines[10].toStdString();
}

TEST(GenerationReport, HalvesRoundAwayFromZero) {
  GeneratedRoute route = sample();
  // -0.125 is exact in binary, so it is a true half: away from zero it becomes -0.13, where
  // rounding to even would give -0.12.
  route.score = -0.125;
  route.options.corridor = 0.5;
  route.options.bulge = 0;
  // 2.5 m of reach: bands of 78.125 cm, a foot area from 82.5 cm.
  const QStringList lines = describeGeneration(route, wallOf({HoldGrip::easy}, 2.5));
  EXPECT_TRUE(lines[9].contains(u("kvalita -0.13 ·"))) << lines[9].toStdString();
  EXPECT_TRUE(lines[6].startsWith(u("Tvar: arc · pás ±78 cm na štarte, ±78 cm v strede"))) << lines[6].toStdString();
  // 0.33 × 250 cm = 82.5 cm is a half as well and goes up to 83. The band's 0.625 × 0.5 × 250 cm =
  // 78.125 is not a half and goes down to 78, the same at the start and in the middle as there is
  // no bulge.
  EXPECT_TRUE(lines[8].contains(u("(83 cm–250 cm)"))) << lines[8].toStdString();
}

}  // namespace
}  // namespace dorv::generator

/*
 * Writes the report on one generated route as a list of finished text lines. describeGeneration
 * takes the options from the route and the hold counts and reach from the wall, then asks
 * RouteGenerator for tuned figures that the route builder also works with, so the lines explain a
 * route without a record of its steps. A few factors are written out here as well, such as the
 * step tolerance and the wanted jump length; they have to be changed together with RouteBuilder or
 * the text stops matching the routes.
 */
#include "features/generator/domain/generator_report.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/route_generator.h"

namespace dorv::generator {

namespace {

// n digits after a point, halves away from zero.
// Adding 0 turns a rounded -0 into 0, so nothing reads "-0.00".
QString fixed(double value, int decimals) { return QString::number(roundTo(value, decimals) + 0.0, 'f', decimals); }

QString whole(double value) { return QString::number(qint64(std::round(value))); }

QString cm(double metres) { return whole(metres * 100) + QStringLiteral(" cm"); }

QString percent(double share) { return whole(share * 100) + QStringLiteral(" %"); }

int countRole(const GeneratedRoute& route, std::initializer_list<GenRole> roles) {
  int n = 0;
  for (const GenPoint& p : route.points)
    if (std::find(roles.begin(), roles.end(), p.role) != roles.end()) ++n;
  return n;
}

}  // namespace

QStringList describeGeneration(const GeneratedRoute& route, const PreparedWall& wall) {
  const GeneratorOptions& opts = route.options;
  const double level = opts.effectiveLevel();
  const double t = opts.t();
  const double reach = wall.reachM;
  const double density = opts.density;
  // Two medium holds and no load: the neutral step, as a share of the reach, that RouteBuilder
  // keeps as its base gap.
  const double gap = RouteGenerator::targetGap(HoldGrip::medium, HoldGrip::medium, t, 0);
  const double scale = RouteGenerator::densityScale(density);
  const std::array<double, 3> mix = RouteGenerator::gripMix(t);
  const double maxGap = RouteGenerator::maxGap(t);

  QStringList lines;
  const QString levelText = level == std::floor(level) ? whole(level) : fixed(level, 1);
  lines << QStringLiteral("Náročnosť V") + levelText + QStringLiteral(" (t = ") + fixed(t, 2) +
               QStringLiteral(") · seed ") + QString::number(route.seed);

  int easy = 0;
  int hard = 0;
  for (const PreparedHold& h : wall.holds) {
    if (h.grip == HoldGrip::easy) ++easy;
    if (h.grip == HoldGrip::hard) ++hard;
  }
  // Medium holds are not counted but taken as the rest: 20 holds with 8 easy and 5 hard leave 7.
  const auto total = int(wall.holds.size());
  lines << QStringLiteral("Stena: %1 chytov (ľahké %2, stredné %3, ťažké %4), rozpätie rúk ")
                   .arg(total)
                   .arg(easy)
                   .arg(total - easy - hard)
                   .arg(hard) +
               fixed(reach, 2) + QStringLiteral(" m");

  // The scale shown is the one from the density alone; the ±10 % stands for the factor of 0.9 to
  // 1.1 that RouteBuilder::gapScale draws for an attempt.
  lines << QStringLiteral("Množstvo chytov ") + fixed(density, 2) + QStringLiteral(" → dĺžka kroku ×") +
               fixed(scale, 2) + QStringLiteral(" (±10 % náhodne)");

  // gap and maxGap are shares of the reach, so they are multiplied by it for centimetres. The
  // tolerance repeats the builder's divisor for length errors: a reach of 1.75 m and a step of 1 m
  // give 0.21 + 0.2 = 0.41 m.
  lines << QStringLiteral("Krok: základ ") + fixed(gap, 2) + QStringLiteral(" rozpätia → ") + cm(gap * scale * reach) +
               QStringLiteral(" · ≈ ") + fixed(RouteGenerator::holdsPerSpan(t, density), 1) +
               QStringLiteral(" chytov na rozpätie · max ") + percent(maxGap) + QStringLiteral(" rozpätia (") +
               cm(maxGap * reach) + QStringLiteral(") · tolerancia ±") + cm(0.12 * reach + 0.2 * gap * scale * reach);

  lines << QStringLiteral("Chyty podľa náročnosti: ľahké ") + percent(mix[0]) + QStringLiteral(" · stredné ") +
               percent(mix[1]) + QStringLiteral(" · ťažké ") + percent(mix[2]);

  lines << QStringLiteral(
      "Sklon: záťaž od ~1,5 m výšky skracuje krok až o 32 % (previs), dosky ho predlžujú až o 12 %");

  lines << QStringLiteral("Tvar: ") + nameOf(opts.shape) + QStringLiteral(" · pás ±") +
               cm(RouteGenerator::bandHalf(opts, reach, 0)) + QStringLiteral(" na štarte, ±") +
               cm(RouteGenerator::bandHalf(opts, reach, 0.5)) + QStringLiteral(" v strede (šírka ") +
               fixed(opts.corridor, 2) + QStringLiteral(" + vydutie ") + fixed(opts.bulge, 2) + QStringLiteral(")");

  lines << QStringLiteral("Štart: %1× ruka z pásu štartu · top: %2× · zóna: ").arg(opts.startHands).arg(opts.tops) +
               (opts.zone ? QStringLiteral("áno") : QStringLiteral("nie"));

  // The same condition as usesFeet(), so this line describes feet just when the builder places
  // them; a campus route lands in the other branch whatever its feet rule.
  if (opts.feet == FeetRule::tracking && !opts.campus) {
    const auto [first, second] = RouteGenerator::trackingFootChances(level);
    lines << QStringLiteral("Nohy: iba chyty v ceste · štart %1× noha v trojuholníku ").arg(opts.startFeet) +
                 whole(opts.feetAngle) + QStringLiteral("° · pod rukou 0,33–1 rozpätia (") + cm(0.33 * reach) +
                 QStringLiteral("–") + cm(reach) + QStringLiteral(") · noha ") + percent(first) +
                 QStringLiteral(", druhá ") + percent(second);
  } else {
    lines << QStringLiteral("Nohy: voľné na celej stene (štartové nohy sa neurčujú)");
  }

  if (opts.dyno) {
    if (!route.dyno) {
      lines << QStringLiteral("Dyno: zapnuté, ale nenašlo sa (cesta je bez neho)");
    } else {
      const DynoInfo& d = *route.dyno;
      // The aim 0.7 t + 0.5 is the share of the reach that _dynoMove looks for: t = 0.2 gives
      // 0.64. It stands beside the length the jump really got.
      QString line = QStringLiteral("Dyno: skok ") + fixed(d.spans, 2) + QStringLiteral(" rozpätia (") +
                     cm(d.spans * reach) + QStringLiteral(", cieľ ") + fixed(0.7 * t + 0.5, 2) +
                     QStringLiteral(") · ") + (d.otherHand ? QStringLiteral("2") : QStringLiteral("1")) +
                     QStringLiteral(
                         " ruky · nohy: hlavná ¾ rozpätia pod rukou, druhá 0,2–0,5 a vychýlená k cieľu · "
                         "noha aj pod cieľom · cieľový chyt ľahší");
      // The same limits on t as in the first grip set of _dynoMove's unrelaxed search: below 0.55
      // easy targets, below 0.8 also medium ones, and from there no restriction to name.
      if (t < 0.55)
        line += QStringLiteral(" (len ľahký)");
      else if (t < 0.8)
        line += QStringLiteral(" (ľahký / stredný)");
      if (d.relax != 0) line += QStringLiteral(" · uvoľnený skok (stupeň %1: stena nemá presné miesto)").arg(d.relax);
      lines << line;
    }
  }

  QString result = QStringLiteral("Výsledok: %1 rúk, %2 nôh, %3 top · %4 krokov · kvalita ")
                       .arg(countRole(route, {GenRole::start, GenRole::move}))
                       .arg(countRole(route, {GenRole::foot}))
                       .arg(countRole(route, {GenRole::top}))
                       .arg(route.handMoves()) +
                   fixed(route.score, 2) + QStringLiteral(" · najlepší zo 6 z 70 pokusov");
  if (!route.notes.isEmpty()) {
    QStringList names;
    for (GenNote note : route.notes) names << nameOf(note);
    result += QStringLiteral(" · poznámky: ") + names.join(QStringLiteral(", "));
  }
  lines << result;
  return lines;
}

}  // namespace dorv::generator

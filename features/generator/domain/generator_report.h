// How a generated route came about, as the generator screen's report strip shows it: the
// difficulty and seed, what the wall offers, the tuned step lengths and grip mix, the shape band,
// the start, feet and jump rules and the result. Fixed Slovak lines, the same in every language,
// with numbers written with a decimal point.
#pragma once

#include <QStringList>

namespace dorv::generator {

struct GeneratedRoute;
struct PreparedWall;

// 10 lines, 11 when the options ask for a jump; for a route with points, built on `wall`.
QStringList describeGeneration(const GeneratedRoute& route, const PreparedWall& wall);

}  // namespace dorv::generator

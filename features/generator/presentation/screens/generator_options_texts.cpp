/*
 * Maps a route shape or a density to localized text and keeps no state of its own. The two shape
 * lookups are parallel switches over the same enum values, so a new shape needs a case in both.
 */
#include "features/generator/presentation/screens/generator_options_screen.h"

#include <cmath>

#include "l10n/app_localizations.h"

// The texts of the options page: the route shapes' names and explanations and the words for a
// number of holds.
namespace dorv::generator {

using l10n::AppLocalizations;

QString GeneratorOptionsScreen::shapeLabel(const AppLocalizations& l, RouteShape shape) {
  switch (shape) {
    case RouteShape::direct:
      return l.optShapeDirect();
    case RouteShape::diagonalLeft:
      return l.optShapeDiagLeft();
    case RouteShape::diagonalRight:
      return l.optShapeDiagRight();
    case RouteShape::arc:
      return l.optShapeArc();
    case RouteShape::reverseArc:
      return l.optShapeReverseArc();
    case RouteShape::zigzag:
      return l.optShapeZigzag();
    case RouteShape::random:
      return l.optShapeRandom();
    case RouteShape::custom:
      return l.optShapeCustom();
  }
  // Reached only by a value that no case lists; the caller then gets a null string.
  return {};
}

QString GeneratorOptionsScreen::shapeHelp(const AppLocalizations& l, RouteShape shape) {
  switch (shape) {
    case RouteShape::direct:
      return l.optHelpDirect();
    case RouteShape::diagonalLeft:
      return l.optHelpDiagLeft();
    case RouteShape::diagonalRight:
      return l.optHelpDiagRight();
    case RouteShape::arc:
      return l.optHelpArc();
    case RouteShape::reverseArc:
      return l.optHelpReverseArc();
    case RouteShape::zigzag:
      return l.optHelpZigzag();
    case RouteShape::random:
      return l.optHelpRandom();
    case RouteShape::custom:
      return l.optHelpCustom();
  }
  return {};
}

QString GeneratorOptionsScreen::_densityLabel(const AppLocalizations& l, double density) {
  const long n = std::lround(density * 8);
  if (n <= 0) return l.optDensityVeryFew();
  if (n <= 2) return l.optDensityFew();
  if (n <= 5) return l.optDensityNormal();
  if (n <= 7) return l.optDensityMore();
  return l.optDensityMany();
}

}  // namespace dorv::generator

// The small rules of outdoor areas that the wall screens use: the id of a sector from its name,
// the label of a rock type, and the tint of a new area (as far as possible from the others).
#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::outdoor {

// The outdoor green, and its soft background (22 % in the dark theme, 11 % in the light one).
inline constexpr QRgb kOutdoorGreen = 0xFF2F8A5B;
QColor outdoorSoftColor(bool dark);

// The sector id for a name: Slovak and Czech letters folded to ASCII, lower case, runs of other
// characters as one "-", no dashes at the ends; "sektor" when nothing is left.
QString sectorSlug(const QString& name);

// The catalogue label of a stored Slovak rock name (any case, blanks around it ignored); any
// other text is shown as it is.
QString rockLabel(const l10n::AppLocalizations& l10n, const QString& rock);

// The tint in 0..1 farthest from the existing ones (clamped first), rounded to 4 places; ties
// keep 0, then the lowest midpoint, and 1 wins only when strictly farther.
double freshOutdoorTint(QList<double> tints);

}  // namespace dorv::outdoor

/*
 * Free functions that share no state: each works out its answer from its arguments and constant
 * tables, so the order of calls does not matter. Slugs and tints are calculated, while rock labels
 * come from a fixed list of spellings with the input as the fallback.
 */
#include "features/outdoor/domain/outdoor_pieces.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"

namespace dorv::outdoor {

QColor outdoorSoftColor(bool dark) {
  QColor c = QColor::fromRgba(kOutdoorGreen);
  c.setAlphaF(dark ? 0.22f : 0.11f);
  return c;
}

QString sectorSlug(const QString& name) {
  // The two tables pair letters by position, so a letter added to one needs its partner at the
  // same index in the other. "Žltá stena 2" folds to "Zlta stena 2" and ends as "zlta-stena-2".
  static const QString from = QStringLiteral("áäčďéěíĺľňóôŕřšťúůýžÁÄČĎÉĚÍĹĽŇÓÔŔŘŠŤÚŮÝŽ");
  static const QString to = QStringLiteral("aacdeeillnoorrstuuyzAACDEEILLNOORRSTUUYZ");
  QString folded = name.trimmed();
  for (QChar& c : folded) {
    const qsizetype at = from.indexOf(c);
    if (at >= 0) c = to.at(at);
  }
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  static const QRegularExpression ends(QStringLiteral("^-+|-+$"));
  // Lower case comes first, because the pattern counts capitals as other characters and would turn
  // them into dashes.
  QString slug = folded.toLower().replace(others, QStringLiteral("-")).replace(ends, QString());
  return slug.isEmpty() ? QStringLiteral("sektor") : slug;
}

QString rockLabel(const l10n::AppLocalizations& l10n, const QString& rock) {
  // The key serves only the comparisons; an unknown rock is returned with its own case and blanks.
  const QString key = rock.trimmed().toLower();
  if (key == QLatin1String("andezit")) return l10n.rockAndesite();
  if (key == QLatin1String("kremenec")) return l10n.rockQuartzite();
  if (key == QLatin1String("pieskovec")) return l10n.rockSandstone();
  if (key == QLatin1String("rula")) return l10n.rockGneiss();
  if (key == QStringLiteral("travertín") || key == QLatin1String("travertin")) return l10n.rockTravertine();
  if (key == QStringLiteral("vápenec") || key == QLatin1String("vapenec")) return l10n.rockLimestone();
  if (key == QLatin1String("zlepenec")) return l10n.rockConglomerate();
  if (key == QStringLiteral("ílovec") || key == QLatin1String("ilovec")) return l10n.rockClaystone();
  if (key == QStringLiteral("žula") || key == QLatin1String("zula")) return l10n.rockGranite();
  return rock;
}

double freshOutdoorTint(QList<double> tints) {
  if (tints.isEmpty()) return 0;
  for (double& t : tints) t = std::clamp(t, 0.0, 1.0);
  std::sort(tints.begin(), tints.end());
  // Starts from tint 0, whose distance is the lowest tint itself. For {0.1, 0.9} the distances are
  // 0.1, 0.4 and 0.1, so the answer is 0.5; for {0.5} both ends are 0.5 away and 0 stays.
  double best = tints.first();
  double answer = 0;
  for (qsizetype i = 0; i + 1 < tints.size(); ++i) {
    const double half = (tints[i + 1] - tints[i]) / 2;
    if (half > best) {
      best = half;
      answer = tints[i] + half;
    }
  }
  if (1 - tints.last() > best) answer = 1;
  return std::round(answer * 10000) / 10000;
}

}  // namespace dorv::outdoor

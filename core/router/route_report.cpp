/*
 * Masks the secret part of join links in a location, then passes the result to the crash reporter
 * and to analytics. The masking searches the whole text, so a link nested in a query value is
 * found as well as one in the path.
 */
#include "core/router/route_report.h"

#include "core/analytics/analytics.h"
#include "core/diagnostics/crash_reporter.h"

namespace dorv::core {

namespace {

// Where the segment that starts at `from` ends: at a separator of the plain or of the encoded form.
qsizetype segmentEnd(const QString& text, qsizetype from) {
  for (qsizetype i = from; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('&')) return i;
    // A percent code needs two characters after the sign, so a cut-off "%2" at the end of the text
    // is not taken for a separator.
    if (c == QLatin1Char('%') && i + 2 < text.size()) {
      const QString code = text.mid(i + 1, 2).toUpper();
      if (code == QLatin1String("2F") || code == QLatin1String("3F") || code == QLatin1String("23") ||
          code == QLatin1String("26"))
        return i;
    }
  }
  return text.size();
}

}  // namespace

QString maskJoinTokens(const QString& location) {
  static const char* const kPrefixes[] = {"/comp/", "/friend/", "%2Fcomp%2F", "%2Ffriend%2F"};
  QString text = location;
  for (const char* prefix : kPrefixes) {
    const QString marker = QString::fromLatin1(prefix);
    qsizetype at = 0;
    // Ignoring case also catches "%2f" written in small letters.
    while ((at = text.indexOf(marker, at, Qt::CaseInsensitive)) >= 0) {
      const qsizetype start = at + marker.size();
      const qsizetype end = segmentEnd(text, start);
      const qsizetype dot = text.indexOf(QLatin1Char('.'), start);
      // The dot must lie inside the segment with something after it. In "/comp/id.pass/x" the
      // segment runs from 6 to 13 and the dot is at 8, so the 4 characters of "pass" are replaced.
      if (dot >= 0 && dot < end && dot + 1 < end) {
        text.replace(dot + 1, end - dot - 1, QStringLiteral("…"));
        // The replacement changed the length, so the old end no longer holds; this is the position
        // just after the single "…".
        at = dot + 2;
      } else {
        at = end;
      }
    }
  }
  return text;
}

void reportRouteChange(const QString& location) {
  const QString masked = maskJoinTokens(location);
  CrashReporter::instance().setRoute(masked);
  Analytics::instance().screen(masked);
}

}  // namespace dorv::core

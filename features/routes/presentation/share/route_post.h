// The shareable picture of a send: the route photo with its holds in a glowing frame, the grade
// pill, the name, the authors and the wall, the attempts, the product's badge and footer, in three
// formats 1080 px wide. The layout is a pure function of the content and the format, so the
// preview (RoutePostPainter, the same drawing scaled) and the saved PNG always match.
#pragma once

#include "features/routes/domain/climbing_route.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::routes {

enum class RoutePostRatio { square, portrait, story };

struct RoutePostFormat {
  int width = 1080;
  int height = 1080;
  QString label;    // "1:1"
  QString fileTag;  // "1x1"
};
RoutePostFormat routePostFormat(RoutePostRatio ratio);

struct RoutePostData {
  QString grade;    // in the user's grade scale
  QString name;     // may be empty
  QString authors;  // first names joined
  QString wall;
  int attempts = 0;
  QList<RoutePoint> points;
  QImage photo;  // the first photo, or null
  QImage logo;   // the blue logo, or null
};

// "Sent after n attempt(s)", or "Flashed" for 0.
QString routePostAttemptsText(const l10n::AppLocalizations& l10n, int attempts);
// "by authors  ·  wall", either part alone, or empty.
QString routePostByline(const l10n::AppLocalizations& l10n, const QString& authors, const QString& wall);

// A paragraph laid out for the picture: its lines (the last one cut with "…" when the text needs
// more than allowed) and its box.
struct RoutePostText {
  QStringList lines;
  QRectF rect;
  double fontSize = 0;
  bool elided = false;
};

// Where every part of the picture goes.
struct RoutePostLayout {
  int width = 1080, height = 1080;
  bool tall = false;
  double bandY = 0;          // centre line of the top band
  double footerTop = 0;      // Z
  double contentTop = 0;     // A
  double contentHeight = 0;  // B
  double aspect = 0.75;      // of the photo box
  QRectF photo;
  QRectF pill;
  RoutePostText grade, name, byline, attempts;
  QPointF attemptsDot;  // centre of the dot before the attempts line
  QString tag;          // "SENT" or "FLASH"
  QString footer;
};

RoutePostLayout routePostLayout(const RoutePostData& data, RoutePostRatio ratio, const l10n::AppLocalizations& l10n);

// Draws the whole picture into (0, 0)..(1080, height) of the painter.
void paintRoutePost(QPainter& painter, const RoutePostData& data, RoutePostRatio ratio,
                    const l10n::AppLocalizations& l10n);
// The picture at its full size.
QImage renderRoutePost(const RoutePostData& data, RoutePostRatio ratio, const l10n::AppLocalizations& l10n);

// The preview: the same picture clipped to the view and scaled by (width / 1080, height / H).
struct RoutePostPainter {
  const RoutePostData* data = nullptr;
  RoutePostRatio ratio = RoutePostRatio::portrait;
  void paint(QPainter& painter, QSizeF size, const l10n::AppLocalizations& l10n) const;
  bool shouldRepaint(const RoutePostPainter& previous) const {
    return data != previous.data || ratio != previous.ratio;
  }
};

}  // namespace dorv::routes

/*
 * Lays out and paints the shareable picture of a route in one of three fixed formats.
 * routePostLayout() measures the texts and places the photo, pill and text blocks;
 * paintRoutePost() takes that result and draws from back to front. Coordinates are pixels of the
 * finished picture, so renderRoutePost() paints at full size and RoutePostPainter reaches a
 * preview by scaling the painter over the same code. Measuring and drawing have to use the same
 * style functions, or the text would no longer match the rectangles and line breaks computed for
 * it.
 */
#include "features/routes/presentation/share/route_post.h"

#include "core/theme/app_colors.h"
#include "features/routes/presentation/editor/hold_overlay_painters.h"
#include "features/routes/presentation/routes_style.h"
#include "l10n/app_localizations.h"
#include "platform/ui/blur.h"

#include <QCache>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace dorv::routes {

namespace {

// The palette of the picture (fixed, whatever the theme).
const QColor kNavy = QColor::fromRgba(0xFF0F1D3C);
const QColor kNight = QColor::fromRgba(0xFF050A14);
const QColor kNameWhite = QColor::fromRgba(0xFFF5F8FF);
const QColor kMist = QColor::fromRgba(0xFFB4BFDA);
const QColor kSlate = QColor::fromRgba(0xFF8E9AB8);
const QColor kElectric = QColor::fromRgba(0xFF2F7BFF);
const QColor kSky = QColor::fromRgba(0xFF4490E0);
const QColor kBrand = QColor::fromRgba(kRouteAccent);
const QColor kDeep = QColor::fromRgba(0xFF0C3E94);
// White with an alpha of 0x38, 56 of 255 or about 22 %, so the photo's edge shows through the
// frame.
const QColor kFrame = QColor::fromRgba(0x38FFFFFF);

// The style functions below fill these fields by position, so their order must not change without
// them.
struct PostStyle {
  double size = 28;
  int weight = 400;
  double spacing = 0;
  double lineHeight = 0;  // multiple of the size; 0: the font's own
  bool italic = false;
};

// Qt takes whole pixel sizes above zero, hence the rounding and the floor of 1. Line heights are
// computed from the unrounded size instead.
QFont fontOf(const PostStyle& s) {
  QFont f;
  f.setPixelSize(std::max(1, int(std::lround(s.size))));
  f.setWeight(QFont::Weight(std::clamp(s.weight, 100, 900)));
  f.setItalic(s.italic);
  if (s.spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, s.spacing);
  return f;
}

// Size 28 with a multiple of 1.25 gives 35 pixels. layoutText() and drawText() share this value,
// which keeps the measured height equal to the lines drawn.
double lineHeightOf(const PostStyle& s) {
  return s.lineHeight > 0 ? s.size * s.lineHeight : QFontMetricsF(fontOf(s)).height();
}

// `_text`: one paragraph (explicit line breaks kept), broken at `width` (natural width when not
// positive), at most `maxLines`, the last one ending with "…" when the text needs more.
RoutePostText layoutText(const QString& text, const PostStyle& style, double width, int maxLines) {
  RoutePostText out;
  out.fontSize = style.size;
  const QFont font = fontOf(style);
  const QFontMetricsF metrics(font);
  QStringList lines;
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  for (const QString& paragraph : paragraphs) {
    if (width <= 0) {
      lines.append(paragraph);
      continue;
    }
    QTextLayout layout(paragraph, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // The blank at which a line breaks belongs to that line's text; left in, it would count in
      // the width and shift centred lines.
      lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (paragraph.isEmpty()) lines.append(QString());
  }
  if (lines.size() > maxLines) {
    QString rest;
    // Everything from the last allowed line on is joined again, so the cut line is filled to its
    // end instead of stopping at its old break. With five lines and a limit of 2, lines two to
    // five are joined. maxLines has to be at least 1, as the line at maxLines - 1 is read.
    for (int i = maxLines - 1; i < lines.size(); ++i)
      rest += (rest.isEmpty() ? QString() : QStringLiteral(" ")) + lines[i];
    lines = lines.mid(0, maxLines);
    const double room = width > 0 ? width : metrics.horizontalAdvance(rest);
    // The mark is appended before eliding: a rest that fits already ends with it, and one that
    // does not gets its own from elidedText().
    QString last = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, room);
    if (!last.endsWith(QChar(0x2026))) {
      // The text fitted but more lines followed: the last line still shows that it goes on.
      while (!last.isEmpty() && metrics.horizontalAdvance(last + QChar(0x2026)) > room) last.chop(1);
      last = last.trimmed() + QChar(0x2026);
    }
    lines.last() = last;
    out.elided = true;
  }
  double natural = 0;
  for (const QString& line : lines) natural = std::max(natural, metrics.horizontalAdvance(line));
  out.lines = lines;
  // With a given width the rectangle keeps all of it even when the lines are shorter, which
  // drawText() needs for centring. It stays at the origin until placed() moves it.
  out.rect = QRectF(0, 0, width > 0 ? width : natural, lines.size() * lineHeightOf(style));
  return out;
}

// `_fit`: the first size whose layout needs no more than the allowed lines; else the smallest, cut.
RoutePostText fitText(const QString& text, const QList<double>& sizes, int maxLines, double width) {
  // Weight, spacing and line height equal those of nameStyle(), which later draws this text; only
  // the size varies here.
  PostStyle style{0, 800, -1, 1.08};
  RoutePostText last;
  for (double size : sizes) {
    style.size = size;
    // A limit of 1000 lines leaves the text practically uncut, so the count shows what the size
    // really needs. The sizes must run from large to small: if 68 and 62 need three lines and 56
    // needs two, a limit of 2 picks 56.
    last = layoutText(text, style, width, 1000);
    if (last.lines.size() <= maxLines) return last;
  }
  // style still holds the last size of the list, and this time the text is cut to the limit.
  return layoutText(text, style, width, maxLines);
}

RoutePostText placed(RoutePostText t, double x, double y) {
  // moveTopLeft() keeps the measured size; setting the left edge alone would change the width.
  t.rect.moveTopLeft(QPointF(x, y));
  return t;
}

void drawText(QPainter& p, const RoutePostText& t, const PostStyle& style, const QColor& colour, Qt::Alignment align) {
  if (t.lines.isEmpty()) return;
  PostStyle s = style;
  // The size found while measuring wins over that of the style, so a name shrunk by fitText() is
  // drawn as it was measured.
  s.size = t.fontSize > 0 ? t.fontSize : style.size;
  const QFont font = fontOf(s);
  const QFontMetricsF m(font);
  const double lh = lineHeightOf(s);
  p.setFont(font);
  p.setPen(colour);
  for (int i = 0; i < t.lines.size(); ++i) {
    const double w = m.horizontalAdvance(t.lines[i]);
    double x = t.rect.left();
    if (align & Qt::AlignHCenter) x = t.rect.left() + (t.rect.width() - w) / 2;
    if (align & Qt::AlignRight) x = t.rect.right() - w;
    const double top = t.rect.top() + i * lh;
    // Centres the font's ascent and descent within the line. With a line height of 35, ascent 26
    // and descent 7, the spare 2 pixels are halved and the baseline lies 1 + 26 = 27 below the
    // top.
    const double baseline = top + (lh - (m.ascent() + m.descent())) / 2 + m.ascent();
    p.drawText(QPointF(x, baseline), t.lines[i]);
  }
}

PostStyle nameStyle(double size) { return {size, 800, -1, 1.08}; }
PostStyle bylineStyle(bool tall) { return {tall ? 28.0 : 25.0, 400, 0, 1.25, true}; }
PostStyle attemptsStyle(bool tall) { return {tall ? 28.0 : 25.0, 500, 0.2, 1.25}; }
PostStyle gradeStyle(bool tall) { return {tall ? 52.0 : 46.0, 900, -1, 0}; }
PostStyle tagStyle() { return {26, 700, 4.5, 0}; }
PostStyle footerStyle() { return {17, 500, 0.8, 0}; }

// Undoes sigma = 0.57735 * radius + 0.5: a sigma of 22 gives a radius of about 37.2, and 0.5 or
// less gives 0.
double sigmaToBlurRadius(double sigma) { return std::max(0.0, (sigma - 0.5) / 0.57735); }

// `_coverSrc`: the centred part of the image with the target's aspect.
QRectF coverSource(QSizeF image, QSizeF target) {
  if (image.isEmpty() || target.isEmpty()) return {};
  const double ia = image.width() / image.height(), ta = target.width() / target.height();
  // An image wider than the target keeps its height and loses its sides: 1200 x 800 for a square
  // target gives a part 800 wide starting at x = 200. The other case trims top and bottom in the
  // same way.
  if (ia > ta) {
    const double w = image.height() * ta;
    return {(image.width() - w) / 2, 0, w, image.height()};
  }
  const double h = image.width() / ta;
  return {0, (image.height() - h) / 2, image.width(), h};
}

// The photo behind everything: blurred once per photo and format (previews repaint often).
QImage blurredBackdrop(const QImage& photo, QSizeF grown) {
  static QCache<QString, QImage> cache(6);
  // cacheKey() changes with the image's contents, so an edited photo is blurred anew; the size
  // tells the formats apart.
  const QString key = QStringLiteral("%1:%2x%3").arg(photo.cacheKey()).arg(grown.width()).arg(grown.height());
  if (QImage* hit = cache.object(key)) return *hit;
  // Blurred at a quarter of the size with a quarter of the sigma, then drawn scaled up with low
  // filter quality: the same soft field for a sixteenth of the work.
  const QRectF src = coverSource(photo.size(), grown);
  // The story backdrop of 1260 x 2100 becomes 315 x 525. The floor of 1 keeps a tiny target from
  // giving an empty image.
  const QSize small(std::max(1, int(grown.width() / 4)), std::max(1, int(grown.height() / 4)));
  const QImage part = photo.copy(src.toRect()).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto* blurred = new QImage(platform::ui::gaussianBlur(part, 64.0 / 4, platform::ui::BlurEdges::Mirrored));
  // The cache owns the image from here on. Its cost is 1 of the 6 allowed, so the insert cannot
  // turn it down and delete it before the next line reads it.
  cache.insert(key, blurred);
  return *blurred;
}

// The radius grows with the box, so the corners stay concentric: 54 grown by 22 becomes 76.
void halo(QPainter& p, const QRectF& box, double radius, double grow, const QColor& colour, double sigma) {
  // A rounded rectangle's shadow is blurred once per size and kept: the preview repaints often.
  platform::ui::paintShadow(p, box.adjusted(-grow, -grow, grow, grow), radius + grow,
                            {colour, QPointF(), sigmaToBlurRadius(sigma), 0});
}

// `_paintPhotoGlow`: light along the photo's edge and in two corners, screened over it.
void paintPhotoGlow(QPainter& p, const QRectF& box, double radius) {
  p.save();
  // Screen can only lighten what lies beneath, so the glow never darkens the photo; restore()
  // brings back the former mode.
  p.setCompositionMode(QPainter::CompositionMode_Screen);
  const double shorter = std::min(box.width(), box.height());
  const double longer = std::max(box.width(), box.height());
  QPainterPath ring;
  // With the odd-even rule the inner rectangle is a hole, and only the band between the two is
  // filled. On a photo whose shorter side is 800 it reaches 9.6 pixels inwards and is blurred with
  // a sigma of 72. What falls outside the photo is cut by the clip the caller has set.
  ring.setFillRule(Qt::OddEvenFill);
  ring.addRoundedRect(box.adjusted(-60, -60, 60, 60), radius + 60, radius + 60);
  const double in = 0.012 * shorter;
  ring.addRoundedRect(box.adjusted(in, in, -in, -in), std::max(0.0, radius - in), std::max(0.0, radius - in));
  platform::ui::Shadow glow{core::withOpacity(kElectric, 0.30), QPointF(), sigmaToBlurRadius(0.09 * shorter), 0};
  platform::ui::paintShadow(p, ring, glow);
  QRadialGradient topRight(box.topRight(), 0.7 * longer);
  topRight.setColorAt(0, core::withOpacity(kSky, 0.14));
  topRight.setColorAt(1, core::withOpacity(kSky, 0));
  // Past its radius the gradient keeps its last, fully transparent stop, so filling the whole box
  // lights only the corner.
  p.fillRect(box, topRight);
  QRadialGradient bottomLeft(box.bottomLeft(), 0.3 * longer);
  bottomLeft.setColorAt(0, core::withOpacity(kElectric, 0.20));
  bottomLeft.setColorAt(1, core::withOpacity(kElectric, 0));
  p.fillRect(box, bottomLeft);
  p.restore();
}

}  // namespace

// Only the height differs between the formats. Layout and painting count on the width of 1080 with
// fixed positions such as 988, so a format of another width would need those changed too.
RoutePostFormat routePostFormat(RoutePostRatio ratio) {
  switch (ratio) {
    case RoutePostRatio::square:
      return {1080, 1080, QStringLiteral("1:1"), QStringLiteral("1x1")};
    case RoutePostRatio::portrait:
      return {1080, 1350, QStringLiteral("4:5"), QStringLiteral("4x5")};
    case RoutePostRatio::story:
      return {1080, 1920, QStringLiteral("9:16"), QStringLiteral("9x16")};
  }
  return {};
}

// Zero or less reads as a flash. routePostLayout() applies the same test to the tag, so the two
// texts agree.
QString routePostAttemptsText(const l10n::AppLocalizations& l10n, int attempts) {
  return attempts > 0 ? l10n.routePostAfterAttempts(attempts) : l10n.routePostFlash();
}

QString routePostByline(const l10n::AppLocalizations& l10n, const QString& authors, const QString& wall) {
  const QString a = authors.trimmed(), w = wall.trimmed();
  if (a.isEmpty() && w.isEmpty()) return {};
  if (a.isEmpty()) return w;
  if (w.isEmpty()) return l10n.routePostBy(a);
  // routePostLayout() searches for exactly this separator to split the byline, so a change here
  // has to be made there as well.
  return l10n.routePostBy(a) + QStringLiteral("  ·  ") + w;
}

RoutePostLayout routePostLayout(const RoutePostData& data, RoutePostRatio ratio, const l10n::AppLocalizations& l10n) {
  const RoutePostFormat format = routePostFormat(ratio);
  RoutePostLayout L;
  L.width = format.width;
  L.height = format.height;
  L.tall = ratio != RoutePostRatio::square;
  const bool story = ratio == RoutePostRatio::story;
  const double bandOffset = story ? 104 : 52;
  // The square gets its band at 96, its content from 162 and its footer at 1016, which leaves a
  // content height of 832. The story gets 148, 214 and 1784, which leaves 1548.
  L.bandY = bandOffset + 44;
  L.footerTop = L.height - (story ? 116 : 44) - 20;
  L.contentTop = bandOffset + 110;
  L.contentHeight = L.footerTop - 22 - L.contentTop;
  const double B = L.contentHeight, A = L.contentTop;
  // The aspect of the photo's box: 4000 x 3000 gives 1.33, while a 3:1 panorama is held at 1.6.
  // Without a photo it is 0.75.
  L.aspect = (!data.photo.isNull() && data.photo.height() > 0)
                 ? std::clamp(double(data.photo.width()) / data.photo.height(), 0.55, 1.6)
                 : 0.75;
  const double P = L.tall ? 84 : 76;
  L.grade = layoutText(data.grade, gradeStyle(L.tall), 0, 1);
  // A short grade still gets a pill one and a half times as wide as it is high, 126 for a height
  // of 84; a longer one adds its own width to the side margins.
  const double pillWidth = std::max(1.5 * P, L.grade.rect.width() + (L.tall ? 64 : 56));
  QString byline = routePostByline(l10n, data.authors, data.wall);
  if (!L.tall) {
    // The square's text column is narrow, so the wall moves to a line of its own. The 5 is the
    // length of the separator: two blanks, the dot, two blanks.
    const int dot = int(byline.indexOf(QStringLiteral("  ·  ")));
    if (dot >= 0) byline.replace(dot, 5, QStringLiteral("\n"));
  }
  const QString name = data.name.trimmed().isEmpty() ? l10n.routeFallbackName() : data.name;
  L.tag = data.attempts > 0 ? l10n.routePostTag() : l10n.routePostTagFlash();
  L.footer = l10n.routePostMadeIn();
  const QString attempts = routePostAttemptsText(l10n, data.attempts);

  if (L.tall) {
    const double textWidth = 984;
    RoutePostText nameText = fitText(name, {68, 62, 56, 50, 44, 38}, 2, textWidth);
    RoutePostText bylineText = byline.isEmpty() ? RoutePostText{} : layoutText(byline, bylineStyle(true), textWidth, 2);
    RoutePostText attemptsText = layoutText(attempts, attemptsStyle(true), 0, 2);
    const double bylineBlock = byline.isEmpty() ? 0 : bylineText.rect.height() + 6;
    // The height needed below the photo. Only half the pill counts, as the other half lies over
    // the photo's lower edge.
    const double T = P / 2 + 18 + nameText.rect.height() + bylineBlock + 12 + attemptsText.rect.height();
    // The photo takes what the texts leave, but at least 300. In the story, with T = 250 and an
    // aspect of 1.5, h = 1298 would make w = 1947; so w is cut to 984 and h becomes 656.
    double h = std::max(B - T, 300.0);
    double w = h * L.aspect;
    if (w > 984) {
      w = 984;
      h = 984 / L.aspect;
    }
    // Half of the spare height goes above the photo, 321 in that example. It is held at 0 because
    // the minimum height of 300 can make the block taller than the content area.
    const double D = std::max((B - h - T) / 2, 0.0);
    L.photo = QRectF((1080 - w) / 2, A + D, w, h);
    L.pill = QRectF((1080 - pillWidth) / 2, L.photo.bottom() - P / 2, pillWidth, P);
    // y follows the bottom edge of what was placed last. The gaps of 18, 6 and 12 must equal those
    // summed in T, or the block would no longer be centred.
    double y = L.pill.bottom() + 18;
    L.name = placed(nameText, 48, y);
    y = L.name.rect.bottom();
    if (!byline.isEmpty()) {
      L.byline = placed(bylineText, 48, y + 6);
      y = L.byline.rect.bottom();
    }
    // Dot and text are centred as one unit; the 26 covers the dot's 12 pixels and a gap of 14. A
    // text 300 wide starts the unit at 377, puts the dot's centre at 383 and the text at 403.
    const double lineStart = (1080 - (attemptsText.rect.width() + 26)) / 2;
    L.attempts = placed(attemptsText, lineStart + 26, y + 12);
    L.attemptsDot = QPointF(lineStart + 6, L.attempts.rect.top() + lineHeightOf(attemptsStyle(true)) / 2);
  } else {
    // In the square the photo stands on the left, at most 600 wide. An aspect of 0.75 would give
    // 832 * 0.75 = 624, so the width is cut to 600 and the height becomes 800.
    const double w = std::min(B * L.aspect, 600.0);
    const double h = w / L.aspect;
    L.photo = QRectF(48, A + (B - h) / 2, w, h);
    // The photo ends at 648 at the latest, which leaves a gap of 44; the column of 340 ends at
    // 1032, 48 from the edge.
    const double x = 692;
    RoutePostText nameText = fitText(name, {56, 52, 48, 44, 40, 34}, 3, 340);
    RoutePostText bylineText = byline.isEmpty() ? RoutePostText{} : layoutText(byline, bylineStyle(false), 340, 2);
    // Narrower than the 340 of the column, since this text starts 26 further right, after the dot.
    RoutePostText attemptsText = layoutText(attempts, attemptsStyle(false), 310, 2);
    const double bylineBlock = byline.isEmpty() ? 0 : bylineText.rect.height() + 6;
    // Here the pill stands in the column by itself, so its full height counts, not half as in the
    // tall formats.
    const double C = P + 18 + nameText.rect.height() + bylineBlock + 12 + attemptsText.rect.height();
    const double top = A + std::max((B - C) / 2, 0.0);
    L.pill = QRectF(x, top, pillWidth, P);
    double y = L.pill.bottom() + 18;
    L.name = placed(nameText, x, y);
    y = L.name.rect.bottom();
    if (!byline.isEmpty()) {
      L.byline = placed(bylineText, x, y + 6);
      y = L.byline.rect.bottom();
    }
    L.attempts = placed(attemptsText, x + 26, y + 12);
    L.attemptsDot = QPointF(x + 6, L.attempts.rect.top() + lineHeightOf(attemptsStyle(false)) / 2);
  }
  // Done last, since the pill's place is known only after either branch.
  L.grade.rect.moveCenter(L.pill.center());
  return L;
}

void paintRoutePost(QPainter& p, const RoutePostData& data, RoutePostRatio ratio, const l10n::AppLocalizations& l10n) {
  const RoutePostLayout L = routePostLayout(data, ratio, l10n);
  const QRectF all(0, 0, L.width, L.height);
  const bool hasPhoto = !data.photo.isNull();
  const double radius = 54;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Cuts off the backdrop, which is drawn 90 pixels beyond each edge.
  p.setClipRect(all);

  QLinearGradient background(all.topLeft(), all.bottomLeft());
  background.setColorAt(0, kNavy);
  background.setColorAt(1, kNight);
  p.fillRect(all, background);

  if (hasPhoto) {
    const QRectF grown = all.adjusted(-90, -90, 90, 90);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(grown, blurredBackdrop(data.photo, grown.size()));
    p.restore();
    p.fillRect(all, core::withOpacity(kNight, 0.68));
  }

  QRadialGradient photoGlow(L.photo.center(), 918);
  photoGlow.setColorAt(0, core::withOpacity(kElectric, 0.42));
  photoGlow.setColorAt(1, core::withOpacity(kElectric, 0));
  p.fillRect(all, photoGlow);
  QRadialGradient badgeGlow(QPointF(988, L.bandY), 320);
  badgeGlow.setColorAt(0, core::withOpacity(kSky, 0.30));
  badgeGlow.setColorAt(1, core::withOpacity(kSky, 0));
  p.fillRect(all, badgeGlow);

  // Drawn before the photo, which covers the middle and leaves only the light around it; the wide
  // halo goes first and the tight one over it.
  halo(p, L.photo, radius, 22, core::withOpacity(kElectric, 0.58), 64);
  halo(p, L.photo, radius, 3, core::withOpacity(kSky, 0.50), 22);

  QPainterPath box;
  box.addRoundedRect(L.photo, radius, radius);
  p.save();
  // Photo, glow and holds are cut to the rounded corners, and intersecting keeps the picture's own
  // bounds in force.
  p.setClipPath(box, Qt::IntersectClip);
  if (hasPhoto) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(L.photo, data.photo);
    paintPhotoGlow(p, L.photo, radius);
    const QList<RoutePoint> first = holdsOfPhoto(data.points, 0);
    if (!first.isEmpty()) {
      editor::ReadOnlyHoldOverlayPainter holds;
      holds.points = first;
      // Shares of the photo's width, so the marks keep their proportion in each format: a width of
      // 600 gives a radius of 13.2 and a stroke of 3.12.
      holds.radius = 0.022 * L.photo.width();
      holds.strokeWidth = 0.0052 * L.photo.width();
      holds.shadowBlur = 0.007 * L.photo.width();
      holds.shadowOpacity = 0.32;
      holds.fillOpacity = 0.45;
      p.save();
      // The overlay gets only a size and draws from the origin, so the origin is moved to the
      // photo's corner.
      p.translate(L.photo.topLeft());
      holds.paint(p, L.photo.size());
      p.restore();
    }
  } else {
    QLinearGradient fill(L.photo.topLeft(), L.photo.bottomRight());
    fill.setColorAt(0, kSky);
    fill.setColorAt(1, kDeep);
    p.fillRect(L.photo, fill);
    if (!data.logo.isNull()) {
      const double side = L.photo.width() / 2;
      const QRectF square(L.photo.center().x() - side / 2, L.photo.center().y() - side / 2, side, side);
      // A converted image with an alpha channel, so data.logo itself keeps its colours for the
      // badge in the top band.
      QImage tinted = data.logo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      {
        QPainter tint(&tinted);
        // SourceIn keeps the logo's alpha and replaces its colour with the white. The block ends
        // this painter before the image is drawn.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), core::withOpacity(Qt::white, 0.9));
      }
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      const QSizeF fitted = QSizeF(tinted.size()).scaled(square.size(), Qt::KeepAspectRatio);
      p.drawImage(QRectF(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), tinted);
    }
  }
  p.restore();

  // Stroked after the rounded clip is gone: the line is centred on the path, and the clip would
  // cut away its outer half.
  p.setPen(QPen(kFrame, 3));
  p.setBrush(Qt::NoBrush);
  p.drawPath(box);

  // The top band: the check badge and the tag word on the left, the logo badge on the right.
  QLinearGradient check(QPointF(48, L.bandY - 20), QPointF(88, L.bandY + 20));
  check.setColorAt(0, kSky);
  check.setColorAt(1, kBrand);
  p.setPen(Qt::NoPen);
  p.setBrush(check);
  p.drawEllipse(QPointF(68, L.bandY), 20, 20);
  QPainterPath mark;
  mark.moveTo(60, L.bandY + 0.5);
  mark.lineTo(66, L.bandY + 6.5);
  mark.lineTo(77, L.bandY - 6);
  p.setPen(QPen(Qt::white, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(mark);
  RoutePostText tag = layoutText(L.tag, tagStyle(), 0, 1);
  // The tag has its natural width and is placed here, not in the layout: 14 pixels right of the
  // check badge and centred on the band.
  tag.rect.moveTopLeft(QPointF(102, L.bandY - tag.rect.height() / 2));
  drawText(p, tag, tagStyle(), kMist, Qt::AlignLeft);

  QPainterPath disc;
  disc.addEllipse(QPointF(988, L.bandY), 44, 44);
  platform::ui::paintShadow(p, disc, {core::withOpacity(Qt::black, 0.45), QPointF(0, 5), sigmaToBlurRadius(16), 0});
  QPainterPath glowDisc;
  glowDisc.addEllipse(QPointF(988, L.bandY), 46, 46);
  platform::ui::paintShadow(p, glowDisc, {core::withOpacity(kElectric, 0.50), QPointF(), sigmaToBlurRadius(22), 0});
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(disc);
  p.setPen(QPen(core::withOpacity(kBrand, 0.28), 2.5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(disc);
  if (!data.logo.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF square(988 - 38, L.bandY - 38, 76, 76);
    const QSizeF fitted = QSizeF(data.logo.size()).scaled(square.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), data.logo);
  }

  // The grade pill.
  QPainterPath pill;
  pill.addRoundedRect(L.pill, L.pill.height() / 2, L.pill.height() / 2);
  platform::ui::paintShadow(p, L.pill, L.pill.height() / 2,
                            {core::withOpacity(kElectric, 0.55), QPointF(0, 8), sigmaToBlurRadius(26), 0});
  QLinearGradient pillFill(L.pill.topLeft(), L.pill.bottomRight());
  pillFill.setColorAt(0, kSky);
  pillFill.setColorAt(1, kBrand);
  p.setPen(Qt::NoPen);
  p.setBrush(pillFill);
  p.drawPath(pill);
  drawText(p, L.grade, gradeStyle(L.tall), Qt::white, Qt::AlignHCenter);

  const Qt::Alignment align = L.tall ? Qt::AlignHCenter : Qt::AlignLeft;
  drawText(p, L.name, nameStyle(L.name.fontSize), kNameWhite, align);
  // Without authors and wall the byline has no lines, and drawText() returns at once.
  drawText(p, L.byline, bylineStyle(L.tall), kSlate, align);
  // drawText() leaves its pen set, which would give the dot an outline.
  p.setPen(Qt::NoPen);
  p.setBrush(kSky);
  p.drawEllipse(L.attemptsDot, 6, 6);
  // Left aligned in the tall formats too: the layout has already centred this text together with
  // its dot.
  drawText(p, L.attempts, attemptsStyle(L.tall), kMist, Qt::AlignLeft);

  RoutePostText footer = layoutText(L.footer, footerStyle(), 0, 1);
  footer.rect.moveTopLeft(QPointF((L.width - footer.rect.width()) / 2, L.footerTop));
  drawText(p, footer, footerStyle(), core::withOpacity(kSlate, 0.55), Qt::AlignLeft);
  p.restore();
}

QImage renderRoutePost(const RoutePostData& data, RoutePostRatio ratio, const l10n::AppLocalizations& l10n) {
  const RoutePostFormat format = routePostFormat(ratio);
  QImage image(format.width, format.height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it is filled before the painter blends onto it.
  image.fill(Qt::black);
  QPainter p(&image);
  paintRoutePost(p, data, ratio, l10n);
  return image;
}

void RoutePostPainter::paint(QPainter& p, QSizeF size, const l10n::AppLocalizations& l10n) const {
  if (!data) return;
  const RoutePostFormat format = routePostFormat(ratio);
  p.save();
  p.setClipRect(QRectF(QPointF(), size));
  // A preview of 270 x 270 for the square scales by 0.25 both ways. The two factors are
  // independent, so a size of another aspect stretches the picture. The clip is set before scaling
  // and is therefore in the caller's units.
  p.scale(size.width() / format.width, size.height() / format.height);
  paintRoutePost(p, *data, ratio, l10n);
  p.restore();
}

}  // namespace dorv::routes

#include "platform/ui/blur.h"

#include <QCache>
#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <functional>
#include <vector>

namespace dorv::platform::ui {
namespace {

// Up to this sigma the true kernel is used; above it a three-box approximation.
constexpr double kExactSigma = 3.0;

std::vector<float> kernelFor(double sigma) {
  const int radius = std::max(1, int(std::ceil(sigma * 3.0)));
  std::vector<float> k(size_t(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-(i * i) / (2.0 * sigma * sigma));
    k[size_t(i + radius)] = float(v);
    sum += v;
  }
  for (float& v : k) v = float(v / sum);
  return k;
}

// Reflects an index into 0..n-1 (edge pixel not repeated: -1 -> 1), for any distance.
int mirror(int i, int n) {
  if (n == 1) return 0;
  const int period = 2 * (n - 1);
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - i;
}

// One pass of the kernel along rows (horizontal) or columns over premultiplied float channels.
// Intermediate values stay in float so faint tails are not rounded away between the passes.
void blurPass(const std::vector<float>& src, std::vector<float>& dst, int w, int h, const std::vector<float>& k,
              bool horizontal, BlurEdges edges) {
  const int radius = int(k.size() / 2);
  if (!horizontal) {
    // Row by row, so memory is read in order (a column walk would miss the cache on every pixel).
    const size_t stride = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
      float* out = &dst[size_t(y) * stride];
      std::fill(out, out + stride, 0.0f);
      for (int j = -radius; j <= radius; ++j) {
        int row = y + j;
        if (row < 0 || row >= h) {
          if (edges == BlurEdges::Transparent) continue;
          row = mirror(row, h);
        }
        const float kv = k[size_t(j + radius)];
        const float* in = &src[size_t(row) * stride];
        for (size_t x = 0; x < stride; ++x) out[x] += in[x] * kv;
      }
    }
    return;
  }
  const int lines = horizontal ? h : w;
  const int length = horizontal ? w : h;
  auto at = [&](int line, int i) { return size_t(horizontal ? line * w + i : i * w + line) * 4; };
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < length; ++i) {
      float acc[4] = {0, 0, 0, 0};
      for (int j = -radius; j <= radius; ++j) {
        int idx = i + j;
        if (idx < 0 || idx >= length) {
          if (edges == BlurEdges::Transparent) continue;
          idx = mirror(idx, length);
        }
        const float kv = k[size_t(j + radius)];
        const float* p = &src[at(l, idx)];
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * kv;
      }
      float* out = &dst[at(l, i)];
      for (int c = 0; c < 4; ++c) out[c] = acc[c];
    }
  }
}

// Radii of three box blurs whose sum approximates a Gaussian of the given sigma.
std::vector<int> boxRadiiFor(double sigma) {
  const int n = 3;
  const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m =
      std::round((12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0));
  std::vector<int> radii;
  for (int i = 0; i < n; ++i) radii.push_back(((i < m ? lower : upper) - 1) / 2);
  return radii;
}

// One running-sum box pass: the cost per pixel does not grow with the radius.
void boxPass(const std::vector<float>& src, std::vector<float>& dst, int w, int h, int radius, bool horizontal,
             BlurEdges edges) {
  if (!horizontal) {
    // Running sums of whole rows, read in memory order.
    const size_t stride = size_t(w) * 4;
    const float scale = 1.0f / float(2 * radius + 1);
    std::vector<double> sum(stride, 0.0);
    auto rowAt = [&](int row) -> const float* {
      if (row < 0 || row >= h) {
        if (edges == BlurEdges::Transparent) return nullptr;
        row = mirror(row, h);
      }
      return &src[size_t(row) * stride];
    };
    for (int j = -radius; j <= radius; ++j)
      if (const float* in = rowAt(j))
        for (size_t x = 0; x < stride; ++x) sum[x] += in[x];
    for (int y = 0; y < h; ++y) {
      float* out = &dst[size_t(y) * stride];
      for (size_t x = 0; x < stride; ++x) out[x] = float(sum[x]) * scale;
      const float* enter = rowAt(y + radius + 1);
      const float* leave = rowAt(y - radius);
      if (enter)
        for (size_t x = 0; x < stride; ++x) sum[x] += enter[x];
      if (leave)
        for (size_t x = 0; x < stride; ++x) sum[x] -= leave[x];
    }
    return;
  }
  // Each row is copied once with its edges resolved, so the running sum needs no bounds checks.
  const float scale = 1.0f / float(2 * radius + 1);
  std::vector<float> padded(size_t(w + 2 * radius + 1) * 4);
  for (int y = 0; y < h; ++y) {
    const float* in = &src[size_t(y) * w * 4];
    for (int i = -radius; i <= w + radius; ++i) {
      float* p = &padded[size_t(i + radius) * 4];
      int x = i;
      if (x < 0 || x >= w) {
        if (edges == BlurEdges::Transparent) {
          p[0] = p[1] = p[2] = p[3] = 0.0f;
          continue;
        }
        x = mirror(x, w);
      }
      for (int c = 0; c < 4; ++c) p[c] = in[size_t(x) * 4 + size_t(c)];
    }
    double sum[4] = {0, 0, 0, 0};
    for (int j = 0; j <= 2 * radius; ++j)
      for (int c = 0; c < 4; ++c) sum[c] += padded[size_t(j) * 4 + size_t(c)];
    float* out = &dst[size_t(y) * w * 4];
    for (int x = 0; x < w; ++x) {
      const float* enter = &padded[size_t(x + 2 * radius + 1) * 4];
      const float* leave = &padded[size_t(x) * 4];
      for (int c = 0; c < 4; ++c) {
        out[size_t(x) * 4 + size_t(c)] = float(sum[c]) * scale;
        sum[c] += enter[c] - leave[c];
      }
    }
  }
}

QImage renderShadow(const QPainterPath& path, const Shadow& shadow, qreal dpr, QPointF* origin) {
  const double sigma = sigmaForBlurRadius(shadow.blurRadius);
  QPainterPath shape = path;
  if (shadow.spread > 0) {
    QPainterPathStroker stroker;
    stroker.setWidth(shadow.spread * 2);
    stroker.setJoinStyle(Qt::RoundJoin);
    shape = path.united(stroker.createStroke(path)).simplified();
  }
  const double pad = std::ceil(sigma * 3.0) + 1;
  const QRectF bounds = shape.boundingRect().adjusted(-pad, -pad, pad, pad);
  QImage mask((bounds.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  mask.setDevicePixelRatio(1.0);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.translate(-bounds.topLeft());
    p.fillPath(shape, shadow.colour);
  }
  QImage blurred = gaussianBlur(mask, sigma * dpr, BlurEdges::Transparent);
  blurred.setDevicePixelRatio(dpr);
  *origin = bounds.topLeft();
  return blurred;
}

}  // namespace

QImage gaussianBlur(const QImage& image, double sigma, BlurEdges edges) {
  QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (sigma <= 0 || src.isNull()) return src;
  const int w = src.width(), h = src.height();
  std::vector<float> a(size_t(w) * h * 4), b(a.size());
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      float* p = &a[size_t(y * w + x) * 4];
      p[0] = float(qAlpha(line[x]));
      p[1] = float(qRed(line[x]));
      p[2] = float(qGreen(line[x]));
      p[3] = float(qBlue(line[x]));
    }
  }
  if (sigma <= kExactSigma) {
    blurPass(a, b, w, h, kernelFor(sigma), true, edges);
    blurPass(b, a, w, h, kernelFor(sigma), false, edges);
  } else {
    // Wide blurs: three box blurs per axis are within a few percent of the Gaussian at a
    // fraction of the cost (shadows and frosted backgrounds of any size).
    for (int r : boxRadiiFor(sigma)) {
      boxPass(a, b, w, h, r, true, edges);
      boxPass(b, a, w, h, r, false, edges);
    }
  }
  QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
  auto q = [](float v) { return std::clamp(int(v + 0.5f), 0, 255); };  // v >= 0: no lround needed
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float* p = &a[size_t(y * w + x) * 4];
      const int alpha = q(p[0]);
      line[x] = qRgba(std::min(q(p[1]), alpha), std::min(q(p[2]), alpha), std::min(q(p[3]), alpha), alpha);
    }
  }
  out.setDevicePixelRatio(image.devicePixelRatio());
  // An alpha mask comes back as a mask.
  if (image.format() == QImage::Format_Alpha8) return out.convertToFormat(QImage::Format_Alpha8);
  return out;
}

namespace {

int& blurredShadowCount() {
  static int count = 0;
  return count;
}

struct ShadowImage {
  QImage image;
  QPointF origin;  // of the image, from the shape's anchor (logical pixels)
};

QImage countedShadow(const QPainterPath& path, const Shadow& shadow, qreal dpr, QPointF* origin) {
  ++blurredShadowCount();
  return renderShadow(path, shadow, dpr, origin);
}

QByteArray shadowKey(const Shadow& shadow, qreal dpr) {
  QByteArray key;
  QDataStream out(&key, QIODevice::WriteOnly);
  out << shadow.colour.rgba() << shadow.blurRadius << shadow.spread << dpr;
  return key;
}

// Shadows are kept by the decoded bytes they hold.
QCache<QByteArray, ShadowImage>& shadowCache() {
  static QCache<QByteArray, ShadowImage> cache(16 * 1024);  // KiB
  return cache;
}

const ShadowImage& cachedShadow(const QByteArray& key, const std::function<ShadowImage()>& render) {
  QCache<QByteArray, ShadowImage>& cache = shadowCache();
  if (ShadowImage* hit = cache.object(key)) return *hit;
  auto* entry = new ShadowImage(render());
  const qsizetype cost = std::max<qsizetype>(1, entry->image.sizeInBytes() / 1024);
  cache.insert(key, entry, cost);
  // An image larger than the whole cache is not kept: it is used once more, then dropped.
  if (ShadowImage* kept = cache.object(key)) return *kept;
  static ShadowImage uncached;
  uncached = std::move(*entry);
  return uncached;
}

// Draws a shadow image cut in nine: the corners as they are, the edges and the middle stretched
// from the one device column and row through the middle of the image (where a rounded rectangle's
// shadow is uniform along the edge). The parts meet on device pixels, so that no seam is drawn
// twice; under a painter that scales or turns, they are resampled instead.
void drawNinePatch(QPainter& painter, const QImage& image, const QRectF& target) {
  const qreal dpr = image.devicePixelRatio();
  const int w = image.width(), h = image.height();
  const int cx = w / 2, cy = h / 2;
  const int sourceColumns[4] = {0, cx, cx + 1, w};
  const int sourceRows[4] = {0, cy, cy + 1, h};
  double columns[4], rows[4];
  const QTransform& t = painter.transform();
  const bool snap = t.type() <= QTransform::TxTranslate;
  if (snap) {
    const auto device = [dpr](double logical) { return double(std::lround(logical * dpr)); };
    const double left = device(target.left() + t.dx()), top = device(target.top() + t.dy());
    const double right = std::max(left + w - 1, device(target.right() + t.dx()));
    const double bottom = std::max(top + h - 1, device(target.bottom() + t.dy()));
    const double xs[4] = {left, left + cx, right - (w - cx - 1), right};
    const double ys[4] = {top, top + cy, bottom - (h - cy - 1), bottom};
    for (int i = 0; i < 4; ++i) {
      columns[i] = xs[i] / dpr - t.dx();
      rows[i] = ys[i] / dpr - t.dy();
    }
  } else {
    const double xs[4] = {0, cx / dpr, target.width() - (w - cx - 1) / dpr, target.width()};
    const double ys[4] = {0, cy / dpr, target.height() - (h - cy - 1) / dpr, target.height()};
    for (int i = 0; i < 4; ++i) {
      columns[i] = target.left() + xs[i];
      rows[i] = target.top() + ys[i];
    }
  }
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, !snap);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const QRect source(QPoint(sourceColumns[i], sourceRows[j]),
                         QPoint(sourceColumns[i + 1] - 1, sourceRows[j + 1] - 1));
      const QRectF to(QPointF(columns[i], rows[j]), QPointF(columns[i + 1], rows[j + 1]));
      if (source.isEmpty() || to.width() <= 0 || to.height() <= 0) continue;
      painter.drawImage(to, image, QRectF(source));
    }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

}  // namespace

int blurredShadows() { return blurredShadowCount(); }

void paintShadow(QPainter& painter, const QPainterPath& path, const Shadow& shadow) {
  if (shadow.colour.alpha() == 0 || path.isEmpty()) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Kept by the path's shape, whole device pixels from where it is: a glow drawn again, or the
  // same shape elsewhere, is blurred once.
  const QPointF at = path.boundingRect().topLeft();
  const QPointF anchor(std::floor(at.x() * dpr) / dpr, std::floor(at.y() * dpr) / dpr);
  const QPainterPath shape = path.translated(-anchor);
  QByteArray key = shadowKey(shadow, dpr);
  {
    QDataStream out(&key, QIODevice::Append);
    out << quint8(shape.fillRule()) << qint32(shape.elementCount());
    for (int i = 0; i < shape.elementCount(); ++i) {
      const QPainterPath::Element e = shape.elementAt(i);
      out << qint8(e.type) << e.x << e.y;
    }
  }
  const ShadowImage& entry = cachedShadow(key, [&] {
    ShadowImage made;
    made.image = countedShadow(shape, shadow, dpr, &made.origin);
    return made;
  });
  painter.drawImage(anchor + entry.origin + shadow.offset, entry.image);
}

void paintShadow(QPainter& painter, const QRectF& rect, double radius, const Shadow& shadow) {
  if (shadow.colour.alpha() == 0 || rect.isEmpty()) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  const double sigma = sigmaForBlurRadius(shadow.blurRadius);
  // The square whose shadow is cut in nine: its middle lies beyond the corners' arcs and their
  // blur, so one column and one row there stand for any length of edge. A card that is long in
  // one direction only (a row of a list, a thin bar) is cut along that one: its shadow is blurred
  // at the side's length there and kept for every length.
  const double side = 2 * (std::ceil(radius + std::max(0.0, shadow.spread) + 3 * sigma) + 2) + 1;
  const bool cutAcross = rect.width() >= side, cutAlong = rect.height() >= side;
  if (cutAcross || cutAlong) {
    const QSizeF piece(cutAcross ? side : rect.width(), cutAlong ? side : rect.height());
    QByteArray key = shadowKey(shadow, dpr);
    {
      QDataStream out(&key, QIODevice::Append);
      out << QByteArray("nine") << radius << piece.width() << piece.height();
    }
    const ShadowImage& entry = cachedShadow(key, [&] {
      QPainterPath square;
      square.addRoundedRect(QRectF(QPointF(0, 0), piece), radius, radius);
      ShadowImage made;
      made.image = countedShadow(square, shadow, dpr, &made.origin);
      return made;
    });
    const QSizeF imageSize = QSizeF(entry.image.size()) / dpr;
    const QRectF target(rect.topLeft() + entry.origin + shadow.offset, imageSize + rect.size() - piece);
    drawNinePatch(painter, entry.image, target);
    return;
  }
  // Too small to cut: the whole shadow, kept per size.
  QByteArray key = shadowKey(shadow, dpr);
  {
    QDataStream out(&key, QIODevice::Append);
    out << QByteArray("whole") << radius << rect.width() << rect.height();
  }
  const ShadowImage& entry = cachedShadow(key, [&] {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), rect.size()), radius, radius);
    ShadowImage made;
    made.image = countedShadow(path, shadow, dpr, &made.origin);
    return made;
  });
  painter.drawImage(rect.topLeft() + entry.origin + shadow.offset, entry.image);
}

RoundedShadowEffect::RoundedShadowEffect(double radius, Shadow shadow, QObject* parent)
    : QGraphicsEffect(parent), radius_(radius), shadow_(std::move(shadow)) {}

QRectF RoundedShadowEffect::boundingRectFor(const QRectF& rect) const {
  const double reach = std::ceil(sigmaForBlurRadius(shadow_.blurRadius) * 3.0) + 1 + std::max(0.0, shadow_.spread);
  return rect.united(rect.translated(shadow_.offset).adjusted(-reach, -reach, reach, reach));
}

void RoundedShadowEffect::draw(QPainter* painter) {
  const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
  painter->save();
  paintShadow(*painter, source, radius_, shadow_);
  painter->restore();
  drawSource(painter);
}

}  // namespace dorv::platform::ui

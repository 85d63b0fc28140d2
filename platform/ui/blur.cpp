#include "platform/ui/blur.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <vector>

namespace dorv::platform::ui {
namespace {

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

// One pass along rows (horizontal) of `src` into `dst`, both premultiplied ARGB32.
void blurPass(const QImage& src, QImage& dst, const std::vector<float>& k, bool horizontal, BlurEdges edges) {
    const int w = src.width(), h = src.height();
    const int radius = int(k.size() / 2);
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<float> line(size_t(length) * 4);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i) {
            const QRgb px = horizontal ? reinterpret_cast<const QRgb*>(src.constScanLine(l))[i]
                                       : reinterpret_cast<const QRgb*>(src.constScanLine(i))[l];
            line[size_t(i) * 4 + 0] = float(qAlpha(px));
            line[size_t(i) * 4 + 1] = float(qRed(px));
            line[size_t(i) * 4 + 2] = float(qGreen(px));
            line[size_t(i) * 4 + 3] = float(qBlue(px));
        }
        for (int i = 0; i < length; ++i) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int j = -radius; j <= radius; ++j) {
                int idx = i + j;
                if (idx < 0 || idx >= length) {
                    if (edges == BlurEdges::Transparent) continue;
                    idx = mirror(idx, length);
                }
                const float kv = k[size_t(j + radius)];
                const float* p = &line[size_t(idx) * 4];
                a += p[0] * kv;
                r += p[1] * kv;
                g += p[2] * kv;
                b += p[3] * kv;
            }
            auto q = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
            const int qa = q(a);
            const QRgb out = qRgba(std::min(q(r), qa), std::min(q(g), qa), std::min(q(b), qa), qa);
            if (horizontal) reinterpret_cast<QRgb*>(dst.scanLine(l))[i] = out;
            else reinterpret_cast<QRgb*>(dst.scanLine(i))[l] = out;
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
    const auto k = kernelFor(sigma);
    QImage tmp(src.size(), QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    blurPass(src, tmp, k, true, edges);
    blurPass(tmp, out, k, false, edges);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

void paintShadow(QPainter& painter, const QPainterPath& path, const Shadow& shadow) {
    if (shadow.colour.alpha() == 0) return;
    QPointF origin;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = renderShadow(path, shadow, dpr, &origin);
    painter.drawImage(origin + shadow.offset, image);
}

void paintShadow(QPainter& painter, const QRectF& rect, double radius, const Shadow& shadow) {
    if (shadow.colour.alpha() == 0) return;
    struct Entry { QImage image; QPointF origin; };
    static QCache<QString, Entry> cache(64);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1x%2 r%3 %4 b%5 s%6 d%7")
                            .arg(rect.width()).arg(rect.height()).arg(radius).arg(shadow.colour.rgba())
                            .arg(shadow.blurRadius).arg(shadow.spread).arg(dpr);
    Entry* entry = cache.object(key);
    if (!entry) {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), rect.size()), radius, radius);
        entry = new Entry;
        entry->image = renderShadow(path, shadow, dpr, &entry->origin);
        cache.insert(key, entry);
    }
    painter.drawImage(rect.topLeft() + entry->origin + shadow.offset, entry->image);
}

}  // namespace dorv::platform::ui

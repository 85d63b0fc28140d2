/*
 * Turns scaled RGBA pixels into hold outlines with the help of a detector behind a platform
 * channel. detect() drives the sequence: the tensor is built on a worker, the channel call is
 * awaited, checkReply() rejects unusable replies, and a second worker converts the map and traces
 * the outlines. The tensor's width and height travel along to the end, because box coordinates
 * become photo fractions only when divided by them. The messenger is shared by all calls and must
 * be set before detect() reaches the channel.
 */
#include "features/holddetect/data/hold_detector.h"

#include "platform/async/completer.h"
#include "platform/async/worker.h"
#include "platform/engine/engine_api.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace dorv::holddetect {

namespace {

// Not owned here. While it is null, detect() skips the call and keeps the "not implemented" reply
// it starts with.
platform::engine::ChannelMessenger* gMessenger = nullptr;

// A reply value as numbers: a list of values or a typed array; none for anything else.
std::optional<std::vector<double>> numbersOf(const QVariant& value) {
  // The stored type must match one of the four list types exactly. In a QVariantList, one element
  // that does not convert to a number rejects the whole list.
  const QMetaType type = value.metaType();
  std::vector<double> out;
  if (type == QMetaType::fromType<QList<float>>()) {
    for (float v : value.value<QList<float>>()) out.push_back(v);
  } else if (type == QMetaType::fromType<QList<double>>()) {
    for (double v : value.value<QList<double>>()) out.push_back(v);
  } else if (type == QMetaType::fromType<QList<int>>()) {
    for (int v : value.value<QList<int>>()) out.push_back(v);
  } else if (type == QMetaType::fromType<QVariantList>()) {
    for (const QVariant& v : value.toList()) {
      bool ok = false;
      const double d = v.toDouble(&ok);
      if (!ok) return std::nullopt;
      out.push_back(d);
    }
  } else {
    return std::nullopt;
  }
  return out;
}

// Rounds by way of decimal text, so 0.123456 becomes 0.1235.
double round4(double v) { return QString::number(v, 'f', 4).toDouble(); }

}  // namespace

// The smaller factor wins so that neither limit is exceeded: 4000 x 3000 gives 800/3000 and 1067 x
// 800, while 4000 x 1000 is held by 1333/4000 and gives 1333 x 333. Sides below 1 count as 1,
// which keeps the divisions defined.
QSize detectInputSize(int width, int height) {
  const double w = std::max(1, width), h = std::max(1, height);
  const double scale = std::min(800.0 / std::min(w, h), 1333.0 / std::max(w, h));
  // std::round takes halves away from zero.
  return {std::max(1, int(std::round(w * scale))), std::max(1, int(std::round(h * scale)))};
}

std::vector<float> rgbaToBgrPlanar(const QByteArray& rgba, int width, int height) {
  const qsizetype n = qsizetype(width) * height;
  if (n <= 0 || rgba.size() < 4 * n) throw std::length_error("the pixel buffer is smaller than its size");
  std::vector<float> out(std::size_t(3 * n));
  const auto* px = reinterpret_cast<const unsigned char*>(rgba.constData());
  for (qsizetype i = 0; i < n; ++i) {
    // Pixel i lands at i, n + i and 2n + i, one place per plane. In a 2 x 1 image the red of pixel
    // 0 therefore goes to index 4.
    out[std::size_t(i)] = px[4 * i + 2];
    out[std::size_t(n + i)] = px[4 * i + 1];
    out[std::size_t(2 * n + i)] = px[4 * i];
  }
  return out;
}

QList<ScannedHold> holdsFromDetections(const DetectionOutput& o) {
  const std::size_t count = o.scores.size();
  // The scores set the number of detections. Longer lists pass, and their surplus is not read.
  if (o.boxes.size() < 4 * count || o.classes.size() < count || o.masks.size() < std::size_t(kMaskCells) * count)
    throw std::length_error("the detector's lists are shorter than its scores require");
  QList<ScannedHold> holds;
  const double W = std::max(1, o.width), H = std::max(1, o.height);
  for (std::size_t i = 0; i < count; ++i) {
    if (o.classes[i] != 0) continue;
    if (o.scores[i] < kMinScore) continue;
    const double left = o.boxes[4 * i], top = o.boxes[4 * i + 1];
    const double bw = o.boxes[4 * i + 2] - left, bh = o.boxes[4 * i + 3] - top;
    if (bw < kMinBoxPx || bh < kMinBoxPx) continue;
    // Masks lie one after another, 784 values each, so detection 2 starts at 1568. The outline
    // comes back in fractions of the box, hence the scaling by bw and bh below.
    const std::optional<QList<double>> ring = maskOutline(std::span<const float>(o.masks), int(kMaskCells * i), bw, bh);
    // Fewer than six numbers are fewer than three points, which enclose no area.
    if (!ring || ring->size() < 6) continue;
    ScannedHold hold;
    double sx = 0, sy = 0;
    const qsizetype points = ring->size() / 2;
    for (qsizetype k = 0; k < points; ++k) {
      // From box fraction to tensor pixel to photo fraction: with left 100, box width 40 and W
      // 800, a ring x of 0.5 gives 120 / 800 = 0.15. Clamping keeps points of a box that reaches
      // past the edge inside the photo.
      const double x = std::clamp(((*ring)[2 * k] * bw + left) / W, 0.0, 1.0);
      const double y = std::clamp(((*ring)[2 * k + 1] * bh + top) / H, 0.0, 1.0);
      hold.points << round4(x) << round4(y);
      sx += x;
      sy += y;
    }
    // The centre is the mean of the outline's points before rounding, not the centroid of its
    // surface; the area below uses the rounded points.
    hold.centerX = sx / double(points);
    hold.centerY = sy / double(points);
    hold.area = polygonArea(hold.points);
    holds.append(std::move(hold));
  }
  return holds;
}

DetectionOutput detectionOutputFromReply(const QVariantMap& reply, int width, int height) {
  auto list = [&](const char* key) {
    const auto it = reply.find(QString::fromLatin1(key));
    if (it == reply.end()) throw DetectReplyTypeError(std::string("the detector's reply has no \"") + key + "\"");
    std::optional<std::vector<double>> numbers = numbersOf(*it);
    if (!numbers) throw DetectReplyTypeError(std::string("the detector's \"") + key + "\" is not a list of numbers");
    return std::move(*numbers);
  };
  DetectionOutput out;
  out.boxes = list("boxes");
  for (double c : list("classes")) out.classes.push_back(static_cast<int>(c));  // truncates toward zero
  for (double m : list("masks")) out.masks.push_back(float(m));
  out.scores = list("scores");
  out.width = width;
  out.height = height;
  return out;
}

void HoldDetector::setMessenger(platform::engine::ChannelMessenger* messenger) { gMessenger = messenger; }
platform::engine::ChannelMessenger* HoldDetector::messenger() { return gMessenger; }

platform::async::Task<QList<ScannedHold>> HoldDetector::detect(int height, QString modelPath,
                                                               std::function<void(int)> onStage, QByteArray rgba,
                                                               int width) {
  // The arguments live in locals of the frame: the calls below only ever see those.
  const QString model = std::move(modelPath);
  const std::function<void(int)> stage = std::move(onStage);
  const QByteArray pixels = std::move(rgba);
  stage(0);
  auto toTensor = [pixels, width, height] { return rgbaToBgrPlanar(pixels, width, height); };
  std::vector<float> tensor = co_await platform::async::runOnWorker(std::move(toTensor));
  stage(1);
  platform::engine::ChannelMessenger* channels = gMessenger;
  // This preset is what checkReply() sees when there is no messenger.
  platform::engine::ChannelReply reply = platform::engine::ChannelReply::notImplemented();
  if (channels) {
    QVariantMap arguments{{QStringLiteral("modelPath"), model},
                          {QStringLiteral("input"), QVariant::fromValue(QList<float>(tensor.begin(), tensor.end()))},
                          {QStringLiteral("width"), width},
                          {QStringLiteral("height"), height}};
    // The arguments hold their own copy of the numbers, so this one is released before the wait;
    // at 1067 x 800 it is 2,560,800 floats.
    tensor = {};
    platform::async::Completer<platform::engine::ChannelReply> answer;
    auto onReply = [answer](platform::engine::ChannelReply r) { answer.complete(std::move(r)); };
    channels->invoke(kHoldDetectChannel, platform::engine::Side::Host, kDetectMethod, arguments, onReply);
    reply = co_await answer.future();
  }
  // Checked before stage 2 is reported, so a failed call never announces the outline step.
  checkReply(reply);
  stage(2);
  const QVariantMap map = reply.value.toMap();
  auto outlines = [map, width, height] { return holdsFromDetections(detectionOutputFromReply(map, width, height)); };
  QList<ScannedHold> holds = co_await platform::async::runOnWorker(std::move(outlines));
  co_return holds;
}

void HoldDetector::checkReply(const platform::engine::ChannelReply& reply) {
  if (!reply.ok) throw DetectChannelError(reply.errorCode, reply.errorMessage);
  // An empty value in a successful reply is reported as no answer, ahead of the type test that
  // would otherwise call it a wrong type.
  if (reply.value.isNull() || !reply.value.isValid()) throw std::logic_error("no answer from the network");
  if (reply.value.metaType() != QMetaType::fromType<QVariantMap>())
    throw DetectReplyTypeError("the detector's reply is not a map");
}

}  // namespace dorv::holddetect

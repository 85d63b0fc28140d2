/*
 * Takes a photo from its source to finished holds in one coroutine: load, scale on a worker,
 * detect. Each step awaits the one before, and a step that throws ends the run, so later stages
 * are not reported.
 */
#include "features/holddetect/data/hold_detect_runner.h"

#include "platform/async/worker.h"

#include <cstring>

namespace dorv::holddetect {

HoldDetectRunner::ScaledPixels HoldDetectRunner::scaleForDetection(const QImage& image) {
  if (image.isNull()) throw std::runtime_error("the photo has no pixels");
  const QSize size = detectInputSize(image.width(), image.height());
  // The target size is met exactly, because its sides were already rounded one by one: a 4000 x
  // 3000 photo becomes 1067 x 800. RGBA8888 fixes the byte order that the tensor step indexes.
  const QImage scaled =
      image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGBA8888);
  if (scaled.isNull() || scaled.size() != size) throw std::runtime_error("the photo could not be scaled");
  ScaledPixels out;
  out.width = scaled.width();
  out.height = scaled.height();
  const qsizetype row = qsizetype(out.width) * 4;
  out.rgba.resize(row * out.height);
  // QImage pads its rows; the detector reads them back to back.
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.rgba.data() + row * y, scaled.constScanLine(y), std::size_t(row));
  return out;
}

platform::async::Task<QList<ScannedHold>> HoldDetectRunner::run(QString modelPath, ImageSource image,
                                                                std::function<void(int)> onStage) {
  const QString model = std::move(modelPath);
  const ImageSource source = std::move(image);
  const std::function<void(int)> report = std::move(onStage);
  auto stage = [report](int s) {
    if (report) report(s);
  };
  stage(0);
  if (!source) throw std::invalid_argument("no photo to detect holds on");
  QImage loaded = co_await source();
  auto scale = [photo = std::move(loaded)] { return scaleForDetection(photo); };
  ScaledPixels pixels = co_await platform::async::runOnWorker(std::move(scale));
  // The detector counts its stages from 0, so one is added to follow the loading stage: its 2 is
  // reported as 3.
  std::function<void(int)> detectorStage = [stage](int s) { stage(s + 1); };
  QList<ScannedHold> holds =
      co_await HoldDetector::detect(pixels.height, model, detectorStage, pixels.rgba, pixels.width);
  co_return holds;
}

}  // namespace dorv::holddetect

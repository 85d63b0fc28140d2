// One photo through hold detection: the image is loaded, scaled to the detector's input size on a
// worker, read back as RGBA bytes and handed to HoldDetector. Nothing survives between runs and a
// run cannot be cancelled; every failure reaches the caller as the run's error.
#pragma once

#include "features/holddetect/data/hold_detector.h"

#include <QImage>

namespace dorv::holddetect {

// Where a photo's pixels come from: a network image through the disk cache, or a local file.
using ImageSource = std::function<platform::async::Task<QImage>()>;

class HoldDetectRunner {
 public:
  // Stages: 0 before the photo is loaded, 1 before the tensor is built, 2 before the detector is
  // asked, 3 before the outlines are computed.
  static platform::async::Task<QList<ScannedHold>> run(QString modelPath, ImageSource image,
                                                       std::function<void(int)> onStage = {});
  // The photo drawn at the detector's input size, as rows of RGBA bytes without gaps.
  struct ScaledPixels {
    QByteArray rgba;
    int width = 0;
    int height = 0;
  };
  static ScaledPixels scaleForDetection(const QImage& image);
};

}  // namespace dorv::holddetect

// Hold detection on one scaled photo: the photo's pixels become a blue-green-red float tensor, the
// native detector is asked through the platform channel "com.dorv.sk/holddetect" (method
// "detect"), and its boxes, classes, scores and 28 x 28 masks become closed hold outlines in
// fractions of the photo. The tensor and the outlines are made on worker threads; the call itself
// waits on the UI thread. On this desktop no receiver answers the channel, so a call fails with
// the channel's "not implemented" error; callers only call it with an installed model.
#pragma once

#include "features/holddetect/domain/hold_outline.h"
#include "platform/async/task.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

namespace dorv::platform::engine {
class ChannelMessenger;
struct ChannelReply;
}  // namespace dorv::platform::engine

namespace dorv::holddetect {

inline const QString kHoldDetectChannel = QStringLiteral("com.dorv.sk/holddetect");
inline const QString kDetectMethod = QStringLiteral("detect");
inline constexpr int kMaskSide = 28;
inline constexpr int kMaskCells = kMaskSide * kMaskSide;
inline constexpr double kMinScore = 0.01;
inline constexpr double kMinBoxPx = 2;

// The detector's raw answer, converted: 4 box numbers (left, top, right, bottom in tensor pixels),
// 1 class, 784 mask probabilities and 1 score per detection; width and height of the tensor.
struct DetectionOutput {
  std::vector<double> boxes;
  std::vector<int> classes;
  std::vector<float> masks;
  std::vector<double> scores;
  int width = 0;
  int height = 0;
};

// The channel answered with an error (on this desktop: "not-implemented").
class DetectChannelError : public std::runtime_error {
 public:
  DetectChannelError(QString code, const QString& message)
      : std::runtime_error(message.toStdString()), code(std::move(code)) {}
  QString code;
};
// A reply key that is missing or not a list of numbers.
class DetectReplyTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The tensor size for a photo: the photo scaled so that its shorter side is 800 or its longer
// side 1333, whichever is smaller (small photos are enlarged); each side at least 1.
QSize detectInputSize(int width, int height);
// w x h RGBA pixels (4 bytes each, rows without gaps) as three planes blue, green, red of 0..255.
std::vector<float> rgbaToBgrPlanar(const QByteArray& rgba, int width, int height);
// The holds of class 0 with a score of at least 0.01, a box of at least 2 x 2 pixels and a mask
// that yields an outline, in detection order. Throws std::length_error when the lists are shorter
// than the number of scores requires.
QList<ScannedHold> holdsFromDetections(const DetectionOutput& output);
// The reply map's four lists, checked and converted (a fractional class truncated toward zero).
DetectionOutput detectionOutputFromReply(const QVariantMap& reply, int width, int height);

class HoldDetector {
 public:
  // The engine's channels; the application's entry point hands them over at start-up.
  static void setMessenger(platform::engine::ChannelMessenger* messenger);
  static platform::engine::ChannelMessenger* messenger();

  // `onStage` hears 0 before the tensor is built, 1 before the detector is asked and 2 before the
  // outlines are computed.
  static platform::async::Task<QList<ScannedHold>> detect(int height, QString modelPath,
                                                          std::function<void(int)> onStage, QByteArray rgba, int width);
  // Throws the error a reply stands for: a channel error, no answer, or no map.
  static void checkReply(const platform::engine::ChannelReply& reply);
};

}  // namespace dorv::holddetect

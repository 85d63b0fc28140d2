// The picture adjustments of the photo look on raw pixels: sharpening with a 4-neighbour kernel
// and a tone curve for shadow lift and brightness. Pure functions, safe on any thread.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace dorv::core {

using ToneCurve = std::array<std::uint8_t, 256>;

// None when both values are 0. `shadows` and `brightness` are -1..1.
std::optional<ToneCurve> buildToneCurve(double shadows, double brightness);
// 256 × 0.8 × max(amount, 0), rounded: 61 for the default amount 0.3.
int sharpenWeight(double amount);
// Sharpens (edge pixels excepted) and applies the tone curve to RGBA bytes of a w × h picture;
// alpha bytes stay as they are.
QByteArray adjustPixels(const QByteArray& rgba, int width, int height, double sharpenAmount, double shadows,
                        double brightness);

}  // namespace dorv::core

class QImage;

namespace dorv::core {

// Mixes each colour channel with the pixel's luminance (0.2126, 0.7152, 0.0722) by the factor s:
// 0 gives grey, 1 leaves the picture, 2 doubles the distance from grey. Alpha stays.
void applySaturationMatrix(QImage& image, double s);
// How many pictures the matrix was applied to in this process (a factor of 1 applies none), for
// tests that count the work a repaint does.
int saturationMatrixPasses();

}  // namespace dorv::core

/*
 * Checks the pixel arithmetic of the photo look with values worked out by hand: the tone curve,
 * the sharpening weight, the sharpening of a 3 × 3 picture, and the saturation matrix. Pictures
 * are raw four-byte pixels except in the saturation test, which uses a QImage.
 */
#include "core/photo_look/photo_adjust.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace dorv::core {
namespace {

TEST(ToneCurve, ShadowLiftAndBrightness) {
  // With both amounts at 0 there is no curve at all, so callers have to check the optional before
  // using it.
  EXPECT_FALSE(buildToneCurve(0, 0).has_value());
  const auto lift = buildToneCurve(1, 0);
  ASSERT_TRUE(lift.has_value());
  EXPECT_EQ((*lift)[51], std::lround(255 * 0.52));  // 0.2 → 0.52
  EXPECT_EQ((*lift)[0], 0);
  EXPECT_EQ((*lift)[255], 255);
  const auto lighter = buildToneCurve(0, 1);
  // Brightness is a power curve with exponent 1 / 1.9 at +1 and 1.9 at -1, so 128 becomes 177 or
  // 69.
  EXPECT_EQ((*lighter)[128], std::lround(255 * std::pow(128 / 255.0, 1 / 1.9)));
  const auto darker = buildToneCurve(0, -1);
  EXPECT_EQ((*darker)[128], std::lround(255 * std::pow(128 / 255.0, 1.9)));
  const auto midDown = buildToneCurve(-1, 0);  // negative shadows act on the mid-tones
  EXPECT_EQ((*midDown)[0], 0);
  EXPECT_EQ((*midDown)[255], 255);
  EXPECT_LT((*midDown)[128], 128);
}

TEST(Sharpen, WeightOfTheAmount) {
  struct Case {
    double amount;
    int weight;
  };
  // The weights fit round(204.8 × amount): 0.3 gives 61.44 and so 61, 1 gives 204.8 and so 205.
  // Amounts of 0 or less give no sharpening.
  const Case cases[] = {{0.3, 61}, {0, 0}, {-0.5, 0}, {1, 205}, {0.5, 102}};
  for (const Case& c : cases) EXPECT_EQ(sharpenWeight(c.amount), c.weight) << c.amount;
}

// A 3 × 3 picture with a bright centre; every byte spelt out.
QByteArray picture(const std::initializer_list<int>& greys, int alpha = 200) {
  QByteArray bytes;
  for (int g : greys) {
    // A grey above 127 can turn negative as a char, so the tests cast to unsigned char before
    // comparing with a number.
    const char pixel[4] = {char(g), char(g), char(g), char(alpha)};
    bytes.append(pixel, 4);
  }
  return bytes;
}

TEST(AdjustPixels, SharpensInnerPixelsOnlyAndKeepsAlpha) {
  const QByteArray in = picture({10, 20, 30, 40, 100, 60, 70, 80, 90});
  const QByteArray out = adjustPixels(in, 3, 3, 0.3, 0, 0);
  // Centre: 100 + round(61 × (400 − (20 + 80 + 40 + 60)) / 256) = 100 + round(47.66) = 148.
  EXPECT_EQ(static_cast<unsigned char>(out[4 * 4]), 148);
  for (int i = 0; i < 9; ++i) {
    if (i != 4) {
      // Edge pixels lack one or more of the four neighbours and are left as they are.
      EXPECT_EQ(out[i * 4], in[i * 4]) << "edge pixel " << i;
    }
    EXPECT_EQ(static_cast<unsigned char>(out[i * 4 + 3]), 200) << "alpha " << i;
  }
}

TEST(AdjustPixels, RoundsHalvesAwayFromZeroAndClamps) {
  // k = 64 (a = 0.3125): the step is (4·t − n) / 4, so a difference of ±2 is exactly half a step.
  struct Case {
    const char* name;
    int centre, above;  // the other three neighbours are 0
    double amount;
    int expected;
  };
  const Case cases[] = {
      {"+0.5 rounds up", 1, 2, 0.3125, 2},     // 4 − 2 = 2 → +0.5 → +1
      {"-0.5 rounds down", 5, 22, 0.3125, 4},  // 20 − 22 = −2 → −0.5 → −1
      {"+0.25 rounds to 0", 1, 3, 0.3125, 1},  // 4 − 3 = 1 → +0.25 → 0
      {"clamped at 0", 0, 200, 1, 0},         {"clamped at 255", 250, 0, 1, 255},
  };
  for (const Case& c : cases) {
    // The second pixel lies directly above the centre. For the last two cases the weight is 205: 0
    // − 160 is held at 0, and 250 + 801 at 255.
    const QByteArray in = picture({0, c.above, 0, 0, c.centre, 0, 0, 0, 0});
    EXPECT_EQ(static_cast<unsigned char>(adjustPixels(in, 3, 3, c.amount, 0, 0)[16]), c.expected) << c.name;
  }
}

TEST(AdjustPixels, ToneCurveReachesEdgePixelsToo) {
  const QByteArray in = picture({51, 51, 51, 51, 51, 51, 51, 51, 51}, 255);
  // A sharpness of 0 leaves the curve as the only step, so edge and centre alike go from 51 to
  // 133.
  const QByteArray out = adjustPixels(in, 3, 3, 0, 1, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(static_cast<unsigned char>(out[i * 4]), std::lround(255 * 0.52)) << i;
}

TEST(SaturationMatrix, GreyAtMinusHundredAndDoubledDistanceAtPlusHundred) {
  QImage image(1, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(200, 100, 50, 255));
  // The weighted grey is 117.65, so factor 0 sets all three channels to 118. Factor 2 doubles the
  // distance from grey: red 282.35 is clamped to 255 and green 82.35 becomes 82.
  const double grey = 0.2126 * 200 + 0.7152 * 100 + 0.0722 * 50;
  QImage flat = image;
  applySaturationMatrix(flat, 0);
  EXPECT_EQ(qRed(flat.pixel(0, 0)), std::lround(grey));
  EXPECT_EQ(qGreen(flat.pixel(0, 0)), std::lround(grey));
  EXPECT_EQ(qBlue(flat.pixel(0, 0)), std::lround(grey));
  QImage rich = image;
  applySaturationMatrix(rich, 2);
  EXPECT_EQ(qRed(rich.pixel(0, 0)), 255);  // 2·200 − grey, clamped
  EXPECT_EQ(qGreen(rich.pixel(0, 0)), std::lround(200 - grey));
  EXPECT_EQ(qAlpha(rich.pixel(0, 0)), 255);
}

}  // namespace
}  // namespace dorv::core

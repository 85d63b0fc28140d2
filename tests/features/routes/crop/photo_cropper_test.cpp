// Measuring photos and writing their crops, with JPEGs made in memory; the work runs on Qt's
// worker pool and time on the fake scheduler.
#include "features/routes/domain/editor/photo_cropper.h"

#include "platform/async/errors.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "tests/features/routes/crop/photo_crop_jpegs.h"
#include "tests/support/settle.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace dorv::routes::editor {
namespace {

namespace async = platform::async;
using test::markedJpeg;

class PhotoCropperTest : public ::testing::Test {
 protected:
  // Runs the task to its end on the worker pool and the event loop; its value or its error.
  template <class T>
  std::optional<T> run(async::Task<T> task, std::exception_ptr* error = nullptr) {
    std::optional<T> value;
    std::exception_ptr failure;
    async::detach([](async::Task<T> t, std::optional<T>* out, std::exception_ptr* err) -> async::Task<void> {
      try {
        T value = co_await t;
        out->emplace(std::move(value));
      } catch (...) {
        *err = std::current_exception();
      }
    }(std::move(task), &value, &failure));
    ::dorv::test::settleUntilIdle({.scheduler = &fake_});
    if (error) *error = failure;
    return value;
  }
  static QImage decoded(const QByteArray& jpeg) {
    QImage image;
    image.loadFromData(jpeg, "JPEG");
    return image;
  }

  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler useFake_{fake_};
};

std::string messageOf(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  }
  return {};
}

TEST_F(PhotoCropperTest, TheDecodeAndTheOutputAreBoundedOnTheirLongerSide) {
  struct Case {
    const char* name;
    QSize photo;
    QSize decoded;
  };
  const Case cases[] = {
      {"5000 x 3000 at 0.8192", {5000, 3000}, {4096, 2458}},
      {"2000 x 1500 at full size", {2000, 1500}, {2000, 1500}},
      {"portrait 3000 x 5000", {3000, 5000}, {2458, 4096}},
      {"exactly the bound", {4096, 100}, {4096, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(cropDecodeSize(c.photo), c.decoded) << c.name;
  EXPECT_EQ(cropOutputSize({4096, 2458}, 2400), QSize(2400, 1440));
  EXPECT_EQ(cropOutputSize({1000, 750}, 2400), QSize(1000, 750)) << "a small crop is not resized";
  EXPECT_EQ(cropOutputSize({4096, 2458}, 2048), QSize(2048, 1229)) << "the template editor's bound";
}

TEST_F(PhotoCropperTest, PixelRectanglesAreAtLeastOnePixelAndStayInTheImage) {
  struct Case {
    const char* name;
    CropRect rect;
    QRect pixels;
  };
  const QSize size(2000, 1500);
  const Case cases[] = {
      {"the centre half", {0.25, 0.25, 0.75, 0.75}, {500, 375, 1000, 750}},
      {"r equal to l: one pixel wide", {0.5, 0, 0.5, 1}, {1000, 0, 1, 1500}},
      {"l 1 starts at the last column", {1, 0, 1, 1}, {1999, 0, 1, 1500}},
      {"beyond the photo", {-1, -1, 3, 3}, {0, 0, 2000, 1500}},
  };
  for (const Case& c : cases) EXPECT_EQ(cropPixelRect(c.rect, size), c.pixels) << c.name;
}

TEST_F(PhotoCropperTest, CropsAreWrittenAtTheirSizeAndShrunkOnlyAboveTheBound) {
  struct Case {
    const char* name;
    QSize photo;
    CropRect rect;
    int maxSide, quality;
    QSize written;
  };
  const Case cases[] = {
      {"the whole of 5000 x 3000", {5000, 3000}, CropRect::full(), kCropMaxSide, kCropJpegQuality, {2400, 1440}},
      {"the centre half of 2000 x 1500",
       {2000, 1500},
       {0.25, 0.25, 0.75, 0.75},
       kCropMaxSide,
       kCropJpegQuality,
       {1000, 750}},
      {"r equal to l", {2000, 1500}, {0.3, 0.2, 0.3, 0.8}, kCropMaxSide, kCropJpegQuality, {1, 900}},
      {"the template editor's bound", {3000, 2000}, CropRect::full(), 2048, 82, {2048, 1365}},
  };
  for (const Case& c : cases) {
    const QByteArray photo = markedJpeg(c.photo.width(), c.photo.height());
    const std::optional<QByteArray> jpeg = run(cropPhotoJpeg(photo, c.rect, c.maxSide, c.quality));
    ASSERT_TRUE(jpeg.has_value()) << c.name;
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8\xFF")) << c.name << ": a JPEG";
    EXPECT_EQ(decoded(*jpeg).size(), c.written) << c.name;
  }
}

TEST_F(PhotoCropperTest, TheDecoderGivesAtMostTheBoundAndTheCropKeepsItsPixels) {
  const QByteArray photo = markedJpeg(5000, 3000);
  const std::optional<QSizeF> size = run(photoSize(photo));
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(*size, QSizeF(5000, 3000));
  const QImage pixels = decodeForCrop(photo, cropDecodeSize(size->toSize()));
  EXPECT_EQ(pixels.size(), QSize(4096, 2458));
  EXPECT_EQ(pixels.format(), QImage::Format_RGBA8888);
  // The left tenth is blue: a crop of the left twentieth is blue all over, one of the middle grey.
  const QImage left = decoded(cropEncodeNow(pixels, {0, 0.2, 0.05, 0.8}, kCropMaxSide, 90));
  const QImage middle = decoded(cropEncodeNow(pixels, {0.4, 0.4, 0.6, 0.6}, kCropMaxSide, 90));
  EXPECT_GT(left.pixelColor(left.width() / 2, left.height() / 2).blue(), 200);
  EXPECT_NEAR(middle.pixelColor(middle.width() / 2, middle.height() / 2).red(), 128, 6);
}

TEST_F(PhotoCropperTest, BoxResizeAveragesTheCoveredPixels) {
  QImage source(4, 2, QImage::Format_RGBA8888);
  // Columns: black, white, black, white, in both rows; alpha opaque.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) source.setPixelColor(x, y, x % 2 ? QColor(255, 255, 255) : QColor(0, 0, 0));
  const QImage halved = boxResize(source, {2, 1});
  ASSERT_EQ(halved.size(), QSize(2, 1));
  for (int x = 0; x < 2; ++x) EXPECT_NEAR(halved.pixelColor(x, 0).red(), 128, 1) << "column " << x;
  // Three columns from four: the middle one covers half of two source columns.
  const QImage thirds = boxResize(source, {3, 2});
  EXPECT_NEAR(thirds.pixelColor(0, 0).red(), 255 / 4.0, 1);
  EXPECT_NEAR(thirds.pixelColor(1, 0).red(), 255 / 2.0, 1);
  EXPECT_NEAR(thirds.pixelColor(2, 0).red(), 255 * 3 / 4.0, 1);
  EXPECT_EQ(thirds.pixelColor(1, 0).alpha(), 255);
}

// A portrait photo from a phone stores its pixels sideways and says how to turn them: the crop
// is of the photo as it is shown.
TEST_F(PhotoCropperTest, ACameraOrientationIsAppliedBeforeTheCrop) {
  // Stored 3000 x 2000 with the blue strip on its left; shown turned a quarter clockwise, 2000 x
  // 3000 with the strip along the top.
  const QByteArray photo = test::withOrientation6(markedJpeg(3000, 2000));
  const std::optional<QSizeF> size = run(photoSize(photo));
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(*size, QSizeF(2000, 3000));
  const std::optional<QByteArray> top = run(cropPhotoJpeg(photo, {0.2, 0, 0.8, 0.05}));
  const std::optional<QByteArray> whole = run(cropPhotoJpeg(photo, CropRect::full()));
  ASSERT_TRUE(top && whole);
  const QImage strip = decoded(*top);
  EXPECT_EQ(strip.size(), QSize(1200, 150));
  EXPECT_GT(strip.pixelColor(600, 75).blue(), 200) << "the top of the shown photo is the stored left";
  EXPECT_EQ(decoded(*whole).size(), QSize(1600, 2400));
  // A turned photo larger than the decode bound is decoded within it as shown.
  const QByteArray large = test::withOrientation6(markedJpeg(5000, 3000));
  EXPECT_EQ(decodeForCrop(large, cropDecodeSize({3000, 5000})).size(), QSize(2458, 4096));
}

TEST_F(PhotoCropperTest, UnreadablePhotosFailWithTheirReason) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;  // empty: any error
  };
  const Case cases[] = {
      {"empty bytes", QByteArray(), "empty photo"},
      {"a JPEG cut before its image data", test::truncatedJpeg(markedJpeg(400, 300)), ""},
      {"not an image", QByteArray("not a photo at all"), ""},
  };
  for (const Case& c : cases) {
    std::exception_ptr error;
    EXPECT_FALSE(run(cropPhotoJpeg(c.bytes, CropRect::full()), &error).has_value()) << c.name;
    ASSERT_TRUE(error) << c.name;
    if (*c.message) {
      EXPECT_EQ(messageOf(error), c.message) << c.name;
    }
  }
  EXPECT_THROW(photoSizeNow({}), async::StateError);
}

}  // namespace
}  // namespace dorv::routes::editor

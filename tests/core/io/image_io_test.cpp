/*
 * Follows photos and files through the input and output code: telling the type from leading bytes,
 * shrinking to JPEG, decoding at the width shown, saving to the right folder and downloading.
 * Results that arrive through futures are held by capture, and the event loop is run where a
 * result needs it. Files go below temporary folders and requests go to a fake client, so the tests
 * need no network. The tests of decoding at a shown width finish the loads by hand, which lets
 * them choose the order in which results come back.
 */
#include "core/io/image_io.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include "core/io/download.h"
#include "core/io/shown_width_decode.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/completer.h"
#include "platform/async/errors.h"
#include "platform/device/directories.h"
#include "platform/device/http_client.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

// Encodes a one-colour picture straight into a byte array through the buffer, so the tests need no
// picture files.
QByteArray encoded(int width, int height, const char* format = "jpeg") {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(120, 80, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Reads the size from the header without decoding. QImageReader reports the stored size here,
// before any orientation mark is applied, so a turned picture shows as turned only if its pixels
// were.
QSize sizeOf(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).size();
}

TEST(ImageTypeOf, ReadsTheLeadingBytesSafely) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* type;
  };
  // JPEG is the answer for whatever is not recognised, including empty and cut input. The lengths
  // are given because the RIFF samples hold zero bytes, at which a plain C string would end. WEBP
  // needs bytes 8 to 11 as well as RIFF, so the WAV sample and the one cut to 11 bytes must not
  // match or be read past their end.
  const Case cases[] = {
      {"empty", QByteArray(), "image/jpeg"},
      {"3 bytes of a PNG signature", QByteArray("\x89PN", 3), "image/jpeg"},
      {"PNG", QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {"GIF", QByteArray("GIF89a"), "image/gif"},
      {"GIF cut short", QByteArray("GIF"), "image/jpeg"},
      {"WEBP", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {"WAV", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), "image/jpeg"},
      {"RIFF cut before the form", QByteArray("RIFF\x10\0\0\0WEB", 11), "image/jpeg"},
      {"JPEG", QByteArray("\xff\xd8\xff\xe0", 4), "image/jpeg"},
  };
  for (const Case& c : cases) EXPECT_EQ(imageTypeOf(c.bytes).toStdString(), c.type) << c.name;
  // The content type comes from the same leading bytes. The cache time of 31536000 seconds is 365
  // days, and immutable tells clients not to ask again within it.
  const auto metadata = imageMetadata(QByteArray("GIF89a"));
  EXPECT_EQ(metadata.contentType, "image/gif");
  EXPECT_EQ(metadata.cacheControl, "public, max-age=31536000, immutable");
}

TEST(DownscaleToJpeg, LongerSideAtMost1600AndNeverEnlarged) {
  struct Case {
    QSize original;
    QSize uploaded;
    const char* format;
  };
  // The longer side sets the factor: 4000x3000 is scaled by 0.4 to 1600x1200. A side of exactly
  // 1600 is left alone, and so is a small picture. For 1601x3 the short side comes to 2.998 and
  // must round to 3. PNG input comes out as JPEG too.
  const Case cases[] = {{{4000, 3000}, {1600, 1200}, "jpeg"},
                        {{3000, 4000}, {1200, 1600}, "jpeg"},
                        {{1600, 900}, {1600, 900}, "jpeg"},
                        {{200, 100}, {200, 100}, "png"},
                        {{1601, 3}, {1600, 3}, "png"}};
  for (const Case& c : cases) {
    const QByteArray jpeg = downscaleToJpegNow(encoded(c.original.width(), c.original.height(), c.format));
    EXPECT_EQ(imageTypeOf(jpeg).toStdString(), "image/jpeg");
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8")) << c.original.width() << "x" << c.original.height();
    EXPECT_EQ(sizeOf(jpeg), c.uploaded) << c.original.width() << "x" << c.original.height();
  }
  EXPECT_THROW(downscaleToJpegNow(QByteArray("not a picture at all")), ImageDecodeError);
  // The first 40 bytes still carry the JPEG signature, so recognising the type is not enough to
  // accept a photo.
  EXPECT_THROW(downscaleToJpegNow(encoded(100, 100).left(40)), ImageDecodeError);
}

TEST(DownscaleToJpeg, CutPhotosAreRefusedRatherThanStoredGrey) {
  // A decoder fills the missing rows of a cut JPEG with grey and reports success.
  const QByteArray jpeg = encoded(1200, 800);
  const QByteArray png = encoded(300, 200, "png");
  // Taking 2 bytes off the JPEG removes just its end marker, and taking 12 off the PNG removes
  // just its closing chunk, so even the smallest cut at the end has to be noticed.
  for (const QByteArray& cut : {jpeg.chopped(2), jpeg.left(jpeg.size() / 2), png.chopped(12), QByteArray()})
    EXPECT_THROW(downscaleToJpegNow(cut), ImageDecodeError) << cut.size();
  // Bytes after the end of the picture are harmless. A check that wanted the end marker as the
  // very last bytes would refuse this photo.
  EXPECT_NO_THROW(downscaleToJpegNow(jpeg + QByteArray("trailer")));
}

TEST(UnreadablePhotosText, NamesEveryRefusedFile) {
  const std::shared_ptr<const l10n::AppLocalizations> en =
      l10n::lookupAppLocalizations(l10n::Locale::parse(QStringLiteral("en")));
  // No refused files give an empty text, one gives the singular message, and several are joined
  // with a comma and a space in the plural one.
  EXPECT_EQ(unreadablePhotosText(*en, {}), QString());
  EXPECT_EQ(unreadablePhotosText(*en, {"a.jpg"}), en->photoUnreadableNamed("a.jpg"));
  EXPECT_TRUE(unreadablePhotosText(*en, {"a.jpg"}).contains("a.jpg"));
  EXPECT_EQ(unreadablePhotosText(*en, {"a.jpg", "b.png"}), en->photosUnreadableNamed("a.jpg, b.png"));
}

TEST(DownscaleToJpeg, AppliesTheCameraOrientationBeforeDroppingMetadata) {
  QImage image(3000, 2000, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // The orientation mark can only be written if the JPEG plugin supports it, so without that the
  // test is skipped, not failed.
  if (!writer.supportsOption(QImageIOHandler::ImageTransformation)) GTEST_SKIP() << "no orientation support";
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(image));
  // Turned, 3000x2000 becomes 2000x3000; the factor 1600/3000 then gives 1066.7 by 1600, rounded
  // to 1067. Without the turn the result would be 1600x1067.
  EXPECT_EQ(sizeOf(downscaleToJpegNow(bytes)), QSize(1067, 1600));  // portrait, as the camera meant it
}

TEST(DownscaleToJpeg, RunsOnAWorker) {
  auto out = capture(downscaleToJpeg(encoded(2000, 1000)));
  // The worker's result reaches this thread through the event loop, so the loop has to run until
  // the future is done.
  ASSERT_TRUE(processEventsUntil([&] { return out->done; }));
  ASSERT_TRUE(out->value.has_value());
  EXPECT_EQ(sizeOf(*out->value), QSize(1600, 800));
}

// A picked file's shape from its header (turned as the camera meant it), and its decode at a width.
TEST(FileImage, TheHeaderGivesTheShapeAndADecodeWidthScalesTheFileDown) {
  QTemporaryDir dir;
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  const QString upright = dir.filePath("upright.jpg");
  {
    // The inner block destroys the writer, which closes the file before it is read.
    QImageWriter writer(upright, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image));
  }
  const QString empty = dir.filePath("empty.jpg");
  {
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // A width of 0 asks for the full size. The picture is stored as 300x200 with a quarter turn, so
  // its shape is 200x300, and a width of 100 halves both sides to 100x150.
  const struct {
    QString path;
    QSize header;
    int width;
    QSize decoded;  // empty: refused
  } cases[] = {{upright, {200, 300}, 0, {200, 300}},
               {upright, {200, 300}, 100, {100, 150}},
               {empty, {}, 100, {}},
               {dir.filePath("missing.jpg"), {}, 0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + " at " + std::to_string(c.width));
    auto size = capture(fileImageSize(c.path));
    ASSERT_TRUE(processEventsUntil([&] { return size->done; }));
    EXPECT_EQ(size->value.value_or(QSize(-2, -2)), c.header);
    auto decoded = capture(fileImage(c.path, c.width));
    ASSERT_TRUE(processEventsUntil([&] { return decoded->done; }));
    // Here the empty and missing files do fail: the decode has no value, unlike the header read
    // above.
    if (c.decoded.isEmpty())
      EXPECT_FALSE(decoded->value.has_value()) << "refused";
    else
      EXPECT_EQ(decoded->value.value_or(QImage()).size(), c.decoded);
  }
}

// The decode that follows a view's shown width, driven with loads that finish when the test says.
class ShownWidthDecodeTest : public ::testing::Test {
 protected:
  // Finishes the load at `index` with a picture of `width` (0: a failure).
  void finish(int index, int width) {
    if (width > 0) {
      QImage image(width, 10, QImage::Format_RGB32);
      loads_[index].second.complete(image);
    } else {
      // A load fails by delivering a null image, not by an error.
      loads_[index].second.complete(QImage());
    }
    // Runs the callbacks that the finished load has queued, so a test can check the outcome
    // straight after the call.
    QCoreApplication::processEvents();
  }
  // The widths asked for so far, in the order the loads were started.
  QList<int> widths() const {
    QList<int> out;
    for (const auto& load : loads_) out.append(load.first);
    return out;
  }
  // Asks for a decode and lets the turn end, after which any load it leads to has started.
  void later() {
    decode_.later();
    QCoreApplication::processEvents();
  }

  QObject context_;
  // 0 means that the view has no width yet.
  int shown_ = 0;
  // Each load with the width asked for. Entries are never removed, so an index keeps naming the
  // same load for the whole test.
  QList<std::pair<int, platform::async::Completer<QImage>>> loads_;
  QList<int> decoded_;
  int failures_ = 0;
  // Last: it goes first, before the loads it waits on.
  ShownWidthDecode decode_{&context_,
                           {.shownWidth = [this] { return shown_; },
                            .load =
                                [this](int width) {
                                  loads_.append(std::pair<int, platform::async::Completer<QImage>>(width, {}));
                                  return loads_.last().second.future();
                                },
                            .decoded = [this](QImage image) { decoded_.append(image.width()); },
                            .failed = [this] { ++failures_; }}};
};

TEST_F(ShownWidthDecodeTest, DecodesOncePerTurnAtTheSettledWidthAndWiderOnlyWhenWellWider) {
  // These three calls fall into one turn of the event loop. The width is read when the turn ends,
  // so only 400 is loaded, and neither 0 nor 300 leads to a decode.
  decode_.later();  // no width yet
  shown_ = 300;     // a first size in the same turn
  decode_.later();
  shown_ = 400;  // where the layout settles
  decode_.later();
  QCoreApplication::processEvents();
  ASSERT_EQ(widths(), QList<int>{400});
  finish(0, 400);
  EXPECT_EQ(decoded_, QList<int>{400});
  // 480 is 1.2 times the decoded 400 and starts nothing, while 2000 is five times as wide and
  // does.
  shown_ = 480;  // a little wider: the decode serves it
  later();
  EXPECT_EQ(loads_.size(), 1);
  shown_ = 2000;  // zoomed in
  later();
  EXPECT_EQ(widths(), (QList<int>{400, 2000}));
}

TEST_F(ShownWidthDecodeTest, ALateNarrowerDecodeAndDecodesOfAnEarlierPhotoAreDropped) {
  shown_ = 400;
  later();
  shown_ = 1000;
  later();
  ASSERT_EQ(widths(), (QList<int>{400, 1000}));
  // The loads finish in reverse order. Once the 1000 wide picture has been handed over, the late
  // 400 wide one would make the view blurrier, so it is dropped.
  finish(1, 1000);
  finish(0, 400);
  EXPECT_EQ(decoded_, QList<int>{1000}) << "the narrower one came last";
  // Another photo: what the first one's decodes bring is not handed over.
  shown_ = 2000;
  later();
  ASSERT_EQ(loads_.size(), 3);
  // Restarting forgets both the 1000 already decoded and the load still under way, so the same
  // width of 2000 is asked for again.
  decode_.restart();
  later();
  ASSERT_EQ(loads_.size(), 4) << "the new photo decodes from scratch at the width shown";
  // Load 2 belongs to the photo before the restart; its picture has the right width but must not
  // reach the view.
  finish(2, 2000);
  EXPECT_EQ(decoded_, QList<int>{1000});
  finish(3, 2000);
  EXPECT_EQ(decoded_, (QList<int>{1000, 2000}));
}

TEST_F(ShownWidthDecodeTest, APhotoNarrowerThanAskedIsAllThereIsAndAFailureKeepsWhatIsShown) {
  shown_ = 400;
  later();
  finish(0, 0);
  EXPECT_EQ(failures_, 1) << "nothing shown: the view says so";
  decode_.restart();
  later();
  finish(1, 400);
  shown_ = 1000;
  later();
  // The 400 wide picture is still on show, so this failure is not reported to the view.
  finish(2, 0);
  EXPECT_EQ(failures_, 1) << "a wider decode that fails keeps the photo shown";
  shown_ = 2000;
  later();
  // Asked for 2000, the load brings 1200, which means the photo itself is no wider. The decoder
  // notes the width it got, not the one it asked for, and from then on a wider view starts no
  // load.
  finish(3, 1200);
  EXPECT_TRUE(decode_.fullResolution());
  EXPECT_EQ(decode_.decodedWidth(), 1200);
  shown_ = 4000;
  later();
  EXPECT_EQ(loads_.size(), 4) << "no wider photo exists";
}

TEST(FileFromBytes, WritesAPrivateFileUnderAnUnpredictableName) {
  QTemporaryDir root;
  platform::device::FolderDirectories dirs(root.path());
  const QString a = fileFromBytes("first", dirs);
  const QString b = fileFromBytes("second", dirs);
  // Two calls on the same folder must not share a name, or the second photo would overwrite the
  // first; the read at the end confirms that the first is intact.
  EXPECT_NE(a, b);
  for (const QString& path : {a, b}) {
    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QFileInfo(dirs.temporary()).absoluteFilePath());
    EXPECT_TRUE(info.fileName().startsWith("photo_")) << path.toStdString();
    EXPECT_TRUE(info.fileName().endsWith(".jpg")) << path.toStdString();
    EXPECT_GE(info.fileName().size(), 16);  // six random characters at least
    // The mask leaves out the owner's bits: nobody else may read or write the file.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
  }
  QFile file(a);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "first");
}

// Folders below a root, with an external storage folder that may be unwritable.
class ExternalDirectories final : public platform::device::Directories {
 public:
  ExternalDirectories(QString root, QString external) : inner_(root), external_(std::move(external)) {}
  QString documents() const override { return inner_.documents(); }
  QString applicationSupport() const override { return inner_.applicationSupport(); }
  QString temporary() const override { return inner_.temporary(); }
  // An empty path stands for a folder the platform does not have.
  QString downloads() const override { return {}; }
  QString externalStorage() const override { return external_; }

 private:
  platform::device::FolderDirectories inner_;
  QString external_;
};

TEST(SaveExportBytes, ExternalStorageFirstThenDocuments) {
  QTemporaryDir root;
  platform::device::FolderDirectories desktop(root.filePath("desk"));  // no external storage
  auto out = capture(saveExportBytes("xlsx", "ranking.xlsx", desktop));
  ASSERT_TRUE(out->done && out->value);
  EXPECT_EQ(*out->value, desktop.documents() + "/exports/ranking.xlsx");
  EXPECT_TRUE(QFile::exists(*out->value));

  // The sdcard folder does not exist yet, so saving has to create it together with its exports
  // folder.
  ExternalDirectories handheld(root.filePath("hand"), root.filePath("sdcard"));
  out = capture(saveExportBytes("pdf", "ranking.pdf", handheld));
  ASSERT_TRUE(out->value);
  EXPECT_EQ(*out->value, root.filePath("sdcard") + "/exports/ranking.pdf");

  QFile blocker(root.filePath("blocked"));  // a file where the folder would go
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // No exports folder can be made below a plain file, so the save must fall back to the documents
  // folder and still succeed.
  ExternalDirectories broken(root.filePath("broken"), root.filePath("blocked"));
  out = capture(saveExportBytes("png", "ranking.png", broken));
  ASSERT_TRUE(out->value) << platform::async::describeError(out->error).toStdString();
  EXPECT_EQ(*out->value, broken.documents() + "/exports/ranking.png");

  // These names would leave the exports folder or name no file in it. The refusal arrives as the
  // future's error, not as an exception thrown by the call.
  for (const char* name : {"../escape.pdf", "a/b.pdf", "..", "", "c:\\x.pdf"}) {
    out = capture(saveExportBytes("x", name, desktop));
    EXPECT_TRUE(out->failedWith<std::invalid_argument>()) << name;
  }
}

TEST(SavePngImage, DownloadsFolderAndTheSavedMessage) {
  QTemporaryDir root;
  platform::device::FolderDirectories dirs(root.path());
  const QString message = savePngImage("png-bytes", "route-7A", dirs);
  const QString path = dirs.downloads() + "/route-7A.png";
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();

  // With neither a downloads nor an external folder, the picture goes straight into documents, not
  // into an exports folder there. The .png ending is added by the function, since the names are
  // passed without one.
  ExternalDirectories noDownloads(root.filePath("other"), {});
  savePngImage("png-bytes", "route", noDownloads);
  EXPECT_TRUE(QFile::exists(noDownloads.documents() + "/route.png"));
}

TEST(DownloadBytes, BodyOf200AndAStateErrorOtherwise) {
  platform::device::FakeHttpClient http;
  // Answers 200 for one path and 404 for the rest, with a body in both cases, so the second
  // download shows that the body of an error answer is not returned as data.
  http.handler = [](const platform::device::HttpRequest& r) {
    platform::device::HttpResponse response;
    response.status = r.url.path() == "/photo.jpg" ? 200 : 404;
    response.body = response.status == 200 ? QByteArray("jpeg") : QByteArray("missing");
    return response;
  };
  auto ok = capture(downloadBytes(http, QUrl("http://127.0.0.1/photo.jpg")));
  ASSERT_TRUE(ok->value);
  EXPECT_EQ(*ok->value, "jpeg");
  ASSERT_EQ(http.requests.size(), 1);
  EXPECT_EQ(http.requests[0].method, "GET");
  EXPECT_EQ(http.requests[0].timeout, std::chrono::milliseconds(45000));
  auto missing = capture(downloadBytes(http, QUrl("http://127.0.0.1/gone.jpg")));
  ASSERT_TRUE(missing->failedWith<platform::async::StateError>());
  // The stored error is thrown again to get at its message, which carries the status code.
  try {
    std::rethrow_exception(missing->error);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "download 404");
  }
}

}  // namespace
}  // namespace dorv::core

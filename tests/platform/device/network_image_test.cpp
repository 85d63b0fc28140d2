/*
 * Checks the way of a picture from a URL to the screen: the loader fetches bytes through the HTTP
 * client, keeps them in a disk cache, decodes them at the width asked for and keeps the result in
 * memory, and a view shows it or an error. A local server counts requests, which is how the tests
 * tell a cache hit from a download. Two Client objects over one cache folder play two runs of the
 * program. Addresses contain the server's port, so tests that stop the server take the URL first.
 * The last tests decode bytes directly, without loader or server.
 */
#include "platform/async/fake_scheduler.h"
#include "platform/device/http_client.h"
#include "platform/device/network_image_loader.h"
#include "platform/device/image_picker.h"
#include "platform/device/network_image_view.h"
#include "tests/platform/device/await_task.h"
#include "tests/platform/device/test_http_server.h"
#include "tests/support/temp_data_dir.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSemaphore>
#include <QThreadPool>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>

namespace dorv::platform::device {
namespace {

using test::awaitTask;
using test::awaitValue;

// A single color makes the pixel checks independent of scaling: wherever the picture is sampled,
// the color must come out the same.
QByteArray pngBytes(int width, int height, QColor color = Qt::red) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// One "process": a network access manager with its disk cache in the data folder and a loader.
struct Client {
  // The manager is given the cache before any request can be made, so the first download is
  // already stored.
  explicit Client(const QString& cacheDir) {
    cache->setCacheDirectory(cacheDir);
    manager.setCache(cache);
  }
  ResolvingNetworkAccessManager manager;
  // The manager is the parent and deletes the cache. It must be declared above the cache, which
  // takes its address, and the loader stays last, so that it is destroyed before the client and
  // cache it uses.
  QNetworkDiskCache* cache = new QNetworkDiskCache(&manager);
  async::FakeScheduler scheduler;
  NetworkHttpClient http{manager, scheduler};
  NetworkImageLoader loader{http, cache};
};

class NetworkImageTest : public ::testing::Test {
 protected:
  NetworkImageTest() {
    // The picture is twice as wide as high, so the expected height in the tests below is half the
    // width.
    server_.answer("/photo.png", {200, {{"Content-Type", "image/png"}}, pngBytes(400, 200)});
    server_.answer("/text", {200, {{"Content-Type", "text/html"}}, "<html>not a picture</html>"});
  }
  QUrl url(const QByteArray& path) const { return QUrl(server_.url(path)); }

  dorv::test::TempDataDir data_;
  QString cacheDir_ = data_.filePath("image_cache");
  test::TestHttpServer server_;
};

TEST_F(NetworkImageTest, DecodesAtTheRequestedWidthKeepingTheProportions) {
  Client client(cacheDir_);
  EXPECT_EQ(awaitValue(client.loader.load(url("/photo.png"))).size(), QSize(400, 200));
  EXPECT_EQ(awaitValue(client.loader.load(url("/photo.png"), 192)).size(), QSize(192, 96));
  EXPECT_EQ(awaitValue(client.loader.load(url("/photo.png"), 1200)).size(), QSize(400, 200)) << "never enlarged";
  EXPECT_EQ(server_.countFor("/photo.png"), 1) << "the later widths come from the disk cache";
  // Memory copies are kept per width: the picture decoded at 192 is found again, but it does not
  // count as a copy for 60.
  EXPECT_TRUE(client.loader.cached(url("/photo.png"), 192));
  EXPECT_FALSE(client.loader.cached(url("/photo.png"), 60));
}

TEST_F(NetworkImageTest, ASecondRequestIsServedFromTheDiskCacheWithTheServerStopped) {
  {
    // The inner scope destroys the first client before the second one opens the same folder, as
    // when a program ends and is started again.
    Client first(cacheDir_);
    awaitValue(first.loader.load(url("/photo.png"), 640));
  }
  const QUrl photo = url("/photo.png");
  server_.stop();
  Client second(cacheDir_);  // a new process: empty memory cache, same disk cache
  const QImage image = awaitValue(second.loader.load(photo, 640));
  EXPECT_EQ(image.size(), QSize(400, 200));
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
}

// A URL stored by an earlier run names an address nobody answers on any more: the manager's
// resolver sends it to the current one, and the disk cache keeps the image by the stored URL, so a
// later run finds it there whatever the current address is.
TEST_F(NetworkImageTest, AStoredUrlLoadsFromTheAddressTheResolverGives) {
  // Listening on port 0 lets the system choose a free port; once the socket is closed, that port
  // is known and nothing answers on it.
  QTcpServer gone;
  ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
  QUrl stored = url("/photo.png");
  stored.setPort(gone.serverPort());
  gone.close();
  const QUrl current = url("/photo.png");
  {
    Client client(cacheDir_);
    // Without a resolver the dead port makes the load fail. The same load succeeds below, so the
    // failure must not have been remembered.
    EXPECT_TRUE(awaitTask(client.loader.load(stored, 100))->failedWith<std::exception>()) << "nothing answers there";
    client.manager.setResolver([&](const QUrl& u) {
      QUrl out = u;
      // Only the port is replaced and only for this path, so the server sees the request as if the
      // current URL had been asked for.
      if (u.path() == QLatin1String("/photo.png")) out.setPort(current.port());
      return out;
    });
    const QImage image = awaitValue(client.loader.load(stored, 100));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(server_.countFor("/photo.png"), 1);
    EXPECT_TRUE(client.cache->metaData(stored).isValid()) << "cached by the URL as it was stored";

    // A resolver that throws leaves the address as it is named.
    client.manager.setResolver([](const QUrl&) -> QUrl { throw std::runtime_error("backend closed"); });
    // The disk cache knows the picture by its stored URL, not by this one with the current port,
    // so this load has to go out through the resolver that throws.
    EXPECT_EQ(awaitValue(client.loader.load(url("/photo.png"), 50)).width(), 50);
  }
  server_.stop();
  Client later(cacheDir_);
  // No server and no resolver are left, so the 100x50 picture can only come from the disk cache,
  // found by the stored URL.
  EXPECT_EQ(awaitValue(later.loader.load(stored, 100)).size(), QSize(100, 50));
}

TEST_F(NetworkImageTest, HttpErrorsAndBytesThatAreNotAnImageFail) {
  Client client(cacheDir_);
  struct Case {
    const char* path;
  };
  // The first path has no answer set at the server; the second answers with status 200 but sends a
  // page, so the failure shows only when the bytes are decoded.
  for (const Case c : {Case{"/missing.jpg"}, Case{"/text"}}) {
    SCOPED_TRACE(c.path);
    auto first = awaitTask(client.loader.load(url(c.path), 200));
    EXPECT_TRUE(first->failedWith<ImageLoadError>());
    auto again = awaitTask(client.loader.load(url(c.path), 200));
    EXPECT_TRUE(again->failedWith<ImageLoadError>());
    EXPECT_EQ(server_.countFor(c.path), 2) << "failures are not cached";
  }
}

TEST_F(NetworkImageTest, ADamagedCachedFileIsFetchedAgainAfterEviction) {
  Client client(cacheDir_);
  const QUrl photo = url("/photo.png");
  // The damaged entry is written straight into the cache. The expiry a day ahead keeps it fresh,
  // so that the loader takes it without asking the server.
  QNetworkCacheMetaData meta;
  meta.setUrl(photo);
  meta.setSaveToDisk(true);
  meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
  QIODevice* device = client.cache->prepare(meta);
  ASSERT_TRUE(device);
  device->write("\x89PNG broken");
  // The device from prepare() belongs to the cache, and insert() is what makes the written bytes
  // an entry.
  client.cache->insert(device);

  auto broken = awaitTask(client.loader.load(photo, 200));
  EXPECT_TRUE(broken->failedWith<ImageLoadError>());
  // A damaged entry is reported as an error and not replaced on its own; the download comes only
  // after evict() has removed the file.
  EXPECT_EQ(server_.countFor("/photo.png"), 0);

  EXPECT_TRUE(client.loader.evict(photo));
  EXPECT_EQ(awaitValue(client.loader.load(photo, 200)).size(), QSize(200, 100));
  EXPECT_EQ(server_.countFor("/photo.png"), 1);
  // The result tells whether there was anything to remove.
  EXPECT_FALSE(client.loader.evict(url("/never-loaded.png")));
}

TEST_F(NetworkImageTest, EvictionForgetsTheMemoryCopyToo) {
  Client client(cacheDir_);
  const QUrl photo = url("/photo.png");
  awaitValue(client.loader.load(photo, 100));
  ASSERT_TRUE(client.loader.cached(photo, 100));
  EXPECT_TRUE(client.loader.evict(photo));
  EXPECT_FALSE(client.loader.cached(photo, 100));
  awaitValue(client.loader.load(photo, 100));
  // The second load reached the server, so neither the memory copy nor the file on disk survived
  // the eviction.
  EXPECT_EQ(server_.countFor("/photo.png"), 2);
}

TEST_F(NetworkImageTest, OverlappingLoadsShareOneDownload) {
  Client client(cacheDir_);
  // Both loads start before the event loop runs again, so the second one meets the first still
  // under way.
  auto a = async::test::capture(client.loader.load(url("/photo.png"), 60));
  auto b = async::test::capture(client.loader.load(url("/photo.png"), 60));
  ASSERT_TRUE(async::test::processEventsUntil([&] { return a->done && b->done; }));
  ASSERT_TRUE(a->value && b->value);
  EXPECT_EQ(a->value->size(), QSize(60, 30));
  EXPECT_EQ(b->value->size(), QSize(60, 30));
  EXPECT_EQ(server_.countFor("/photo.png"), 1);
}

TEST_F(NetworkImageTest, TheSizeComesFromTheHeaderAndLoadsOfOtherWidthsShareTheDownload) {
  Client client(cacheDir_);
  const QUrl photo = url("/photo.png");
  EXPECT_EQ(awaitValue(client.loader.size(photo)), QSize(400, 200));
  EXPECT_EQ(client.loader.stats().decodes, 0) << "no decode for the shape";
  EXPECT_EQ(client.loader.stats().headerReads, 1);
  // Once size() has read the header, knownSize() answers at once, without a task.
  EXPECT_EQ(client.loader.knownSize(photo), QSize(400, 200));
  // Two widths and a size at the same time: one download, one decode per width.
  auto small = async::test::capture(client.loader.load(photo, 100));
  auto large = async::test::capture(client.loader.load(photo, 300));
  auto shape = async::test::capture(client.loader.size(photo));
  ASSERT_TRUE(async::test::processEventsUntil([&] { return small->done && large->done && shape->done; }));
  ASSERT_TRUE(small->value && large->value && shape->value);
  EXPECT_EQ(small->value->size(), QSize(100, 50));
  EXPECT_EQ(large->value->size(), QSize(300, 150));
  EXPECT_EQ(*shape->value, QSize(400, 200));
  EXPECT_EQ(server_.countFor("/photo.png"), 1);
  EXPECT_EQ(client.loader.stats().decodes, 2);
  QList<int> widths = client.loader.stats().decodeWidths;  // in the order the two decodes finished
  // The decodes may finish in either order, so the widths are sorted before they are compared.
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths, (QList<int>{100, 300}));
  EXPECT_EQ(client.loader.stats().widestDecode, 300);
  // Four bytes per pixel: 5000 pixels at width 100 and 45000 at width 300 give 200000 bytes.
  EXPECT_EQ(client.loader.stats().decodedBytes, qint64(100 * 50 + 300 * 150) * 4);
  // Bytes that are not a picture have no size, and are not kept.
  EXPECT_TRUE(awaitTask(client.loader.size(url("/text")))->error);
  EXPECT_FALSE(client.loader.knownSize(url("/text")));
  // An eviction forgets the size with the file.
  client.loader.evict(photo);
  EXPECT_FALSE(client.loader.knownSize(photo));
}

TEST_F(NetworkImageTest, DecodesDoNotQueueBehindWorkOnTheGlobalPool) {
  // Every thread of the global pool (the one the raster engine paints with) is busy until the
  // photo has loaded: the decode runs on the loader's own pool all the same.
  Client client(cacheDir_);
  QThreadPool& global = *QThreadPool::globalInstance();
  QSemaphore release;
  // One blocking job per thread fills the pool, so anything queued there now would wait until the
  // semaphore is released.
  for (int i = 0; i < global.maxThreadCount(); ++i) global.start([&release] { release.acquire(); });
  // awaitTask returns even when the load fails, whereas awaitValue would throw past the release
  // below and leave the pool's threads blocked. A decode stuck behind them would run into the 5 s
  // cap.
  auto loading = awaitTask(client.loader.load(url("/photo.png"), 64), 5000);
  release.release(global.maxThreadCount());
  // The jobs hold a reference to the local semaphore, so they must be done before the test
  // returns; for the same reason the first ASSERT comes after this line.
  global.waitForDone();
  ASSERT_TRUE(loading->value);
  EXPECT_EQ(loading->value->size(), QSize(64, 32));
  EXPECT_NE(&NetworkImageLoader::decodePool(), &global);
}

TEST(ReadImageSize, TheHeaderGivesTheShownSize) {
  EXPECT_EQ(readImageSize(pngBytes(4000, 1000)), QSize(4000, 1000));
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The pixels stay stored as 30x20 and the file only notes the quarter turn, so the size to
    // report is 20x30.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image));
  }
  EXPECT_EQ(readImageSize(jpeg), QSize(20, 30)) << "a photo taken upright is as tall as it is shown";
  EXPECT_EQ(decodeImage(jpeg, 0).size(), QSize(20, 30));
  EXPECT_THROW(readImageSize("GIF8 but nothing else"), ImageLoadError);
  // The signature takes 8 bytes and the header chunk 25, so the size is still readable within
  // these 60 bytes; it is refused because the rest of the file is missing.
  EXPECT_THROW(readImageSize(pngBytes(40, 40).left(60)), ImageLoadError) << "a cut file";
}

TEST_F(NetworkImageTest, TheViewShowsPlaceholderThenImageOrErrorView) {
  Client client(cacheDir_);
  // Declared after the client, so the view is gone before the loader it points to.
  NetworkImageView view(nullptr, &client.loader);
  view.resize(100, 100);
  auto* placeholder = new QLabel("loading");
  auto* errorView = new QLabel("error");
  view.setPlaceholder(placeholder);
  view.setErrorView(errorView);

  view.setSource(url("/photo.png"), 200);
  EXPECT_EQ(view.state(), NetworkImageView::State::loading);
  // The view is never shown, so isVisible() would be false for both labels; isHidden() tells which
  // one the view has switched off.
  EXPECT_FALSE(placeholder->isHidden());
  EXPECT_TRUE(errorView->isHidden());
  ASSERT_TRUE(async::test::processEventsUntil([&] { return view.state() != NetworkImageView::State::loading; }));
  EXPECT_EQ(view.state(), NetworkImageView::State::loaded);
  EXPECT_EQ(view.image().width(), 200);
  EXPECT_TRUE(placeholder->isHidden());
  EXPECT_EQ(view.grab().toImage().pixelColor(50, 50), QColor(Qt::red)) << "cover fit fills the box";

  // The view must leave the loaded state within this call, otherwise the wait below would end at
  // once on the state of the previous picture.
  view.setSource(url("/missing.png"));
  ASSERT_TRUE(async::test::processEventsUntil([&] { return view.state() != NetworkImageView::State::loading; }));
  EXPECT_EQ(view.state(), NetworkImageView::State::failed);
  EXPECT_FALSE(errorView->isHidden());
}

TEST_F(NetworkImageTest, ABlankAddressFailsWithoutLoading) {
  Client client(cacheDir_);
  NetworkImageView view(nullptr, &client.loader);
  int failures = 0;
  // Connected before setSource(), since a blank address must fail within that call: the count is
  // checked without running the event loop.
  QObject::connect(&view, &NetworkImageView::failed, [&] { ++failures; });
  view.setSource(QUrl("   "));
  EXPECT_EQ(view.state(), NetworkImageView::State::failed);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(NetworkImageTest, AResultForAnEarlierSourceIsDropped) {
  Client client(cacheDir_);
  server_.answer("/blue.png", {200, {{"Content-Type", "image/png"}}, pngBytes(50, 50, Qt::blue)});
  NetworkImageView view(nullptr, &client.loader);
  view.setSource(url("/photo.png"));
  // The first load is still under way here. Both requests reach the server, so the view itself has
  // to tell which result belongs to its current source.
  view.setSource(url("/blue.png"));
  ASSERT_TRUE(async::test::processEventsUntil(
      [&] { return server_.requests().size() == 2 && view.state() == NetworkImageView::State::loaded; }));
  // Let the first answer arrive too.
  ASSERT_TRUE(async::test::processEventsUntil([&] { return client.loader.cached(url("/photo.png")).has_value(); }));
  // By now the red picture has been loaded as well, so blue shows that the view did not take over
  // the late result.
  EXPECT_EQ(view.image().pixelColor(1, 1), QColor(Qt::blue));
}

// A photo taken upright is stored on its side with an orientation: a decode at a width is that wide
// as shown, not as stored (else it comes narrower than asked for and no wider one is ever asked).
TEST(DecodeImage, AnUprightPhotoIsDecodedAtTheWidthItIsShownAt) {
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image));
  }
  // Stored as 300x200 and shown as 200x300, the photo at width 100 must be 100x150; scaling the
  // stored width to 100 would show it only 67 wide. A width of 0 sets no limit, and 500 does not
  // enlarge it.
  const struct {
    int width;
    QSize shown;
  } cases[] = {{100, {100, 150}}, {200, {200, 300}}, {0, {200, 300}}, {500, {200, 300}}};
  for (const auto& c : cases) {
    EXPECT_EQ(decodeImage(jpeg, c.width).size(), c.shown) << c.width;
    EXPECT_EQ(readPhotoBytes(jpeg, c.width).size(), c.shown) << c.width;
  }
}

TEST(DecodeImage, ScalesLargePicturesDownWhileDecoding) {
  EXPECT_EQ(decodeImage(pngBytes(4000, 1000), 640).size(), QSize(640, 160));
  // The exact height would be 333.3, so it is rounded to 333 while the width stays at one pixel.
  EXPECT_EQ(decodeImage(pngBytes(3, 1000), 1).size(), QSize(1, 333));
  EXPECT_THROW(decodeImage("GIF8 but nothing else", 0), ImageLoadError);
  // Empty input has to end in the same error as bytes of an unknown kind, not in an empty picture.
  EXPECT_THROW(decodeImage({}, 0), ImageLoadError);
}

}  // namespace
}  // namespace dorv::platform::device

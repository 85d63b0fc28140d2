// Starts the real program from its bundle, headless, and checks that it draws its first frame and
// exits cleanly, also when started from another working directory.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

struct BundleRun {
  int exitCode = -1;
  bool finished = false;
  QByteArray errors;
};

BundleRun runBundle(const QProcessEnvironment& extra, const QString& workingDir) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (const auto& key : extra.keys()) env.insert(key, extra.value(key));
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(workingDir);
  process.start(QStringLiteral(DORV_BUNDLE_DIR "/dorv"), {"--some", "argument"});
  BundleRun run;
  run.finished = process.waitForFinished(60000);
  if (!run.finished) process.kill();
  run.exitCode = process.exitCode();
  run.errors = process.readAllStandardError();
  return run;
}

TEST(BundleSmoke, DrawsFirstFrameAndExitsCleanlyFromAnyWorkingDirectory) {
  QTemporaryDir data;
  QTemporaryDir elsewhere;
  QProcessEnvironment env;
  env.insert("DORV_DATA_DIR", data.path());
  env.insert("DORV_EXIT_AFTER_FIRST_FRAME", "1");
  const BundleRun run = runBundle(env, elsewhere.path());
  ASSERT_TRUE(run.finished) << run.errors.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

#if defined(__linux__) && defined(__GLIBC__)
// What the program maps up to its first frame, as the dynamic loader reports it: the application
// library, but none of what only later screens or the server need (PostgreSQL's client with its
// Kerberos and LDAP libraries, Qt Multimedia with the sound system, the QR reader and the QR
// encoder, SQLite: a first start opens no database; Qt SVG: the first screens draw no SVG; the
// network module with Qt Network, Qt WebSockets and QCoro's network part: the first screens
// connect to no backend server, send no HTTP request and listen on no port).
TEST(BundleSmoke, TheFirstFrameLoadsNoneOfTheLibrariesLoadedOnFirstUse) {
  QTemporaryDir data;
  QTemporaryDir trace;
  QProcessEnvironment env;
  env.insert("DORV_DATA_DIR", data.path());
  env.insert("DORV_EXIT_AFTER_FIRST_FRAME", "1");
  env.insert("LD_DEBUG", "files");
  env.insert("LD_DEBUG_OUTPUT", trace.filePath("loader"));
  const BundleRun run = runBundle(env, data.path());
  ASSERT_TRUE(run.finished) << run.errors.toStdString();
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  QSet<QString> loaded;
  for (const QString& name : QDir(trace.path()).entryList(QDir::Files)) {
    QFile f(trace.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
      const qsizetype at = line.indexOf("file=");
      if (at < 0) continue;
      const QByteArray rest = line.mid(at + 5);
      loaded.insert(QFileInfo(QString::fromLocal8Bit(rest.left(rest.indexOf(' ')))).fileName());
    }
  }
  EXPECT_TRUE(loaded.contains(QStringLiteral("libapp.so"))) << "the loader's report was read";
  EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Widgets.so.6")));
  for (const QString& lib : loaded) {
    for (const char* later :
         {"libpq.", "libQt6Multimedia.", "libZXing.", "libpulse.", "libldap", "libdorv_media_audio.", "libsqlite3.",
          "libQt6Svg.", "libdorv_svg.", "libQt6WebSockets.", "libQCoro6Network.", "libdorv_net."})
      EXPECT_FALSE(lib.startsWith(QLatin1String(later))) << lib.toStdString();
  }
}
#endif

// Photos a killed run left in the temporary folder go at the next start.
TEST(BundleSmoke, TemporaryFilesOfAnEarlierRunAreRemoved) {
  QTemporaryDir data;
  QDir().mkpath(data.filePath("tmp/nested"));
  for (const char* name : {"tmp/picked_1.jpg", "tmp/photo_2.jpg", "tmp/nested/photo_3.jpg"}) {
    QFile f(data.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("left behind");
  }
  QProcessEnvironment env;
  env.insert("DORV_DATA_DIR", data.path());
  env.insert("DORV_EXIT_AFTER_FIRST_FRAME", "1");
  const BundleRun run = runBundle(env, data.path());
  ASSERT_TRUE(run.finished) << run.errors.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  QDirIterator left(data.filePath("tmp"), QDir::Files, QDirIterator::Subdirectories);
  EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
}

TEST(BundleSmoke, ScreenshotSwitchWritesTheWindow) {
  QTemporaryDir data;
  const QString png = data.filePath("shot.png");
  QProcessEnvironment env;
  env.insert("DORV_DATA_DIR", data.path());
  env.insert("DORV_SCREENSHOT", png);
  env.insert("DORV_SCREENSHOT_DELAY_MS", "0");
  const BundleRun run = runBundle(env, data.path());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 1360);
  EXPECT_EQ(image.height(), 860);
  // The window opens on its first screen (the onboarding of a new data folder), not on an empty
  // view: with no delay the shot already holds the screen's text and pictures.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height() && colours.size() <= 16; y += 4)
    for (int x = 0; x < image.width() && colours.size() <= 16; x += 4) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 16) << "the first frame shows a plain window";
}

}  // namespace

namespace {

TEST(BundleSmoke, MissingApplicationLibraryExitsWithOneAndShowsNothing) {
  // The program copied to a folder without data/ beside it.
  QTemporaryDir dir;
  const QString copy = dir.filePath("dorv");
  ASSERT_TRUE(QFile::copy(QStringLiteral(DORV_BUNDLE_DIR "/dorv"), copy));
  QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("DORV_DATA_DIR", dir.path());
  env.insert("DORV_EXIT_AFTER_FIRST_FRAME", "1");
  process.setProcessEnvironment(env);
  process.start(copy, {});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_TRUE(process.readAllStandardError().contains("not found"));
}

}  // namespace

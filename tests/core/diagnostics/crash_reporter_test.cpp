/*
 * Runs the crash reporter against fake auth, document storage, preferences, device, frame hooks
 * and clock, and checks what it queues, writes and drops. A failure becomes a JSON entry under the
 * preference cr_queue, and a flush moves it from there to the document writer once a user is
 * signed in and consent is stored. The fixture keeps the fakes alive while start() replaces the
 * reporter, so state that must survive a restart has to come back from the preferences. Time moves
 * only when a test advances or blocks the clock. The static helpers and the stack capture are
 * tested without the fixture.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/backend/data_services_rules.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/stack_trace.h"
#include "platform/ui/ui_settings.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"
#include "platform/device/device_info.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/value_codec.h"
#include "tests/core/data/fake_data_backend.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using namespace std::chrono_literals;
using platform::async::FakeScheduler;
using platform::async::Scheduler;
using platform::async::TimerId;
using platform::async::test::capture;
using platform::device::AppLifecycleState;
using platform::device::MemoryPreferencesStore;
using platform::docdb::ErrorCode;
using test::FakeDataBackend;
using test::FakeDocumentWriter;
using test::userOf;

// The fake clock, plus a way to block the event loop: time passes and no timer runs.
class BlockableScheduler final : public Scheduler {
 public:
  TimerId after(std::chrono::milliseconds d, std::function<void()> fn) override { return fake.after(d, std::move(fn)); }
  TimerId every(std::chrono::milliseconds d, std::function<void()> fn) override { return fake.every(d, std::move(fn)); }
  void cancel(TimerId id) override { fake.cancel(id); }
  // Both clocks include the blocked span but the wrapped fake does not, so its timers stay
  // pending. After block(5s) and advance(500ms), a timer that runs finds both clocks up to 5.5 s
  // further on than the last time it ran.
  QDateTime now() const override { return fake.now().addMSecs(blocked_.count()); }
  std::chrono::milliseconds monotonic() const override { return fake.monotonic() + blocked_; }
  // Spans add up and are never taken back, so later readings stay shifted for the rest of the test
  // and neither clock runs backwards.
  void block(std::chrono::milliseconds span) { blocked_ += span; }
  void advance(std::chrono::milliseconds span) { fake.advance(span); }

  FakeScheduler fake;

 private:
  std::chrono::milliseconds blocked_{0};
};

// The pointer holds a std::runtime_error, which is the name the tests expect as exceptionType,
// with the given text as its message.
std::exception_ptr errorOf(const char* message) { return std::make_exception_ptr(std::runtime_error(message)); }

// Member order matters: the reporter is declared last and uses the clock, backend and preferences
// above it, so they must outlive it. Nobody is signed in and no consent is stored at first, so a
// test that sets neither finds its reports in queue().
class CrashReporterTest : public ::testing::Test {
 protected:
  CrashReporterTest() {
    device_->deviceRecord.osVersion = QStringLiteral("Test OS 1");
    device_->deviceRecord.processorCount = 4;
    device_->deviceRecord.localeName = QStringLiteral("en_US");
    // Bytes, the resident size first and its peak second. 300 * 1024 * 1024 must come out as "300"
    // in the report's rssMb.
    device_->memory = platform::device::MemoryUsage{300 * 1024 * 1024, 400 * 1024 * 1024};
    // Installed before start(), so the hooks are already in place when the first reporter is
    // built.
    platform::async::setFrameHooks(&frames_);
    start();
  }
  ~CrashReporterTest() override {
    // The reporter goes before the hooks are cleared and before the fakes are destroyed, so it
    // never outlives anything it was built on.
    reporter_.reset();
    platform::async::setFrameHooks(nullptr);
  }

  // A new run of the application on the same device.
  void start() {
    // The old reporter is destroyed before the new one is built. Otherwise two would be alive for
    // a moment on the same preferences and backend, which no real restart shows.
    reporter_.reset();
    reporter_ = std::make_unique<CrashReporter>(fake_.backend, clock_, device_);
    // init() has to complete without the clock moving, since nothing advances it here. A start
    // that waited for a timer would fail this check in any test of the fixture.
    auto out = capture(reporter_->init(&prefs_));
    EXPECT_TRUE(out->done);
  }
  void consent() { capture(prefs_.setBool(QStringLiteral("analytics_consent_v1"), true)); }
  void signIn(const QString& uid) { fake_.auth->setUser(userOf(uid)); }
  // Reads the stored text and not the reporter's memory, so it shows what a restart would find. A
  // missing key counts as an empty queue, and entries stand oldest first.
  QJsonArray queue() const {
    return QJsonDocument::fromJson(prefs_.getString("cr_queue").value_or("[]").toUtf8()).array();
  }
  // Counts write attempts, including those that hang or are refused. sentInThisRun() is the count
  // of successful ones.
  int written() const { return static_cast<int>(fake_.documents->calls.size()); }
  // Needs at least one write, so check written() with an ASSERT first.
  const platform::docdb::Map& lastReport() const { return fake_.documents->calls.back()->data; }
  // A distinct error each call: the stack given makes the fingerprint.
  void fail(int i, const QString& kind = QStringLiteral("upload_failed")) {
    // The stacks differ by a letter because digit runs are folded in the fingerprint: "frame1" and
    // "frame2" would be one error and the second would be suppressed. i = 2 gives "frameca", and i
    // must stay below 26 to remain a letter.
    reporter_->recordError(errorOf("upload failed"), QStringLiteral("frame%1a\nframe").arg(QChar('a' + i)), kind);
  }
  // Matches the middle of an entry such as "+12.3s route: /walls". The space before and the colon
  // after keep a category from matching as part of a longer word.
  int breadcrumbsOf(const QString& category) const {
    int n = 0;
    for (const QString& c : reporter_->breadcrumbs())
      if (c.contains(QStringLiteral(" ") + category + QStringLiteral(": "))) ++n;
    return n;
  }

  BlockableScheduler clock_;
  // Holds the default scheduler for the fixture's life. It refers to clock_ and so has to be
  // declared after it.
  platform::async::ScopedDefaultScheduler use_{clock_};
  platform::async::ManualFrameHooks frames_;
  FakeDataBackend fake_;
  std::shared_ptr<platform::device::FakeDeviceInfo> device_ = std::make_shared<platform::device::FakeDeviceInfo>();
  MemoryPreferencesStore prefs_;
  std::unique_ptr<CrashReporter> reporter_;
};

TEST(CrashReporterStaticsTest, FingerprintsClipsAndMasks) {
  // The literal hashes are pinned on purpose. The fingerprint is part of the document's path, so
  // another result for the same input would send a known error to a new document.
  EXPECT_EQ(CrashReporter::fingerprint("freeze", "StateError", ""), QStringLiteral("15yb6op"))
      << "an empty stack hashes kind|type|";
  // After folding and skipping, the lines that count are "#a #x" and "b".
  EXPECT_EQ(CrashReporter::fingerprint("kind", "Type", "1a 22x\n  \nb"), QStringLiteral("k2n4w0"))
      << "blank lines skipped, digit runs folded to #";
  // One character outside ASCII, U+00E9, pins how such text enters the hash.
  EXPECT_EQ(CrashReporter::fingerprint("widget_error", "Err", QString::fromUtf8("\xc3\xa9")), QStringLiteral("8d6784"));
  // Line and column numbers fold away, 12:7 and 99:1 both to #:#, so an edit that merely shifts
  // code keeps the same fingerprint.
  EXPECT_EQ(CrashReporter::fingerprint("k", "T", "at f (a.cpp:12:7)\nat g (b.cpp:3:1)"),
            CrashReporter::fingerprint("k", "T", "at f (a.cpp:99:1)\nat g (b.cpp:45:10)"));
  EXPECT_EQ(CrashReporter::fingerprint("k", "T", "1\n2\n3\n4\nfifth differs"),
            CrashReporter::fingerprint("k", "T", "1\n2\n3\n4\nanother fifth"))
      << "only the first four lines count";
  EXPECT_NE(CrashReporter::fingerprint("k", "T", "f"), CrashReporter::fingerprint("k", "U", "f"));

  // The ellipsis counts towards the limit: 1999 characters and the mark make 2000. A text of
  // exactly 2000 is left whole.
  EXPECT_EQ(CrashReporter::clip(QString(2500, 'm'), 2000), QString(1999, 'm') + QChar(0x2026));
  EXPECT_EQ(CrashReporter::clip(QString(2000, 'm'), 2000), QString(2000, 'm'));

  struct Case {
    const char* in;
    const char* out;
  };
  // The masked value ends at the next & or at a quote, and the rest of the text stays. The last
  // two inputs must come back unchanged: one has no value after the equals sign, the other has
  // token only as the end of a longer word.
  const Case cases[] = {
      {"GET https://h/o/a.jpg?alt=media&token=abc-123&x=1 failed",
       "GET https://h/o/a.jpg?alt=media&token=\u2026&x=1 failed"},
      {"url(\"https://h/p?token=s3cr3t\")", "url(\"https://h/p?token=\u2026\")"},
      {"https://h/p?token= x", "https://h/p?token= x"},
      {"mytoken=abc", "mytoken=abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CrashReporter::maskTokens(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CrashReporterStaticsTest, ToolkitContextLinesWithTokensMasked) {
  ToolkitErrorDetails details;
  details.context = QStringLiteral("while loading an image");
  // The collector throws after its third line. The lines given before that must still be used and
  // the exception must not leave describeToolkitContext. The outer spaces are trimmed and the
  // blank line is dropped.
  details.informationCollector = [](const std::function<void(const QString&)>& line) {
    line(QStringLiteral("  Image: https://files/o/p.jpg?alt=media&token=abc&size=2  "));
    line(QStringLiteral("   "));
    line(QStringLiteral("Widget: NetworkImage"));
    throw std::runtime_error("collector broke");
  };
  EXPECT_EQ(CrashReporter::describeToolkitContext(details),
            QStringLiteral("while loading an image\nImage: https://files/o/p.jpg?alt=media&token=") + QChar(0x2026) +
                QStringLiteral("&size=2\nWidget: NetworkImage"));
  EXPECT_EQ(CrashReporter::describeToolkitContext(ToolkitErrorDetails{}), std::nullopt);
}

TEST_F(CrashReporterTest, BreadcrumbsAreTimedClippedAndBounded) {
  // 12300 ms after the start, entries carry "+12.3s", seconds with one decimal.
  clock_.advance(12300ms);
  reporter_->setRoute(QStringLiteral("/walls"));
  reporter_->setRoute(QStringLiteral("/walls"));
  EXPECT_EQ(reporter_->breadcrumbs().back(), QStringLiteral("+12.3s route: /walls"));
  EXPECT_EQ(breadcrumbsOf("route"), 1) << "an unchanged route adds nothing";
  EXPECT_TRUE(reporter_->breadcrumbs().front().startsWith(QStringLiteral("+0.0s app: start 1.12.25+121 ")));
  reporter_->breadcrumb(QStringLiteral("upload"), QString(500, 'x'));
  // The limit of 200 covers the whole entry with its time and category, not just the text.
  EXPECT_EQ(reporter_->breadcrumbs().back().size(), 200);
  // Sixty entries fill the list exactly, so the start, route and upload entries are pushed out and
  // the first tap becomes the oldest.
  for (int i = 0; i < 60; ++i) reporter_->breadcrumb(QStringLiteral("tap"), QString::number(i));
  EXPECT_EQ(reporter_->breadcrumbs().size(), 60);
  EXPECT_EQ(reporter_->breadcrumbs().front(), QStringLiteral("+12.3s tap: 0")) << "the 61st removed the oldest";
}

TEST_F(CrashReporterTest, AReportCarriesItsFieldsAndLandsOnOneDocumentPerUserErrorAndDay) {
  consent();
  signIn(QStringLiteral("alice"));
  clock_.advance(3s);
  reporter_->setRoute(QStringLiteral("/walls/w1"));
  // No stack is given, so the reporter has to capture one itself. The two-line message tells the
  // full message field apart from the breadcrumb, which takes the first line alone.
  reporter_->recordError(errorOf("boom\nsecond line"), std::nullopt, QStringLiteral("uncaught_error"), {.fatal = true});
  ASSERT_EQ(written(), 1);
  // Refers to the recorded call itself and not to its slot in the list, so it stays usable for the
  // path comparison after the second write.
  const auto& call = *fake_.documents->calls.back();
  const platform::docdb::Map& r = call.data;
  const QString fp = r.value("fingerprint").toString();
  // The path joins user, fingerprint and UTC day, so a repeat on the same day lands on the same
  // document. The fake clock starts at 2026-01-01.
  EXPECT_EQ(call.path, QStringLiteral("crashReports/alice_%1_20260101").arg(fp));
  EXPECT_EQ(call.kind, QStringLiteral("set"));
  EXPECT_EQ(r.value("uid").toString(), QStringLiteral("alice"));
  // createdAt goes out as a transform and not as a plain value; the device's own clock is in
  // clientTime.
  EXPECT_TRUE(r.value("createdAt").isTransform());
  EXPECT_EQ(r.value("kind").toString(), QStringLiteral("uncaught_error"));
  EXPECT_TRUE(r.value("fatal").toBool());
  EXPECT_EQ(r.value("message").toString(), QStringLiteral("boom\nsecond line"));
  EXPECT_EQ(r.value("exceptionType").toString(), QStringLiteral("std::runtime_error"));
  EXPECT_FALSE(r.value("stack").toString().isEmpty()) << "the stack of the call is taken";
  EXPECT_FALSE(r.contains("library"));
  EXPECT_FALSE(r.contains("context"));
  // The error's own breadcrumb is added before the report is put together, so it is the last one
  // in the list.
  EXPECT_TRUE(
      r.value("breadcrumbs").toArray().last().toString().endsWith(QStringLiteral("error: std::runtime_error: boom")));
  EXPECT_EQ(r.value("appVersion").toString(), QStringLiteral("1.12.25"));
  // The version "1.12.25+121" is split at the plus sign. The build has to be stored as an integer,
  // not as text.
  EXPECT_EQ(r.value("build").toInt(), 121);
  EXPECT_EQ(r.value("build").type(), platform::docdb::ValueType::Integer);
  EXPECT_FALSE(r.value("platform").toString().isEmpty());
  EXPECT_EQ(r.value("route").toString(), QStringLiteral("/walls/w1"));
  EXPECT_EQ(r.value("sessionId").toString(), reporter_->sessionId());
  EXPECT_EQ(r.value("installId").toString(), reporter_->installId());
  EXPECT_EQ(r.value("uptimeSec").toInt(), 3);
  EXPECT_EQ(r.value("lifecycle").toString(), QStringLiteral("resumed"));
  EXPECT_EQ(r.value("memory").toMap().value("rssMb").toString(), QStringLiteral("300"));
  EXPECT_EQ(r.value("device").toMap().value("cpuCores").toString(), QStringLiteral("4"));
  EXPECT_TRUE(r.value("screen").toMap().contains("textScale"));
  // A zone name, which may be empty, then an offset such as 2:00:00.000000 with an optional minus
  // sign.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S* -?\\d+:\\d\\d:\\d\\d\\.000000$"))
                  .match(r.value("timezone").toString())
                  .hasMatch())
      << r.value("timezone").toString().toStdString();
  EXPECT_FALSE(r.value("runtimeVersion").toString().isEmpty());
  EXPECT_EQ(r.value("clientTime").toString(), QStringLiteral("2026-01-01T00:00:03.000Z"));
  EXPECT_FALSE(r.value("locale").toString().isEmpty());

  // The same error again in this run: no second report.
  reporter_->recordError(errorOf("boom\nsecond line"), r.value("stack").toString(), QStringLiteral("uncaught_error"));
  EXPECT_EQ(written(), 1);
  // After a restart it reports again, onto the same document.
  const QString stack = r.value("stack").toString();
  start();
  // The first report's stack is passed in, as a newly captured one could differ in its first lines
  // and change the fingerprint. The fatal flag is missing here and the path is still the same, so
  // the flag takes no part in it.
  reporter_->recordError(errorOf("boom\nsecond line"), stack, QStringLiteral("uncaught_error"));
  ASSERT_EQ(written(), 2);
  EXPECT_EQ(fake_.documents->calls[1]->path, call.path);
  EXPECT_TRUE(queue().isEmpty());
}

// Texts of three UTF-8 bytes a character at every field's own limit make a report larger than the
// server takes: it is shortened to fit, keeping what failed, the stack's top and the newest
// breadcrumbs.
TEST_F(CrashReporterTest, AReportTooLargeForTheServerIsShortenedToFit) {
  consent();
  signIn(QStringLiteral("alice"));
  // U+4E2D takes three bytes in UTF-8, so limits counted in characters allow about three times as
  // many bytes. A tap entry cut to 200 characters has 11 of ASCII, "+0.0s tap: ", and 189 of three
  // bytes: 578 bytes, near 35 kB for sixty.
  const QChar wide(0x4E2D);
  for (int i = 0; i < CrashReporter::kMaxBreadcrumbs; ++i)
    reporter_->breadcrumb(QStringLiteral("tap"), QString(300, wide));
  reporter_->breadcrumb(QStringLiteral("tap"), QStringLiteral("the newest"));
  const QString stack = QStringLiteral("top frame\n") + QString(20000, wide);
  reporter_->recordError(ErrorDescription{QStringLiteral("WideError"), QString(3000, wide)}, stack,
                         QStringLiteral("uncaught_error"), {.context = QString(3000, wide)});
  ASSERT_EQ(written(), 1);
  const auto& call = *fake_.documents->calls.back();
  const platform::docdb::Map& r = call.data;
  // The size is taken with the path, since documentSize gets both.
  EXPECT_LE(platform::docdb::documentSize(call.path, r), kMaxCrashReportSize);
  // The lower bound guards against a shortening that fits by throwing away far more than it has
  // to.
  EXPECT_GT(platform::docdb::documentSize(call.path, r), kMaxCrashReportSize * 3 / 4)
      << "no more was taken than needed";
  EXPECT_EQ(r.value("exceptionType").toString(), QStringLiteral("WideError"));
  EXPECT_TRUE(r.value("stack").toString().startsWith(QStringLiteral("top frame")));
  EXPECT_FALSE(r.value("message").toString().isEmpty());
  EXPECT_FALSE(r.value("fingerprint").toString().isEmpty());
  const platform::docdb::Array crumbs = r.value("breadcrumbs").toArray();
  ASSERT_FALSE(crumbs.isEmpty());
  EXPECT_LT(crumbs.size(), CrashReporter::kMaxBreadcrumbs) << "the oldest went first";
  EXPECT_TRUE(crumbs.last().toString().contains(QStringLiteral("error: WideError"))) << "the newest stayed";
  EXPECT_EQ(r.value("uid").toString(), QStringLiteral("alice"));
  EXPECT_TRUE(queue().isEmpty());
}

TEST(CrashReporterStaticsTest, ScreenPaddingIsWhatTheSystemBarsCoverOfTheWindow) {
  const QRect screen(0, 0, 1920, 1080);
  // The padding is top/bottom in physical pixels: the overlap of window and bar times the ratio,
  // zero where they do not meet. In the last case the window spans 10 to 1070 and the free area 24
  // to 1050, so (24 - 10) * 2 = 28 and (1070 - 1050) * 2 = 40.
  struct Case {
    const char* name;
    QRect window, available;
    double ratio;
    QString padding;
  } cases[] = {
      {"no bars", QRect(80, 60, 1360, 860), screen, 1.0, "0/0"},
      {"a bottom task bar under a maximised window", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, "0/40"},
      {"a bottom task bar the window does not reach", QRect(80, 60, 1360, 860), QRect(0, 0, 1920, 1040), 1.0, "0/0"},
      {"a top panel at 1.5x", QRect(0, 0, 1280, 720), QRect(0, 32, 1920, 1048), 1.5, "48/0"},
      {"both, partly covered", QRect(0, 10, 1920, 1060), QRect(0, 24, 1920, 1026), 2.0, "28/40"},
  };
  for (const Case& c : cases) EXPECT_EQ(screenPaddingText(c.window, screen, c.available, c.ratio), c.padding) << c.name;
}

TEST_F(CrashReporterTest, TheScreenFactsAreTheRealOnes) {
  consent();
  signIn(QStringLiteral("alice"));
  QWidget window;
  window.resize(640, 480);
  window.show();
  platform::ui::UiSettings::instance().setTextScaleFactor(1.3);
  reporter_->recordError(errorOf("scaled"), std::nullopt, QStringLiteral("uncaught_error"));
  // UiSettings is shared by the whole process. The scale is put back before the first ASSERT, so
  // an early return cannot leave 1.3 to later tests.
  platform::ui::UiSettings::instance().setTextScaleFactor(1.0);
  ASSERT_EQ(written(), 1);
  const platform::docdb::Map screen = lastReport().value("screen").toMap();
  EXPECT_EQ(screen.value("textScale").toString(), QStringLiteral("1.30"));
  QWindow* view = window.windowHandle();
  ASSERT_TRUE(view && view->screen());
  // With another top-level window open, the reporter may have measured that one, so the padding is
  // compared only when this is the sole window.
  if (QGuiApplication::topLevelWindows().size() == 1) {
    EXPECT_EQ(screen.value("padding").toString(),
              screenPaddingText(view->geometry(), view->screen()->geometry(), view->screen()->availableGeometry(),
                                view->devicePixelRatio()));
  }
}

TEST_F(CrashReporterTest, WithoutConsentOrSignedOutReportsWaitAtMostTheSixNewest) {
  // Eight failures, i = 0 to 7, with room for six: 0 and 1 are dropped and i = 2, "framec", is now
  // the oldest.
  for (int i = 0; i < 8; ++i) fail(i);
  EXPECT_EQ(written(), 0);
  ASSERT_EQ(queue().size(), 6);
  EXPECT_TRUE(queue()[0].toObject().value("stack").toString().startsWith(QStringLiteral("framec")))
      << "the oldest went";
  signIn(QStringLiteral("alice"));
  EXPECT_EQ(written(), 0) << "no consent yet";
  consent();
  // Signed out before the restart, so that the sign-in below is what sets off the writes and not
  // the start itself.
  fake_.auth->setUser(std::nullopt);
  start();
  EXPECT_EQ(queue().size(), 6) << "the queue survives a restart";
  signIn(QStringLiteral("alice"));
  EXPECT_EQ(written(), 6) << "a sign-in with consent writes the queue";
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(CrashReporterTest, EightReportsPerRunAndTwentyFivePerUtcDay) {
  consent();
  signIn(QStringLiteral("alice"));
  // The ninth and tenth failures pass the run's limit and are not even queued, so they do not wait
  // for the next run.
  for (int i = 0; i < 10; ++i) fail(i);
  EXPECT_EQ(written(), 8);
  EXPECT_EQ(reporter_->sentInThisRun(), 8);
  EXPECT_TRUE(queue().isEmpty()) << "the 9th and 10th made no report";
  EXPECT_EQ(prefs_.getString("cr_day"), QStringLiteral("20260101:8"));

  // A restart clears the count of the run but not that of the day, which is stored in cr_day as
  // date:count.
  start();
  fake_.documents->defaultAnswer = FakeDocumentWriter::Answer::hang;
  // This write hangs and the next report waits behind it, hence 8 + 1 = 9 attempts. The
  // Unavailable answer then leaves both in the queue.
  fail(20);
  fail(21);
  ASSERT_EQ(written(), 9);
  fake_.documents->calls.back()->done.completeError(platform::docdb::DocdbError(ErrorCode::Unavailable, "x"));
  EXPECT_EQ(queue().size(), 2);
  fake_.documents->defaultAnswer = FakeDocumentWriter::Answer::succeed;
  // Sets the day's count straight to its limit of 25, sparing the test several runs of eight.
  capture(prefs_.setString(QStringLiteral("cr_day"), QStringLiteral("20260101:25")));
  capture(reporter_->flush());
  EXPECT_EQ(written(), 9) << "the day's limit is spent";
  EXPECT_TRUE(queue().isEmpty()) << "and the pending reports are dropped";

  // A new UTC day starts counting again.
  clock_.advance(24h);
  // The stored date no longer matches the clock, so the count starts over and this write leaves
  // "20260102:1".
  fail(22);
  EXPECT_EQ(written(), 10);
  EXPECT_EQ(prefs_.getString("cr_day"), QStringLiteral("20260102:1"));
}

TEST_F(CrashReporterTest, RefusedReportsAreDroppedTimeOutsAndOtherFailuresWait) {
  consent();
  signIn(QStringLiteral("alice"));
  fake_.documents->defaultAnswer = FakeDocumentWriter::Answer::hang;
  fail(0);  // written, hangs: its flush holds the queue
  fail(1);
  fail(2);
  fail(3);
  ASSERT_EQ(written(), 1);
  EXPECT_EQ(queue().size(), 4) << "flushes do not overlap";
  // The hanging write is given up within these 20 s. That ends the flush, so a later one can
  // start, but no report is lost.
  clock_.advance(20s);
  EXPECT_EQ(queue().size(), 4) << "a time-out keeps this report and the later ones";

  // The scripted answers are used in order by the next three writes: two refusals each remove a
  // report, and Unavailable keeps the third and leaves the fourth untried. That makes 1 + 3 = 4
  // attempts with two reports left.
  fake_.documents->script(FakeDocumentWriter::Answer::fail, ErrorCode::PermissionDenied);
  fake_.documents->script(FakeDocumentWriter::Answer::fail, ErrorCode::InvalidArgument);
  fake_.documents->script(FakeDocumentWriter::Answer::fail, ErrorCode::Unavailable);
  capture(reporter_->flush());
  EXPECT_EQ(written(), 4);
  EXPECT_EQ(queue().size(), 2) << "two refused reports dropped, then an unavailable database stops the loop";
  fake_.documents->defaultAnswer = FakeDocumentWriter::Answer::succeed;
  capture(reporter_->flush());
  EXPECT_TRUE(queue().isEmpty());
  // Four reports were made but two were refused, and neither refusals nor time-outs count as sent.
  EXPECT_EQ(reporter_->sentInThisRun(), 2);
}

TEST_F(CrashReporterTest, ASignedOutStartAfterASignedInRunReportsALostSessionSixSecondsLater) {
  // The fixture has already started once with no last user. The key is planted now so that the
  // next start finds a signed-in run behind it.
  capture(prefs_.setString(QStringLiteral("cr_last_uid"), QStringLiteral("abcdefghij")));
  start();
  // One millisecond short of the wait, then exactly on it, so both a shorter and a longer delay
  // would fail.
  clock_.advance(5999ms);
  EXPECT_TRUE(queue().isEmpty());
  clock_.advance(1ms);
  ASSERT_EQ(queue().size(), 1);
  const QJsonObject r = queue()[0].toObject();
  EXPECT_EQ(r.value("kind").toString(), QStringLiteral("session_lost"));
  EXPECT_EQ(r.value("library").toString(), QStringLiteral("auth"));
  EXPECT_EQ(r.value("stack").toString(), QString());
  EXPECT_EQ(r.value("message").toString(), QStringLiteral("Signed out at start although the last run was signed in"));
  // The uid is cut to its first six characters and an ellipsis, so the context does not carry all
  // of it.
  EXPECT_TRUE(r.value("context").toString().contains(QStringLiteral("last uid abcdef\u2026; previous session ")));
  EXPECT_EQ(breadcrumbsOf("auth"), 2) << "signed out, session lost";

  struct Case {
    const char* name;
    std::function<void()> meanwhile;
  };
  const Case cases[] = {
      {"a sign-in was started", [this] { reporter_->noteSignInAttempt(); }},
      {"a user signed in", [this] { signIn(QStringLiteral("abcdefghij")); }},
  };
  for (const Case& c : cases) {
    // Each case starts signed out, with a last user and an empty queue, whatever the one before it
    // left. The event then comes at 3 s, inside the wait of 6 s, and the clock goes on well past
    // its end.
    fake_.auth->setUser(std::nullopt);
    capture(prefs_.setString(QStringLiteral("cr_last_uid"), QStringLiteral("abcdefghij")));
    capture(prefs_.remove(QStringLiteral("cr_queue")));
    start();
    clock_.advance(3s);
    c.meanwhile();
    clock_.advance(10s);
    EXPECT_TRUE(queue().isEmpty()) << c.name;
  }
  // Clearing the stored user is what keeps a deliberate sign-out from looking like a lost session
  // at the next start.
  capture(reporter_->markSignedOut());
  EXPECT_FALSE(prefs_.containsKey("cr_last_uid"));
}

TEST_F(CrashReporterTest, ABlockedInterfaceWhileResumedMakesOneFreezeReport) {
  clock_.advance(1s);
  // The span passes with no timer run, and the step after it lets the reporter's timer notice the
  // gap.
  clock_.block(5s);
  clock_.advance(500ms);
  ASSERT_EQ(queue().size(), 1);
  const QJsonObject r = queue()[0].toObject();
  EXPECT_EQ(r.value("kind").toString(), QStringLiteral("freeze"));
  EXPECT_EQ(r.value("exceptionType").toString(), QStringLiteral("StateError"));
  EXPECT_TRUE(r.value("message").toString().startsWith(QStringLiteral("UI blocked for 5")));
  EXPECT_EQ(r.value("context").toString(), QStringLiteral("The main isolate did not run timers for 5 s"));
  EXPECT_EQ(breadcrumbsOf("freeze"), 1);

  clock_.advance(60s);
  clock_.block(6s);
  clock_.advance(500ms);
  EXPECT_EQ(breadcrumbsOf("freeze"), 1) << "a second freeze within 120 s makes none";

  // More than 120 s have now passed since the report, so in the next step it is the paused state
  // alone that holds a freeze back.
  clock_.advance(130s);
  fake_.lifecycle->set(AppLifecycleState::paused);
  clock_.block(10s);
  clock_.advance(500ms);
  EXPECT_EQ(breadcrumbsOf("freeze"), 1) << "a gap while paused makes none";
  fake_.lifecycle->set(AppLifecycleState::resumed);
  // An ordinary step after resuming, so that the next gap is measured from here: 3400 ms blocked
  // and 500 ms advanced make 3.9 s.
  clock_.advance(500ms);
  clock_.block(3400ms);
  clock_.advance(500ms);
  EXPECT_EQ(breadcrumbsOf("freeze"), 1) << "a gap of 3.9 s is no freeze";
  // 4500 ms blocked and 500 ms advanced make 5 s, which counts, so the threshold lies between 3.9
  // s and 5 s.
  clock_.block(4500ms);
  clock_.advance(500ms);
  EXPECT_EQ(breadcrumbsOf("freeze"), 2) << "120 s after the last report a freeze counts again";
}

TEST_F(CrashReporterTest, SlowFramesBecomeBreadcrumbs) {
  // A frame of exactly 1500 ms is not slow yet; one has to take longer to leave a breadcrumb.
  frames_.endFrame(1500ms);
  EXPECT_EQ(breadcrumbsOf("jank"), 0);
  frames_.endFrame(1600ms);
  EXPECT_EQ(breadcrumbsOf("jank"), 1);
  EXPECT_TRUE(reporter_->breadcrumbs().back().endsWith(QStringLiteral("jank: frame took 1600 ms")));
}

TEST_F(CrashReporterTest, SessionRecordInstallIdAndLifecycle) {
  const QString installId = reporter_->installId();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9]{16}$")).match(installId).hasMatch());
  EXPECT_EQ(prefs_.getString("cr_install"), installId);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9]{10}$")).match(reporter_->sessionId()).hasMatch());
  // Nothing is stored at the start itself, so the record found after 6 s comes from the delayed
  // save.
  EXPECT_FALSE(prefs_.containsKey("cr_session"));
  clock_.advance(6s);
  ASSERT_TRUE(prefs_.containsKey("cr_session")) << "saved 6 s after a change";
  QJsonObject session = QJsonDocument::fromJson(prefs_.getString("cr_session")->toUtf8()).object();
  EXPECT_EQ(session.value("id").toString(), reporter_->sessionId());
  EXPECT_EQ(session.value("version").toString(), QStringLiteral("1.12.25+121"));
  EXPECT_EQ(session.value("startedAt").toString(), QStringLiteral("2026-01-01T00:00:00.000Z"));
  EXPECT_EQ(session.value("savedAt").toString(), QStringLiteral("2026-01-01T00:00:06.000Z"));
  // The record is not clean while the application is resumed. Going hidden turns the mark to true,
  // and as no time passes before the next read, that save cannot be the delayed one.
  EXPECT_FALSE(session.value("clean").toBool());

  clock_.advance(1s);
  fake_.lifecycle->set(AppLifecycleState::hidden);
  session = QJsonDocument::fromJson(prefs_.getString("cr_session")->toUtf8()).object();
  EXPECT_TRUE(session.value("clean").toBool()) << "saved at once on a lifecycle change";
  EXPECT_TRUE(session.value("crumbs").toArray().last().toString().endsWith(QStringLiteral("lifecycle: hidden")));

  start();
  EXPECT_EQ(reporter_->installId(), installId) << "the install id is kept";
}

TEST_F(CrashReporterTest, ToolkitErrorsGetTheirKindLibraryAndContext) {
  struct Case {
    const char* library;
    const char* kind;
  };
  const Case cases[] = {
      {"image resource service", "image_error"},
      {"widgets library", "widget_error"},
      {"rendering library", "toolkit_error"},
  };
  int i = 0;
  for (const Case& c : cases) {
    ToolkitErrorDetails d;
    d.error = errorOf("bad");
    // A new letter for each case keeps the fingerprints apart; the same error twice in a run would
    // make no second report.
    d.stack = QStringLiteral("toolkit frame %1").arg(QChar('a' + i++));
    d.library = QString::fromLatin1(c.library);
    d.context = QStringLiteral("building /walls?token=xyz");
    reporter_->recordToolkitError(d);
    // Nobody is signed in, so the reports stay in the queue with the newest last.
    const QJsonObject r = queue().last().toObject();
    EXPECT_EQ(r.value("kind").toString(), QString::fromLatin1(c.kind)) << c.library;
    EXPECT_EQ(r.value("library").toString(), QString::fromLatin1(c.library));
    EXPECT_FALSE(r.value("fatal").toBool());
    EXPECT_EQ(r.value("context").toString(), QStringLiteral("building /walls?token=") + QChar(0x2026));
  }
}

TEST(StackTraceTest, DemangledFramesWithoutAbsoluteAddresses) {
  // Taken inside a Qt event handler, so that frames of a shared library with exported names show.
  QString stack;
  // The lambda writes to a local variable by reference, so the timer has to fire in processEvents
  // below, before the test returns.
  QTimer::singleShot(0, [&stack] { stack = captureStackTrace(); });
  QCoreApplication::processEvents();
  ASSERT_FALSE(stack.isEmpty());
  EXPECT_TRUE(stack.startsWith(QStringLiteral("#0 ")));
  EXPECT_FALSE(stack.contains(QStringLiteral("[0x"))) << "addresses move between runs";
  EXPECT_TRUE(stack.contains(QStringLiteral("QCoreApplication::"))) << stack.toStdString();
  // The library is expected under its Linux file name, so this check holds only where Qt is loaded
  // as that shared object.
  EXPECT_TRUE(stack.contains(QStringLiteral("(libQt6Core.so"))) << stack.toStdString();
  EXPECT_EQ(exceptionTypeName(std::make_exception_ptr(std::out_of_range("x"))), QStringLiteral("std::out_of_range"));
  // Any type can be thrown, so an int must still give a type name, and a fixed text takes the
  // place of the message it lacks.
  EXPECT_EQ(exceptionTypeName(std::make_exception_ptr(42)), QStringLiteral("int"));
  EXPECT_EQ(exceptionMessage(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
}

}  // namespace
}  // namespace dorv::core

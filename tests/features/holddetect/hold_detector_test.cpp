// Hold detection's conversions and its call over the platform channel: the input size, the tensor,
// detections to outlines, the reply's checks, and the runner over a photo in memory.
#include "features/holddetect/data/hold_detect_runner.h"
#include "features/holddetect/data/hold_detector.h"

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine_api.h"
#include "tests/support/settle.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

namespace dorv::holddetect {
namespace {

// The expected sizes fit one rule: scale the short side to 800, unless that takes the long side
// past 1333, in which case the long side becomes 1333. 4000 x 3000 gives 800 / 3000 * 4000 = 1067.
// 1920 x 1080 would give 1422 x 800, so it becomes 1333 x 750. Small photos are enlarged by the
// same rule: 100 x 50 becomes 1333 x 666.5, rounded up to 667.
TEST(HoldDetectorTest, InputSize) {
  struct Case {
    int w, h;
    QSize expected;
  } cases[] = {{4000, 3000, {1067, 800}}, {1920, 1080, {1333, 750}}, {640, 480, {1067, 800}},
               {100, 50, {1333, 667}},    {1, 1, {800, 800}},        {3000, 4000, {800, 1067}}};
  for (const Case& c : cases) EXPECT_EQ(detectInputSize(c.w, c.h), c.expected) << c.w << " x " << c.h;
}

TEST(HoldDetectorTest, TensorIsBlueGreenRedPlanesWithoutScaling) {
  // Two RGBA pixels, (1, 2, 3, 255) and (10, 11, 254, 0). The explicit length keeps the closing
  // zero byte, at which a plain C string would end.
  const QByteArray rgba("\x01\x02\x03\xff\x0a\x0b\xfe\x00", 8);
  const std::vector<float> t = rgbaToBgrPlanar(rgba, 2, 1);
  // Blue plane 3, 254, then green 2, 11, then red 1, 10. Alpha is dropped, and the second pixel's
  // alpha of 0 leaves its colours alone. The byte 0xfe has to come out as 254, which a signed char
  // would turn into -2.
  EXPECT_EQ(t, (std::vector<float>{3, 254, 2, 11, 1, 10}));
  // 2 x 2 pixels need 16 bytes and the buffer holds 8, so the mismatch must throw instead of
  // reading past the end.
  EXPECT_THROW(rgbaToBgrPlanar(rgba, 2, 2), std::length_error);
}

// A detection whose mask is one filled square of the box.
void addDetection(DetectionOutput& o, int cls, double score, QRectF box, float maskValue = 0.9f) {
  // Boxes are stored as two corners, while QRectF is written as x, y, width, height: {20, 10, 40,
  // 20} is stored as 20, 10, 60, 30.
  o.boxes.insert(o.boxes.end(), {box.left(), box.top(), box.right(), box.bottom()});
  o.classes.push_back(cls);
  o.scores.push_back(score);
  // Cells 6 to 21 in both directions get maskValue, the rest 0. Masks are appended row by row, one
  // whole mask per detection, in the same order as the boxes, classes and scores.
  for (int y = 0; y < kMaskSide; ++y)
    for (int x = 0; x < kMaskSide; ++x) o.masks.push_back(x >= 6 && x < 22 && y >= 6 && y < 22 ? maskValue : 0.0f);
}

TEST(HoldDetectorTest, DetectionsBecomeHoldsWhenTheyPassTheFilters) {
  // The rejected rows differ in one value from a detection that would pass, so a failure points at
  // one filter. The kept row sits exactly on the limits, score 0.01 and 2 px a side, which makes
  // both limits inclusive.
  struct Case {
    const char* name;
    int cls;
    double score;
    QRectF box;
    float mask;
    bool kept;
  } cases[] = {
      {"class 1 is no hold", 1, 0.9, {10, 10, 50, 50}, 0.9f, false},
      {"score 0.009 is dropped", 0, 0.009, {10, 10, 50, 50}, 0.9f, false},
      {"a box 1.9 px wide is dropped", 0, 0.9, {10, 10, 1.9, 50}, 0.9f, false},
      {"score 0.01 and a 2 x 2 px box are kept", 0, 0.01, {10, 10, 2, 2}, 0.9f, true},
      {"a mask below 0.5 yields nothing", 0, 0.9, {10, 10, 50, 50}, 0.4f, false},
  };
  for (const Case& c : cases) {
    DetectionOutput o;
    // The 100 x 80 tensor holds all the boxes of the table, the furthest corner being 60, 60, so
    // clamping plays no part here.
    o.width = 100;
    o.height = 80;
    addDetection(o, c.cls, c.score, c.box, c.mask);
    const QList<ScannedHold> holds = holdsFromDetections(o);
    EXPECT_EQ(holds.size(), c.kept ? 1 : 0) << c.name;
  }
}

TEST(HoldDetectorTest, OutlinesAreInPhotoFractionsClampedAndRounded) {
  DetectionOutput o;
  o.width = 100;
  o.height = 50;
  addDetection(o, 0, 0.9, {20, 10, 40, 20});
  // The box runs from 90 to 120 across and 40 to 70 down in a 100 x 50 tensor, so without clamping
  // the outline would pass 1 on both axes.
  addDetection(o, 0, 0.8, {90, 40, 30, 30});  // reaches past the tensor's edges
  const QList<ScannedHold> holds = holdsFromDetections(o);
  ASSERT_EQ(holds.size(), 2);
  // The box spans 20 to 60 of 100 across and 10 to 30 of 50 down, so its centre is 40 / 100 and 20
  // / 50, both 0.4. The tolerances leave room for the sampling and smoothing of the outline.
  EXPECT_NEAR(holds[0].centerX, 0.4, 0.03);
  EXPECT_NEAR(holds[0].centerY, 0.4, 0.05);
  EXPECT_GT(holds[0].area, 0);
  // Printing with four decimals and parsing again must return the same number, which holds only
  // for a value already rounded to four places.
  for (double v : holds[0].points) EXPECT_DOUBLE_EQ(v, QString::number(v, 'f', 4).toDouble());
  for (double v : holds[1].points) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
  }
  EXPECT_TRUE(holdsFromDetections(DetectionOutput{}).isEmpty()) << "empty lists give no holds";
  DetectionOutput shortMasks = o;
  // Two detections remain but the masks now cover one, so the list lengths disagree and the
  // conversion has to throw.
  shortMasks.masks.resize(kMaskCells);
  EXPECT_THROW(holdsFromDetections(shortMasks), std::length_error);
}

TEST(HoldDetectorTest, ReplyKeysMustBeListsOfNumbers) {
  // The lists arrive in three shapes, QVariantList, QList<double> and QList<float>, and the
  // conversion must take them all. The unknown key must not disturb it.
  const QVariantMap good{{"boxes", QVariantList{1, 2, 3, 4}},
                         {"classes", QVariant::fromValue(QList<double>{1.7})},
                         {"masks", QVariant::fromValue(QList<float>(784, 0.f))},
                         {"scores", QVariantList{0.5}},
                         {"other", "ignored"}};
  const DetectionOutput out = detectionOutputFromReply(good, 10, 20);
  EXPECT_EQ(out.classes, std::vector<int>{1}) << "a fractional class is truncated";
  EXPECT_EQ(out.masks.size(), 784u);
  EXPECT_EQ(out.width, 10);
  // A fresh copy of the good reply is broken in one key at a time, first by leaving the key out,
  // then by giving it a string, so the exception can be traced to that key.
  for (const char* key : {"boxes", "classes", "masks", "scores"}) {
    QVariantMap missing = good;
    missing.remove(key);
    EXPECT_THROW(detectionOutputFromReply(missing, 10, 20), DetectReplyTypeError) << key;
    QVariantMap wrong = good;
    wrong[key] = QStringLiteral("nope");
    EXPECT_THROW(detectionOutputFromReply(wrong, 10, 20), DetectReplyTypeError) << key;
  }
}

// A channel side that answers like the engine's messenger: later, never inline.
class FakeMessenger final : public platform::engine::ChannelMessenger {
 public:
  // Set by a test to choose the reply. While it is empty, invoke() answers notImplemented, as if
  // nobody listened on the channel.
  std::function<platform::engine::ChannelReply(const QVariant&)> answer;
  QVariantMap lastArguments;
  QString lastChannel, lastMethod;
  void setHandler(const QString&, platform::engine::Side, platform::engine::ChannelHandler) override {}
  void removeHandler(const QString&, platform::engine::Side) override {}
  void invoke(const QString& channel, platform::engine::Side, const QString& method, const QVariant& arguments,
              std::function<void(platform::engine::ChannelReply)> reply) override {
    lastChannel = channel;
    lastMethod = method;
    lastArguments = arguments.toMap();
    const platform::engine::ChannelReply r =
        answer ? answer(arguments) : platform::engine::ChannelReply::notImplemented();
    // The reply is worked out during the call but delivered from the event loop. Both values are
    // captured by copy because invoke() has returned by the time the timer fires.
    QTimer::singleShot(0, [reply, r] { reply(r); });
  }
};

class HoldDetectorCallTest : public ::testing::Test {
 protected:
  // The messenger is registered as a static raw pointer, so the destructor has to clear it:
  // messenger_ dies with the fixture, and a later call would otherwise reach a dead object.
  HoldDetectorCallTest() { HoldDetector::setMessenger(&messenger_); }
  ~HoldDetectorCallTest() override { HoldDetector::setMessenger(nullptr); }
  void settle() { ::dorv::test::settleUntilIdle({.scheduler = &fake_}); }

  // Runs the runner over a photo and returns its holds, or the text of its error.
  std::variant<QList<ScannedHold>, std::string> run(QImage photo, QList<int>* stages = nullptr) {
    // Stays empty until the coroutine has stored holds or an error text, which lets a run that
    // never finishes be told apart from one that failed.
    std::optional<std::variant<QList<ScannedHold>, std::string>> result;
    // The arguments are named first: no temporary with a destructor sits in the awaited call.
    const QString model = QStringLiteral("/models/holds.bin");
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine frame.
    // The source therefore has to outlive the task, which it does as a local that is still there
    // while settle() runs.
    const ImageSource source = [photo]() -> platform::async::Task<QImage> { co_return photo; };
    const std::function<void(int)> onStage = [stages](int s) {
      if (stages) stages->append(s);
    };
    auto task = [&]() -> platform::async::Task<void> {
      try {
        QList<ScannedHold> holds = co_await HoldDetectRunner::run(model, source, onStage);
        result = holds;
      } catch (const std::exception& e) {
        result = std::string(e.what());
      }
    };
    // detach() does not wait for the task; settle() drives it, along with the messenger's delayed
    // reply, before the result is read.
    platform::async::detach(task());
    settle();
    EXPECT_TRUE(result.has_value());
    return result.value_or(std::string("did not finish"));
  }

  // The scheduler is declared before the guard that refers to it, so it is built first and
  // destroyed last.
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  FakeMessenger messenger_;
};

TEST_F(HoldDetectorCallTest, WithoutAReceiverTheCallReportsNotImplemented) {
  QImage photo(100, 50, QImage::Format_RGB32);
  photo.fill(QColor(10, 20, 30));
  const auto result = run(photo);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "not implemented");
  EXPECT_EQ(messenger_.lastChannel, QStringLiteral("com.dorv.sk/holddetect"));
  EXPECT_EQ(messenger_.lastMethod, QStringLiteral("detect"));
  // The small photo was enlarged to 1333 x 667 and sent as three planes, blue first.
  EXPECT_EQ(messenger_.lastArguments.value("width").toInt(), 1333);
  EXPECT_EQ(messenger_.lastArguments.value("height").toInt(), 667);
  const QList<float> input = messenger_.lastArguments.value("input").value<QList<float>>();
  ASSERT_EQ(input.size(), 3 * 1333 * 667);
  // The photo has one colour, so enlarging it leaves the values unchanged. The first number is the
  // blue 30 of the first pixel and the last is the red 10 of the last pixel.
  EXPECT_FLOAT_EQ(input.first(), 30);
  EXPECT_FLOAT_EQ(input.last(), 10);
  EXPECT_EQ(messenger_.lastArguments.value("modelPath").toString(), QStringLiteral("/models/holds.bin"));
}

TEST_F(HoldDetectorCallTest, ANullReplyFailsAndAGoodReplyGivesHoldsWithEveryStage) {
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(Qt::gray);
  // A successful reply that carries no value is a different case from notImplemented and has its
  // own error text.
  messenger_.answer = [](const QVariant&) { return platform::engine::ChannelReply::success(QVariant()); };
  const auto nullReply = run(photo);
  ASSERT_TRUE(std::holds_alternative<std::string>(nullReply));
  EXPECT_EQ(std::get<std::string>(nullReply), "no answer from the network");

  messenger_.answer = [](const QVariant&) {
    // This output serves only to build the mask. The reply writes its own box as corners, 100 to
    // 300, whereas the rectangle given here would end at 400.
    DetectionOutput o;
    addDetection(o, 0, 0.9, {100, 100, 300, 300});
    QVariantList masks;
    for (float m : o.masks) masks.append(double(m));
    return platform::engine::ChannelReply::success(QVariantMap{{"boxes", QVariantList{100, 100, 300, 300}},
                                                               {"classes", QVariantList{0}},
                                                               {"masks", masks},
                                                               {"scores", QVariantList{0.9}}});
  };
  QList<int> stages;
  const auto good = run(photo, &stages);
  ASSERT_TRUE(std::holds_alternative<QList<ScannedHold>>(good));
  const QList<ScannedHold>& holds = std::get<QList<ScannedHold>>(good);
  ASSERT_EQ(holds.size(), 1);
  // The 4000 x 3000 photo is sent as 1067 x 800, and the box centre (100 + 300) / 2 = 200 is
  // divided by that width, giving about 0.187.
  EXPECT_NEAR(holds[0].centerX, 200.0 / 1067, 0.02) << "box coordinates are tensor pixels";
  // The stages must be reported in order and once apiece, up to the end of the run.
  EXPECT_EQ(stages, (QList<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace dorv::holddetect

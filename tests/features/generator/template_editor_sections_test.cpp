// The wall's profile in the template editor's working state: splitting the tallest section,
// merging a section into its neighbour, scaling to a new total within the limits, clamped lengths,
// angles and reach, and the typed number of metres.
#include <gtest/gtest.h>

#include "features/generator/presentation/screens/template_editor_model.h"
#include "platform/async/fake_scheduler.h"

namespace dorv::generator {
namespace {

// Each test drives a real model through open() and then reads the result back with tpl() and
// lengths(), so the checks see only the working state and no storage.
class TemplateEditorSectionsTest : public ::testing::Test {
 protected:
  // The starting profile: 1.5 m at 0 degrees on 0.93..0.62, 3.0 m at 30 degrees on 0.62..0.07.
  void open(bool editable = true) {
    // The save callback finishes at once and keeps nothing, since these tests only look at the
    // profile in memory.
    TemplateEditorModel::Services s;
    s.scheduler = &clock_;
    s.save = [](WallTemplate, bool) -> platform::async::Task<void> { co_return; };
    // A second open() within a test replaces the model, so edits made before it do not carry over.
    model_ = std::make_unique<TemplateEditorModel>(QStringLiteral("w1"), QStringLiteral("t1"), std::move(s));
    model_->setEditable(editable);
    WallTemplate t = TemplateEditorModel::startingTemplate(QStringLiteral("t1"), QStringLiteral("w1"),
                                                           {QStringLiteral("ada"), QStringLiteral("Ada")});
    t.name = QStringLiteral("North");
    model_->load(t, {QStringLiteral("ada"), QStringLiteral("Ada")});
  }
  const WallTemplate& tpl() const { return model_->current(); }
  QList<double> lengths() const {
    QList<double> out;
    for (const WallSection& s : tpl().sections) out.append(s.length);
    return out;
  }

  // Declared before model_ so that it is destroyed after it, because the model is given a raw
  // pointer to this clock.
  platform::async::FakeScheduler clock_{QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC)};
  std::unique_ptr<TemplateEditorModel> model_;
};

TEST_F(TemplateEditorSectionsTest, AddingSplitsTheTallestSectionOnThePhoto) {
  open();
  ASSERT_EQ(tpl().bounds, (QList<double>{0.93, 0.62, 0.07}));
  model_->addSection();
  ASSERT_EQ(tpl().bounds.size(), 4);
  // The upper section spans 0.55 of the photo against 0.31 for the lower, so it is the one split,
  // at (0.62 + 0.07) / 2 = 0.345. Its 3.0 m is halved and both halves keep 30 degrees.
  EXPECT_DOUBLE_EQ(tpl().bounds[2], 0.345);
  EXPECT_EQ(lengths(), (QList<double>{1.5, 1.5, 1.5}));
  EXPECT_EQ(tpl().sections[1].angleDeg, 30);
  EXPECT_EQ(tpl().sections[2].angleDeg, 30);
  // Far more calls than there is room for: once the limit is reached, further calls must leave
  // sections and bounds alone, with one bound more than sections.
  for (int i = 0; i < 10; ++i) model_->addSection();
  EXPECT_EQ(tpl().sections.size(), TemplateEditorModel::kMaxSections);
  EXPECT_EQ(tpl().bounds.size(), TemplateEditorModel::kMaxSections + 1);
}

TEST_F(TemplateEditorSectionsTest, RemovingMergesIntoTheNeighbourWhichKeepsItsAngle) {
  open();
  // The lowest section has only the one above to merge into: the shared bound 0.62 goes, and 1.5 +
  // 3.0 gives 4.5 m at the survivor's 30 degrees.
  model_->removeSection(0);
  EXPECT_EQ(tpl().bounds, (QList<double>{0.93, 0.07}));
  ASSERT_EQ(tpl().sections.size(), 1);
  EXPECT_DOUBLE_EQ(tpl().sections[0].length, 4.5);
  EXPECT_EQ(tpl().sections[0].angleDeg, 30);
  model_->removeSection(0);
  EXPECT_EQ(tpl().sections.size(), 1) << "the last section stays";

  open();
  model_->addSection();            // 1.5 @ 0, 1.5 @ 30, 1.5 @ 30
  model_->setSection(2, 2.0, 45);  // the top one: 2.0 @ 45
  // A nullopt length leaves the 1.5 m as it was, which the merged 2.0 + 1.5 = 3.5 below relies on.
  model_->setSection(1, std::nullopt, 10);
  model_->removeSection(2);  // the top merges down into the middle
  ASSERT_EQ(tpl().sections.size(), 2);
  EXPECT_DOUBLE_EQ(tpl().sections[1].length, 3.5);
  EXPECT_EQ(tpl().sections[1].angleDeg, 10);
  EXPECT_EQ(tpl().bounds, (QList<double>{0.93, 0.62, 0.07}));
}

TEST_F(TemplateEditorSectionsTest, TotalsAndValuesStayWithinTheirLimits) {
  struct Case {
    double total;
    double first;
    double second;
  };
  // From 4.5 m, a total of 9 doubles both lengths. 40 is held to 30, giving 10 and 20, and the
  // second is then cut to the 15 m section limit, so the sum ends at 25. 0.5 is raised to 1, split
  // 1:2.
  for (const Case& c : {Case{9, 3, 6}, Case{40, 10, 15}, Case{0.5, 1.0 / 3, 2.0 / 3}}) {
    open();
    model_->setTotal(c.total);
    EXPECT_NEAR(lengths()[0], c.first, 1e-9) << c.total;
    EXPECT_NEAR(lengths()[1], c.second, 1e-9) << c.total;
  }
  open();
  model_->setSection(0, 0.1, -40);
  EXPECT_DOUBLE_EQ(tpl().sections[0].length, 0.2);
  EXPECT_EQ(tpl().sections[0].angleDeg, -30);
  model_->setSection(0, 16, 80);
  EXPECT_DOUBLE_EQ(tpl().sections[0].length, 15);
  EXPECT_EQ(tpl().sections[0].angleDeg, 75);
  model_->setReach(0.9);
  EXPECT_DOUBLE_EQ(tpl().reach.r, 0.75);
  model_->setReach(0.01);
  EXPECT_DOUBLE_EQ(tpl().reach.r, 0.05);

  open(/*editable=*/false);
  model_->setTotal(9);
  model_->addSection();
  EXPECT_EQ(lengths(), (QList<double>{1.5, 3.0})) << "a reader changes nothing";
}

TEST(TemplateEditorMetres, CommaOrPointAndNothingElse) {
  EXPECT_EQ(TemplateEditorModel::parseMetres(QStringLiteral(" 2,5 ")), 2.5);
  EXPECT_EQ(TemplateEditorModel::parseMetres(QStringLiteral("2.5")), 2.5);
  // A negative number still parses; keeping values in range is left to the setters.
  EXPECT_EQ(TemplateEditorModel::parseMetres(QStringLiteral("-1")), -1.0);
  EXPECT_EQ(TemplateEditorModel::parseMetres(QStringLiteral("three")), std::nullopt);
  EXPECT_EQ(TemplateEditorModel::parseMetres(QString()), std::nullopt);
  // Qt's own text-to-double conversion accepts "inf", so non-finite values have to be refused
  // separately.
  EXPECT_EQ(TemplateEditorModel::parseMetres(QStringLiteral("inf")), std::nullopt);
}

}  // namespace
}  // namespace dorv::generator

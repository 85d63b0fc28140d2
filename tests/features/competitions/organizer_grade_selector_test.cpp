// The competition grade selector as a user meets it: chips and scale tabs are clicked, and what
// the owner is told, which chip is selected and which scale shows are checked.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "features/competitions/presentation/organizer/competition_grade_selector.h"
#include "features/routes/presentation/editor/route_form_parts.h"
#include "tests/support/settle.h"

namespace dorv::competitions {
namespace {

// Drives the grade selector by clicks and compares what it reports with what it shows. Selector
// owns the widget and collects each grade passed to its callback, while its helpers find chips and
// scale tabs by object name. The tests cover conversion between the scales, the note for an
// unknown grade, and grades set by the owner, which must not come back as reports.
struct Selector {
  explicit Selector(const std::optional<QString>& grade) : widget(grade, [this](const QString& g) { reported << g; }) {
    widget.resize(700, 200);
    widget.show();
  }
  void tapFont() { QTest::mouseClick(toggle()->fontTab(), Qt::LeftButton); }
  void tapV() { QTest::mouseClick(toggle()->vTab(), Qt::LeftButton); }
  // False when there is no chip for the grade, so callers assert on the result.
  bool pick(const QString& grade) {
    auto* chip = widget.findChild<QPushButton*>("compGradeChip_" + grade);
    if (!chip) return false;
    QTest::mouseClick(chip, Qt::LeftButton);
    return true;
  }
  routes::editor::RouteScaleToggle* toggle() {
    return widget.findChild<routes::editor::RouteScaleToggle*>("compGradeScaleToggle");
  }
  // The grade of the selected chip; empty when none is.
  QString selectedChip() {
    for (QPushButton* chip : widget.findChildren<QPushButton*>())
      if (chip->objectName().startsWith("compGradeChip_") && chip->property("selected").toBool()) return chip->text();
    return {};
  }
  // Must stay above widget: members are built in declaration order and destroyed in reverse, so
  // the list exists for as long as the callback can append to it.
  QStringList reported;
  CompetitionGradeSelector widget;
};

TEST(CompetitionGradeSelectorTest, GivenGradeAndTapsReportTheConvertedGrade) {
  enum class Tap { font, v };
  struct Case {
    std::optional<QString> given;
    bool startsOnV;
    QString startChip;  // empty: no chip selected
    std::vector<Tap> taps;
    QStringList reported;
  };
  // Conversion loses detail: 6A+ becomes V3, which returns as 6A. Tapping the tab already showing
  // converts as well, so 9B+ becomes 9A and no grade becomes 6A. VB, 6a and 3 select no chip but
  // still convert, while ? stays ? on both scales.
  const Case cases[] = {
      {std::nullopt, false, "6A", {Tap::font}, {"6A"}},
      {"V5", true, "V5", {Tap::font}, {"6C"}},
      {"6A+", false, "6A+", {Tap::v, Tap::font}, {"V3", "6A"}},
      {"9B+", false, "9B+", {Tap::font}, {"9A"}},
      {"VB", true, "", {Tap::font}, {"4+"}},
      {"VB", true, "", {Tap::v}, {"V0"}},
      {"6a", false, "", {Tap::v}, {"V3"}},
      {"3", false, "", {Tap::v}, {"V0"}},
      {"?", false, "?", {Tap::v, Tap::font, Tap::v}, {"?", "?", "?"}},
  };
  for (const Case& c : cases) {
    const std::string label = c.given.value_or("none").toStdString();
    Selector s(c.given);
    EXPECT_EQ(s.widget.showsV(), c.startsOnV) << label;
    EXPECT_EQ(s.selectedChip(), c.startChip) << label;
    EXPECT_EQ(s.widget.chipGrades().size(), c.startsOnV ? 19 : 27) << label;
    EXPECT_TRUE(s.reported.isEmpty()) << label << ": nothing is reported before the user acts";
    for (Tap tap : c.taps) tap == Tap::font ? s.tapFont() : s.tapV();
    EXPECT_EQ(s.reported, c.reported) << label;
    // Each tap in the table yields one report, so the last report must also be the widget's
    // current grade.
    EXPECT_EQ(s.widget.grade(), c.reported.last()) << label;
  }
}

TEST(CompetitionGradeSelectorTest, PickingUnknownShowsTheNoteUntilClosedOrAnotherPick) {
  Selector s(QStringLiteral("?"));
  EXPECT_FALSE(s.widget.noteShown()) << "a boulder opened with ? shows no note";
  // The ? chip is already selected here. Picking it again still reports it and opens the note.
  ASSERT_TRUE(s.pick("?"));
  EXPECT_TRUE(s.widget.noteShown());
  EXPECT_EQ(s.reported, QStringList{"?"});
  auto* close = s.widget.findChild<QWidget*>("compGradeUnknownNote");
  ASSERT_NE(close, nullptr);
  QAbstractButton* closeButton = close->findChild<QAbstractButton*>();
  ASSERT_NE(closeButton, nullptr);
  closeButton->click();
  // Deferred deletes are run too, so a widget queued for deletion is gone before the note is
  // checked.
  test::settleUntilIdle({.deferredDeletes = true});
  EXPECT_FALSE(s.widget.noteShown());
  ASSERT_TRUE(s.pick("?"));
  EXPECT_TRUE(s.widget.noteShown());
  ASSERT_TRUE(s.pick("7A"));
  test::settleUntilIdle({.deferredDeletes = true});
  EXPECT_FALSE(s.widget.noteShown());
  EXPECT_EQ(s.selectedChip(), "7A");
  ASSERT_TRUE(s.pick("7A"));
  // Four picks give four reports; closing the note adds none.
  EXPECT_EQ(s.reported, (QStringList{"?", "?", "7A", "7A"})) << "the selected chip reports once more";
}

TEST(CompetitionGradeSelectorTest, TheSameGradeFromTheOwnerChangesNothing) {
  Selector s(QStringLiteral("7A"));
  s.tapV();
  EXPECT_EQ(s.widget.grade(), "V6");
  EXPECT_TRUE(s.widget.showsV());
  // The owner's text equals the one it gave at the start, although the widget now holds V6.
  // Treating it as new would undo the user's switch to the V scale.
  s.widget.setGrade(QStringLiteral("7A"));
  EXPECT_EQ(s.widget.grade(), "V6") << "an equal text from the owner keeps the user's switch";
  EXPECT_TRUE(s.widget.showsV());
  s.widget.setGrade(QStringLiteral("V2"));
  EXPECT_EQ(s.widget.grade(), "V2");
  EXPECT_EQ(s.selectedChip(), "V2");
  // A new grade from the owner also selects its scale: 5+ moves the widget from V back to font.
  s.widget.setGrade(QStringLiteral("5+"));
  EXPECT_FALSE(s.widget.showsV());
  EXPECT_EQ(s.selectedChip(), "5+");
  EXPECT_EQ(s.reported, QStringList{"V6"}) << "a grade from the owner is never reported back";
}

}  // namespace
}  // namespace dorv::competitions

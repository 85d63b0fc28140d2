/*
 * Lets the user choose a grade from a row of buttons, one scale at a time. The grade given by the
 * owner decides the scale, the scale decides which buttons are built, and the styling pass then
 * marks the button whose text equals the current grade. Picks and scale switches change the grade
 * and report it through the callback, while a grade set from outside is shown without a report.
 * The styling pass also adds and removes the note on unknown grades, so each change of grade or
 * note has to end in it.
 */
#include "features/competitions/presentation/organizer/competition_grade_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

#include "core/constants/grade_scales.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/grade_levels.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/grade_table_sheet.h"
#include "core/widgets/grade_unknown_note.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"

namespace dorv::competitions {

namespace {

// A vertical wheel moves the chip row sideways, as it has no scroll bar of its own.
class SidewaysWheel final : public QObject {
 public:
  // The scroll area is the parent, so the filter lives exactly as long as the area it points to.
  explicit SidewaysWheel(QScrollArea* area) : QObject(area), area_(area) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // A sideways movement wins when there is one; otherwise the vertical one is used.
    const int delta = wheel->angleDelta().x() != 0 ? wheel->angleDelta().x() : wheel->angleDelta().y();
    QScrollBar* bar = area_->horizontalScrollBar();
    // One notch of a common mouse wheel is 120 units, so it moves the row by 60 pixels; turning
    // the wheel up goes left. The scroll bar keeps the value within its range at both ends.
    bar->setValue(bar->value() - delta / 2);
    // The event counts as handled, so a page around the chips does not scroll along.
    return true;
  }

 private:
  QScrollArea* area_;
};

bool gradeSelectsV(const QString& grade) {
  // The prefix also accepts V grades that are missing from the list, so such a grade still opens
  // the V scale. "6A" has no such prefix.
  return core::GradeScales::vGrades().contains(grade) || grade.startsWith(QLatin1Char('V'));
}

}  // namespace

QString CompetitionGradeSelector::equivalentGradeForScale(const QString& grade, bool useV) {
  return core::GradeUtils::equivalentGradeForScale(grade, useV ? core::GradeScale::v : core::GradeScale::font);
}

CompetitionGradeSelector::CompetitionGradeSelector(const std::optional<QString>& grade,
                                                   std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("competitionGradeSelector"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setSpacing(0);
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("compGradeLabel"));
  label->setTextFormat(Qt::PlainText);
  header->addWidget(label, 1);
  auto* info = new core::InfoDotButton([this] { showGradeInfo(); });
  info->setObjectName(QStringLiteral("compGradeInfo"));
  header->addWidget(info);
  header->addSpacing(10);
  // Must come before the toggle is made, as it sets `useV_`, which the toggle starts from.
  take(grade);
  toggle_ = new routes::editor::RouteScaleToggle(useV_, [this](bool useV) { switchScale(useV); });
  toggle_->setObjectName(QStringLiteral("compGradeScaleToggle"));
  header->addWidget(toggle_);
  column->addLayout(header);
  column->addSpacing(8);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("compGradeChips"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFixedHeight(44);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar is only hidden. It still holds the scroll position, which SidewaysWheel and
  // ensureWidgetVisible() change.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Wheel events of a scroll area arrive at its viewport, so the filter sits there and not on the
  // area.
  scroll->viewport()->installEventFilter(new SidewaysWheel(scroll));
  scroll_ = scroll;
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  chipRow_ = new QWidget;
  chips_ = new QHBoxLayout(chipRow_);
  chips_->setContentsMargins(0, 2, 0, 2);
  chips_->setSpacing(8);
  scroll->setWidget(chipRow_);
  column->addWidget(scroll);
  // Stays for the life of the selector while the note inside comes and goes. Hiding it also
  // removes the 8 pixels of margin above the note.
  noteSlot_ = new QWidget;
  auto* noteLayout = new QVBoxLayout(noteSlot_);
  noteLayout->setContentsMargins(0, 8, 0, 0);
  column->addWidget(noteSlot_);
  noteSlot_->hide();
  // Needs the scroll area and the note slot, since the styling at its end uses both.
  rebuildChips();
  core::onLanguageChange(this, [this, label] { label->setText(core::l10nOf(this).routeGrade()); });
  // The colours are written into the style sheets as fixed values, so a change of theme has to
  // write them all again.
  core::onThemeChange(this, [this, label] {
    const core::TextStyle style = core::fieldLabelStyle(this);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style.colour.name(QColor::HexArgb)));
    restyleChips();
  });
}

void CompetitionGradeSelector::take(const std::optional<QString>& grade) {
  // Kept apart from `grade_`: a missing grade is shown as "6A", yet `given_` stays empty, so
  // setGrade() can tell it from a real "6A".
  given_ = grade;
  grade_ = grade.value_or(QStringLiteral("6A"));
  useV_ = gradeSelectsV(grade_);
}

void CompetitionGradeSelector::setGrade(const std::optional<QString>& grade) {
  // Compares with what the owner passed last, not with the user's pick. The second test is needed
  // because value_or() makes a missing grade and an empty text look equal.
  if (grade.value_or(QString()) == given_.value_or(QString()) && grade.has_value() == given_.has_value()) return;
  take(grade);
  toggle_->setUseV(useV_);
  rebuildChips();
}

// isVisibleTo() asks about the slot relative to the selector, so the answer is right even while
// the selector itself is not on screen.
bool CompetitionGradeSelector::noteShown() const { return note_ && noteSlot_->isVisibleTo(this); }

QStringList CompetitionGradeSelector::chipGrades() const {
  return core::GradeScales::withUnknown(useV_ ? core::GradeScales::vGrades() : core::GradeScales::fontGrades());
}

void CompetitionGradeSelector::pick(const QString& grade) {
  grade_ = grade;
  // Only a pick raises the flag. A "?" that arrives with the boulder goes through take(), which
  // leaves the flag as it is.
  noteOn_ = core::GradeScales::isUnknown(grade);
  restyleChips();
  if (onChanged_) onChanged_(grade_);
}

void CompetitionGradeSelector::switchScale(bool useV) {
  // Has to be read before `useV_` is overwritten. The same scale again keeps the buttons and only
  // styles them.
  const bool changed = useV != useV_;
  useV_ = useV;
  // Converted before the buttons are rebuilt, because the selected one is found by comparing its
  // text with `grade_`.
  grade_ = equivalentGradeForScale(grade_, useV);
  toggle_->setUseV(useV_);
  if (changed)
    rebuildChips();
  else
    restyleChips();
  if (onChanged_) onChanged_(grade_);
}

void CompetitionGradeSelector::rebuildChips() {
  // Never called from a chip's own click, so the old chips can go at once.
  while (QLayoutItem* item = chips_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const QString& grade : chipGrades()) {
    // The button's text is the grade itself, and restyleChips() reads it back from there.
    auto* chip = new QPushButton(grade);
    chip->setObjectName(QStringLiteral("compGradeChip_") + grade);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(36);
    connect(chip, &QPushButton::clicked, this, [this, grade] { pick(grade); });
    chips_->addWidget(chip);
  }
  chips_->addStretch(1);
  restyleChips();
}

void CompetitionGradeSelector::restyleChips() {
  const core::AppColors c = core::AppColorsX::col(this);
  const QColor blue = QColor::fromRgba(kCompBlue);
  const auto rgba = [](const QColor& colour) { return colour.name(QColor::HexArgb); };
  const QColor accentText = core::AppColorsX::isDark(this) ? c.accent : QColor::fromRgba(kGradeChipTextOnLight);
  QPushButton* selectedChip = nullptr;
  for (int i = 0; i < chips_->count(); ++i) {
    auto* chip = qobject_cast<QPushButton*>(chips_->itemAt(i)->widget());
    // The stretch at the end of the row has no widget.
    if (!chip) continue;
    const QString grade = chip->text();
    const bool selected = grade == grade_;
    const bool unknown = grade == QStringLiteral("?");
    QString fill = QStringLiteral("transparent");
    QString border = rgba(c.border);
    QString text = rgba(c.textSecondary);
    int weight = 500;
    // The styles are laid over one another: plain first, then the tint for "?", then the
    // selection. A selected "?" therefore ends with the 0.12 fill and weight 700.
    if (unknown) {
      fill = rgba(core::withOpacity(blue, 0.06));
      border = rgba(core::withOpacity(blue, 0.45));
      text = rgba(accentText);
    }
    if (selected) {
      fill = rgba(core::withOpacity(blue, 0.12));
      border = rgba(blue);
      text = rgba(accentText);
      weight = 700;
    }
    // The first arg() fills %1 to %3 in one go, and the second takes the lowest place left, %4.
    // The colours are written with their alpha, which keeps the faint fills see-through.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; "
                                       "color: %3; font-size: 14px; font-weight: %4; padding: 0 12px; }")
                            .arg(fill, border, text)
                            .arg(weight));
    chip->setProperty("selected", selected);
    if (selected) selectedChip = chip;
  }
  // The margin of 24 pixels leaves part of the neighbouring chip in view.
  if (selectedChip) scroll_->ensureWidgetVisible(selectedChip, 24, 0);
  // The note on unknown grades, while the user picked "?".
  const bool showNote = noteOn_ && core::GradeScales::isUnknown(grade_);
  if (showNote && !note_) {
    // Dismissing the note lowers the flag but keeps "?" as the grade, and the styling pass then
    // removes the note.
    note_ = new core::GradeUnknownNote([this] {
      noteOn_ = false;
      restyleChips();
    });
    note_->setObjectName(QStringLiteral("compGradeUnknownNote"));
    noteSlot_->layout()->addWidget(note_);
  } else if (!showNote && note_) {
    // The note's own callback can lead here, so it must not be deleted while that still runs. The
    // pointer is cleared at once, so a later pick of "?" makes a new note.
    note_->deleteLater();
    note_ = nullptr;
  }
  noteSlot_->setVisible(showNote);
}

void CompetitionGradeSelector::showGradeInfo() { platform::async::detach(core::showGradeTableSheet(this)); }

}  // namespace dorv::competitions

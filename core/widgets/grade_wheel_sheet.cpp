/*
 * Shows two linked wheels and hands back the one grade picked on them. The constructor turns the
 * initial grade into a matching Font and V pair and places both wheels on it. After that, each
 * index change updates that wheel's own selection, and the other wheel follows only if the user
 * last touched the one that moved; the event filter keeps track of that. Confirming closes the
 * overlay with result(), and the coroutine at the end turns that into an optional string for its
 * caller.
 */
#include "core/widgets/grade_wheel_sheet.h"

#include "core/constants/grade_scales.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/buttons.h"
#include "core/widgets/grade_table_sheet.h"
#include "platform/async/completer.h"
#include "core/providers/device_providers.h"
#include "platform/device/haptics.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/text.h"
#include "platform/ui/wheel_picker.h"

#include <QEvent>
#include <array>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;

namespace {

// A grade found in no list is not V either, so the sheet then answers in Font.
bool isExactV(const QString& grade) { return GradeScales::vGrades().contains(grade); }

// Wraps a fixed string as a LocalText that ignores the catalogue, so the text stays the same after
// a language change and the QString overloads can share the LocalText path.
LocalText fixedText(QString text) {
  return [text = std::move(text)](const l10n::AppLocalizations&) { return text; };
}

// Adding the wheel to the column's layout moves it from the sheet to the column as its parent. The
// sheet's own pointers and its event filter on the wheel are not affected.
QWidget* wheelColumn(const QString& head, ui::WheelPicker* wheel, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* title = new ui::TextView(head, column);
  onThemeChange(title, [title] {
    const AppTheme theme = AppTheme::at(title);
    theme.labelLarge.withColour(theme.colors.textSecondary).applyTo(title);
  });
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  layout->addWidget(wheel);
  return column;
}

}  // namespace

GradeWheelSheet::GradeWheelSheet(QString confirmLabel, QString hint, QString initialGrade, QString title,
                                 bool allowUnknown, QWidget* parent)
    : GradeWheelSheet(fixedText(std::move(confirmLabel)), fixedText(std::move(hint)), std::move(initialGrade),
                      fixedText(std::move(title)), allowUnknown, parent) {}

GradeWheelSheet::GradeWheelSheet(LocalText confirmLabel, LocalText hint, QString initialGrade, LocalText title,
                                 bool allowUnknown, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("gradeWheelSheet"));
  // Both lists get the unknown entry or neither does, so "?" on one wheel has a row to go to on
  // the other.
  fontList_ = allowUnknown ? GradeScales::withUnknown(GradeScales::fontGrades()) : GradeScales::fontGrades();
  vList_ = allowUnknown ? GradeScales::withUnknown(GradeScales::vGrades()) : GradeScales::vGrades();
  // Fixed here for the life of the sheet: it decides the scale result() answers in, whichever
  // wheel the user turns.
  initialIsV_ = isExactV(initialGrade);
  // A V grade is converted for the Font wheel and a Font grade is taken as it is. A grade in
  // neither list starts the sheet at 6A.
  if (initialGrade == QLatin1String("?") && allowUnknown)
    selectedFont_ = QStringLiteral("?");
  else if (initialIsV_)
    selectedFont_ = GradeScales::fontFor(initialGrade);
  else if (GradeScales::fontGrades().contains(initialGrade))
    selectedFont_ = initialGrade;
  else
    selectedFont_ = QStringLiteral("6A");
  // An initial V grade is kept as given, not converted to Font and back. In the other cases the V
  // side follows from the Font side chosen above.
  if (selectedFont_ == QLatin1String("?"))
    selectedV_ = QStringLiteral("?");
  else if (!initialIsV_)
    selectedV_ = GradeScales::vFor(selectedFont_);
  else
    selectedV_ = initialGrade;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 4, 20, 20);
  layout->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* titleView = new ui::TextView(QString(), this);
  titleView->setObjectName(QStringLiteral("gradeWheelTitle"));
  header->addWidget(titleView, 1);
  auto* info = new QToolButton(this);
  info->setObjectName(QStringLiteral("gradeWheelInfo"));
  info->setAutoRaise(true);
  info->setCursor(Qt::PointingHandCursor);
  connect(info, &QToolButton::clicked, this, [this] { platform::async::detach(showGradeTableSheet(this)); });
  header->addWidget(info);
  layout->addLayout(header);

  auto* hintView = new ui::TextView(QString(), this);
  hintView->setObjectName(QStringLiteral("gradeWheelHint"));
  hintView->setMaxLines(0);
  layout->addWidget(hintView);
  // The two text functions are captured by copy, because they are called again long after the
  // constructor's parameters are gone.
  onLanguageChange(this, [this, titleView, hintView, title, hint] {
    titleView->setText(title(l10nOf(this)));
    hintView->setText(hint(l10nOf(this)));
  });

  auto makeWheel = [&](const QStringList& items, const QString& selected, const char* name) {
    auto* wheel = new ui::WheelPicker(this);
    wheel->setObjectName(QString::fromLatin1(name));
    wheel->setItems(items);
    wheel->setItemHeight(kRowHeight);
    wheel->setVisibleItems(5);
    wheel->setFixedHeight(kWheelHeight);
    // indexOf gives -1 for a grade that is not in the list; the wheel then starts at row 0.
    wheel->setCurrentIndex(std::max<int>(0, items.indexOf(selected)));
    // As a filter the sheet sees a press before the wheel does, so the dragging flags are up to
    // date when the resulting index change arrives.
    wheel->installEventFilter(this);
    return wheel;
  };
  fontWheel_ = makeWheel(fontList_, selectedFont_, "gradeWheelFont");
  vWheel_ = makeWheel(vList_, selectedV_, "gradeWheelV");
  // Connected only after both wheels have their starting row, so placing them runs neither
  // handler.
  connect(fontWheel_, &ui::WheelPicker::currentIndexChanged, this, &GradeWheelSheet::onFontChanged);
  connect(vWheel_, &ui::WheelPicker::currentIndexChanged, this, &GradeWheelSheet::onVChanged);

  auto* wheels = new QHBoxLayout;
  wheels->setSpacing(12);
  wheels->addWidget(wheelColumn(QStringLiteral("Font"), fontWheel_, this), 1);
  wheels->addWidget(wheelColumn(QStringLiteral("V"), vWheel_, this), 1);
  layout->addLayout(wheels);

  // The colours of the theme in force, again after every change of it while the sheet is open.
  onThemeChange(this, [titleView, info, hintView, wheels = std::array{fontWheel_, vWheel_}] {
    const AppTheme theme = AppTheme::at(titleView);
    theme.titleMedium.withWeight(700).withColour(theme.colors.text).applyTo(titleView);
    info->setIcon(ui::Icon(QStringLiteral("info_outline"), 22, theme.colors.textSecondary).toQIcon());
    theme.bodySmall.withColour(theme.colors.textMuted).applyTo(hintView);
    for (ui::WheelPicker* wheel : wheels)
      wheel->setColours(theme.colors.textSecondary, withOpacity(theme.colors.accent, 0.12), theme.colors.accent);
  });

  auto* confirm = new GradientButton(QString(), this);
  bindText(confirm, confirmLabel);
  confirm->setObjectName(QStringLiteral("gradeWheelConfirm"));
  confirm->setOnPressed([this] {
    // Read once, so the signal and the overlay carry the same grade even if a slot changes the
    // selection.
    const QString grade = result();
    emit confirmed(grade);
    ui::closeOverlay(this, QVariant(grade));
  });
  layout->addWidget(confirm);
}

// Opened with "V5", the sheet returns the V side even when only the Font wheel was turned; opened
// with "6A", it returns the Font side. "?" is the same in both scales.
QString GradeWheelSheet::result() const {
  if (selectedFont_ == QLatin1String("?")) return selectedFont_;
  return initialIsV_ ? selectedV_ : selectedFont_;
}

bool GradeWheelSheet::eventFilter(QObject* watched, QEvent* event) {
  // A pointer or key on a wheel is the user moving it; the other wheel then follows.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
      // Touching one wheel clears the flag of the other, so at most one is set. Release does not
      // clear them: a wheel still moving after the finger lifts counts as moved by the user.
      draggingFont_ = watched == fontWheel_;
      draggingV_ = watched == vWheel_;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void GradeWheelSheet::onFontChanged(int index) {
  if (haptics_) haptics_->perform(platform::device::HapticCue::selectionClick);
  selectedFont_ = fontList_.value(index);
  // Stops the loop between the wheels: when this wheel is merely following the V wheel, its new
  // row is recorded and nothing is sent back.
  if (!draggingFont_) return;
  selectedV_ = selectedFont_ == QLatin1String("?") ? QStringLiteral("?") : GradeScales::vFor(selectedFont_);
  // The V selection is already updated above, so result() is right even when the wheel is hidden
  // and is not moved.
  if (vWheel_->isVisible()) {
    vWheel_->setCurrentIndex(std::max<int>(0, vList_.indexOf(selectedV_)), true);
  }
}

// The mirror of onFontChanged, with the same guard against answering a move that the other wheel
// caused.
void GradeWheelSheet::onVChanged(int index) {
  if (haptics_) haptics_->perform(platform::device::HapticCue::selectionClick);
  selectedV_ = vList_.value(index);
  if (!draggingV_) return;
  selectedFont_ = selectedV_ == QLatin1String("?") ? QStringLiteral("?") : GradeScales::fontFor(selectedV_);
  if (fontWheel_->isVisible()) {
    fontWheel_->setCurrentIndex(std::max<int>(0, fontList_.indexOf(selectedFont_)), true);
  }
}

platform::async::Task<std::optional<QString>> showGradeWheelSheet(QWidget* context, QString confirmLabel, QString hint,
                                                                  QString initialGrade, QString title,
                                                                  bool allowUnknown) {
  return showGradeWheelSheet(context, fixedText(std::move(confirmLabel)), fixedText(std::move(hint)),
                             std::move(initialGrade), fixedText(std::move(title)), allowUnknown);
}

platform::async::Task<std::optional<QString>> showGradeWheelSheet(QWidget* context, LocalText confirmLabel,
                                                                  LocalText hint, QString initialGrade, LocalText title,
                                                                  bool allowUnknown) {
  auto* sheet = new GradeWheelSheet(std::move(confirmLabel), std::move(hint), std::move(initialGrade), std::move(title),
                                    allowUnknown);
  // Taken from the opener's context, since the sheet has no parent yet at this point.
  sheet->haptics_ = hapticsOf(context);
  ui::SheetOptions options = AppTheme::at(context).sheetOptions();
  options.showDragHandle = true;
  ui::CompletionPtr completion = ui::showModalSheet(context, sheet, options);
  platform::async::Completer<std::optional<QString>> done;
  completion->then([done](const std::optional<QVariant>& value) {
    // No value means the sheet was dismissed, which the caller can tell apart from a confirmed
    // "?".
    done.tryComplete(value ? std::optional<QString>(value->toString()) : std::nullopt);
  });
  platform::async::Task<std::optional<QString>> closing = done.future();
  std::optional<QString> grade = co_await closing;
  co_return grade;
}

}  // namespace dorv::core

/*
 * Edits a competition's settings in place. Most controls write their own fields as soon as they
 * are used, and the live document comes back through refresh into showValues, which fills the
 * widgets. Typed text waits for a pause before it is saved; until then a mark keeps arriving
 * documents from replacing it, and the destructors save whatever still waits. The password alone
 * has a save button. Work that waits takes an AliveToken from lifetime_ first and asks it before
 * touching the widget again.
 */
#include "features/competitions/presentation/organizer/comp_settings_tab.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/io/photo_picker.h"
#include "core/auth/user_role.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/date_time_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_text_limits.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/device/image_picker.h"
#include "platform/ui/controls.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"

namespace dorv::competitions {

namespace {

using platform::async::AliveToken;
using platform::async::Task;
using platform::docdb::Map;
using platform::docdb::Value;

// Counted from the last keystroke, so a word typed without a longer pause becomes one write.
constexpr std::chrono::milliseconds kSettingsTextSaveDelay{800};
constexpr std::chrono::milliseconds kSettingsMinutesSaveDelay{900};
constexpr int kSettingsTextMax = 200;
constexpr int kSettingsPasswordMax = 32;
constexpr int kSettingsPasswordMin = 3;
// Four digits allow up to 9999 to be typed; minutesOf then limits the value to the maximum below.
constexpr int kSettingsMinutesMaxChars = 4;
// 24 hours.
constexpr qint64 kSettingsMinutesMax = 1440;
constexpr int kSettingsEndSpace = 120;
// 0 means no freeze and is stored by deleting the field. The chips are created in this order and
// showValues pairs them with these values by index.
const QList<qint64> kSettingsFreezeChoices{0, 5, 10, 15, 30};

// The colour is handed over as a pointer to a member of AppColors, so the label can look it up
// again in another theme. Plain text keeps characters such as "<" in a text from being read as
// markup.
QLabel* settingsLabel(int px, QFont::Weight weight, QColor core::AppColors::*role, const QString& name = {}) {
  QLabel* l = core::themedLabel(px, weight, role);
  l->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

core::DorvCard* settingsCard(QWidget* content) {
  auto* c = new core::DorvCard(content);
  c->setPadding(QMargins(16, 14, 16, 14));
  return c;
}

// Two empty values are equal and an empty one differs from any number, so "no limit" compares like
// any other setting.
bool sameSettingsValue(const std::optional<qint64>& a, const std::optional<qint64>& b) { return a == b; }

// Writes `fields` into the competition's document; a refusal is shown over `owner` while it is open.
Task<void> patchCompetition(QWidget* owner, platform::state::ProviderContainer* container, AliveToken alive,
                            QString compId, Map fields) {
  // Ends without writing when there is no container. The id and the fields are parameters by
  // value, so they stay valid in the coroutine's frame even if the owner is destroyed during the
  // write.
  if (!container) co_return;
  const std::shared_ptr<CompetitionRepository> repository = container->read(competitionRepositoryProvider);
  std::exception_ptr failure;
  try {
    co_await repository->patch(compId, fields);
  } catch (...) {
    failure = std::current_exception();
  }
  // The token is asked before the owner is used, since the owner is a raw pointer that may dangle
  // after the wait.
  if (failure && alive) core::showDorvNote(owner, core::saveErrorText(owner, failure), {.error = true});
}

}  // namespace

// ----- Section

Section::Section(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setObjectName(QStringLiteral("compSettingsSection"));
  setTextFormat(Qt::PlainText);
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::ExtraBold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  setFont(f);
  core::followTextColour(this, &core::AppColors::textSecondary);
  setContentsMargins(4, 14, 0, 4);
}

// ----- ImageRow

ImageRow::ImageRow(const QString& objectName, QWidget* parent) : QWidget(parent) {
  // The parts take their names from this one: "compSettingsCover" gives "compSettingsCoverLabel",
  // "compSettingsCoverHint" and so on, which keeps the cover row and the map row apart.
  setObjectName(objectName);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(12);
  thumb_ = new QWidget;
  thumb_->setFixedSize(88, 64);
  // A layout constructed with a widget installs itself there, so it needs no variable and is
  // reached through thumb_->layout().
  new QVBoxLayout(thumb_);
  thumb_->layout()->setContentsMargins(0, 0, 0, 0);
  row->addWidget(thumb_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  label_ = settingsLabel(14, QFont::Bold, &core::AppColors::text, objectName + QStringLiteral("Label"));
  hint_ = settingsLabel(12, QFont::Normal, &core::AppColors::textSecondary, objectName + QStringLiteral("Hint"));
  hint_->setWordWrap(true);
  texts->addWidget(label_);
  texts->addWidget(hint_);
  auto* buttons = new platform::ui::FlowLayout(nullptr, 4, 4);
  change_ = new core::DorvTextButton(QString());
  change_->setObjectName(objectName + QStringLiteral("Change"));
  // Connected once. The click runs whichever function the last set call stored, so set can be
  // repeated without piling up connections.
  connect(change_, &QPushButton::clicked, this, [this] {
    if (pick_) pick_();
  });
  wall_ = new core::DorvTextButton(QString());
  wall_->setObjectName(objectName + QStringLiteral("Wall"));
  connect(wall_, &QPushButton::clicked, this, [this] {
    if (wallAction_) wallAction_();
  });
  buttons->addWidget(change_);
  buttons->addWidget(wall_);
  texts->addLayout(buttons);
  row->addLayout(texts, 1);
}

// Called on every showValues, so texts and actions are replaced each time while the picture is
// rebuilt only for a different address. A missing hint or wall label hides its widget.
void ImageRow::set(const QString& label, const std::optional<QString>& url, bool busy, std::function<void()> pick,
                   const std::optional<QString>& hint, const std::optional<QString>& wallLabel,
                   std::function<void()> wallAction) {
  label_->setText(label);
  hint_->setText(hint.value_or(QString()));
  hint_->setVisible(hint.has_value());
  change_->setText(core::l10nOf(this).compImageChange());
  // While an upload runs, this and the wall button are both disabled, so no second change of the
  // picture can start from the row.
  change_->setEnabled(!busy);
  pick_ = std::move(pick);
  wall_->setVisible(wallLabel.has_value());
  if (wallLabel) wall_->setText(*wallLabel);
  wall_->setEnabled(!busy);
  wallAction_ = std::move(wallAction);
  // An address of only spaces is treated like none and leads to the empty box.
  const std::optional<QString> shown = url && !url->trimmed().isEmpty() ? url : std::nullopt;
  // The second condition matters on the first call without an address: both values are then empty
  // and equal, but the thumbnail has no content yet and the empty box still has to be built.
  if (shown == url_ && !thumb_->findChildren<QWidget*>().isEmpty()) return;
  url_ = shown;
  // Only direct children are deleted, since each takes its own children along. The deletion is
  // deferred because the call may come from a signal of the old content.
  for (QWidget* child : thumb_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
  const auto emptyBox = [this]() -> QWidget* {
    auto* box = new QLabel(QStringLiteral("image"));
    box->setFont(core::materialIconFont(24));
    box->setAlignment(Qt::AlignCenter);
    const core::AppColors c = core::AppColorsX::col(this);
    box->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;")
                           .arg(c.border.name(QColor::HexArgb), c.textMuted.name(QColor::HexArgb)));
    return box;
  };
  // The cast gives both branches of the conditional the same pointer type.
  QWidget* view = url_ ? static_cast<QWidget*>(new core::DorvCachedImage(
                             *url_, {},
                             [this] {
                               auto* plain = new QWidget;
                               plain->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                                                        .arg(core::AppColorsX::col(this).border.name(QColor::HexArgb)));
                               return plain;
                             }))
                       : emptyBox();
  // The name tells which content is shown: it ends in "Image" for a picture and "Empty" for the
  // box.
  view->setObjectName(objectName() + (url_ ? QStringLiteral("Image") : QStringLiteral("Empty")));
  thumb_->layout()->addWidget(view);
}

// ----- CompScheduleCard

CompScheduleCard::CompScheduleCard(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compScheduleCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* startRow = new QHBoxLayout;
  auto* startTexts = new QVBoxLayout;
  startTexts->setSpacing(2);
  startCaption_ = settingsLabel(12, QFont::Normal, &core::AppColors::textMuted);
  start_ = settingsLabel(15, QFont::Bold, &core::AppColors::text, QStringLiteral("compScheduleStart"));
  startTexts->addWidget(startCaption_);
  startTexts->addWidget(start_);
  startRow->addLayout(startTexts, 1);
  anytime_ = new core::DorvTextButton(QString());
  anytime_->setObjectName(QStringLiteral("compScheduleAnytime"));
  // Writes a null start, which showValues displays as "anytime". The label is not changed here; it
  // follows when the document comes back.
  connect(anytime_, &QPushButton::clicked, this, [this] {
    platform::async::detach(patch({{QStringLiteral("scheduledStartAt"), Value()}}));
  });
  change_ = new core::DorvTextButton(QString());
  change_->setObjectName(QStringLiteral("compSchedulePick"));
  connect(change_, &QPushButton::clicked, this, [this] { platform::async::detach(pickStart()); });
  startRow->addWidget(anytime_);
  startRow->addWidget(change_);
  column->addLayout(startRow);

  minutesLabel_ = settingsLabel(13, QFont::DemiBold, &core::AppColors::textSecondary);
  column->addWidget(minutesLabel_);
  auto* minutesRow = new QHBoxLayout;
  minutes_ = new core::DorvTextField;
  minutes_->setObjectName(QStringLiteral("compScheduleMinutes"));
  minutes_->setMaxLength(kSettingsMinutesMaxChars);
  // The pattern also accepts an empty text, which is how the time limit is removed.
  minutes_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), minutes_));
  minutes_->setInputMethodHints(Qt::ImhDigitsOnly);
  minutes_->setText(comp_.durationMinutes ? QString::number(*comp_.durationMinutes) : QString());
  // textEdited reports typing only, not setText, so values put in by setCompetition do not start a
  // save.
  connect(minutes_, &QLineEdit::textEdited, this, [this] {
    edited_ = true;
    timerPending_ = true;
    // Each keystroke puts a new timer in place of the previous one. The flag beside it tells the
    // destructor whether a save is still owed, so both are kept in step wherever the timer ends.
    timer_ = platform::async::ScopedTimer(platform::async::defaultScheduler(),
                                          platform::async::defaultScheduler().after(kSettingsMinutesSaveDelay, [this] {
                                            timerPending_ = false;
                                            saveMinutes();
                                          }));
  });
  connect(minutes_, &QLineEdit::returnPressed, this, [this] {
    // Enter saves at once, and the waiting timer is cancelled so the same text is not saved again
    // a moment later.
    timer_.cancel();
    timerPending_ = false;
    saveMinutes();
  });
  minutesRow->addWidget(minutes_, 1);
  minutesSuffix_ = settingsLabel(14, QFont::DemiBold, &core::AppColors::textSecondary);
  minutesSuffix_->setText(QStringLiteral("min"));
  minutesRow->addWidget(minutesSuffix_);
  column->addLayout(minutesRow);

  auto* overtimeRow = new QHBoxLayout;
  auto* overtimeTexts = new QVBoxLayout;
  overtimeTitle_ = settingsLabel(14, QFont::DemiBold, &core::AppColors::text);
  overtimeHint_ = settingsLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  overtimeHint_->setWordWrap(true);
  overtimeTexts->addWidget(overtimeTitle_);
  overtimeTexts->addWidget(overtimeHint_);
  overtimeRow->addLayout(overtimeTexts, 1);
  overtime_ = new platform::ui::Switch;
  overtime_->setObjectName(QStringLiteral("compScheduleOvertime"));
  overtime_->setCheckable(true);
  // clicked comes from the user, not from setChecked, so showing a stored value does not write it
  // back.
  connect(overtime_, &QAbstractButton::clicked, this, [this](bool on) {
    platform::async::detach(patch({{QStringLiteral("overtime"), on}}));
  });
  overtimeRow->addWidget(overtime_, 0, Qt::AlignVCenter);
  column->addLayout(overtimeRow);
  core::onLanguageChange(this, [this] { showValues(); });
  core::onThemeChange(this, [this] {
    core::AppTheme::at(this).applySwitchColours(overtime_);
    showValues();
  });
}

CompScheduleCard::~CompScheduleCard() {
  // Closing the card within the delay would otherwise lose the last minutes typed. Saving comes
  // before the lifetime ends, because the write still takes its container, token and id from this
  // object.
  if (timerPending_) {
    timer_.cancel();
    timerPending_ = false;
    saveMinutes();
  }
  lifetime_.end();
}

// "90" gives 90 and "2000" is cut to 1440. An empty text, "0" and anything that is not a number
// give no value, which means no time limit.
std::optional<qint64> CompScheduleCard::minutesOf(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  if (!ok || n < 1) return std::nullopt;
  return std::clamp<qint64>(n, 1, kSettingsMinutesMax);
}

// Without a stored start the proposal is one hour ahead: at 14:20 it is 15:20. A stored one is
// turned into local time, since the dialogs work with local dates and times.
QDateTime CompScheduleCard::proposedStart(const std::optional<QDateTime>& stored, const QDateTime& now) {
  return stored ? stored->toLocalTime() : now.addSecs(3600);
}

void CompScheduleCard::setCompetition(const CompetitionEntity& competition) {
  comp_ = competition;
  // Minutes being typed win over the arriving document until saveMinutes clears the mark.
  if (!edited_) {
    const QString stored = comp_.durationMinutes ? QString::number(*comp_.durationMinutes) : QString();
    // Compared first because setText moves the cursor to the end even when the text is the same.
    if (minutes_->text() != stored) minutes_->setText(stored);
  }
  showValues();
}

void CompScheduleCard::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto live = ref.watch(competitionByIdProvider(comp_.id));
  // The pointer is null until a value arrives, and the optional is empty for a missing document;
  // in both cases the card goes on showing the competition it already has.
  if (const std::optional<CompetitionEntity>* found = live.valueOrNull(); found && *found) {
    setCompetition(**found);
    return;
  }
  showValues();
}

void CompScheduleCard::showValues() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  startCaption_->setText(l.compScheduledStart());
  start_->setText(comp_.scheduledStartAt ? core::shortDateTime(this, *comp_.scheduledStartAt) : l.compAnytime());
  anytime_->setText(l.compAnytime());
  // Only a stored start can be taken back, so the button is hidden when there is none.
  anytime_->setVisible(comp_.scheduledStartAt.has_value());
  change_->setText(l.compPickStart());
  minutesLabel_->setText(l.compDurationLabel());
  overtimeTitle_->setText(l.compOvertime());
  overtimeHint_->setText(l.compOvertimeHint());
  overtime_->setChecked(comp_.overtime);
  // Overtime means going past the time limit, so the switch is disabled while there is no limit.
  overtime_->setEnabled(comp_.durationMinutes.has_value());
}

void CompScheduleCard::saveMinutes() {
  // Cleared before the comparison, so the field follows the document again even when nothing needs
  // writing.
  edited_ = false;
  const std::optional<qint64> minutes = minutesOf(minutes_->text());
  // Compared after the limit is applied: typing 2000 over a stored 1440 writes nothing. An empty
  // field over a stored limit differs and writes null.
  if (sameSettingsValue(minutes, comp_.durationMinutes)) return;
  platform::async::detach(patch({{QStringLiteral("durationMinutes"), minutes ? Value(*minutes) : Value()}}));
}

Task<void> CompScheduleCard::pickStart() {
  // Taken before the first dialog; after each wait it tells whether this card still exists to own
  // the next one.
  const AliveToken alive = lifetime_.token();
  const QDateTime now = platform::async::defaultScheduler().now().toLocalTime();
  const QDateTime proposed = proposedStart(comp_.scheduledStartAt, now);
  // A start in the past opens the calendar on today, but the time dialog still proposes its stored
  // time. For a start yesterday at 18:00 that is today, then 18:00.
  const QDate opened = proposed < now ? now.date() : proposed.date();
  // The range follows the current year: in 2025 it runs from 1 January 2024 to 1 January 2028.
  Task<std::optional<QDate>> pickingDay = core::pickDateDialog(this, {.name = QStringLiteral("compScheduleDate"),
                                                                      .first = QDate(now.date().year() - 1, 1, 1),
                                                                      .last = QDate(now.date().year() + 3, 1, 1),
                                                                      .initial = opened});
  const std::optional<QDate> day = co_await pickingDay;
  // Cancelling either dialog ends here or below, before anything is written, so a date is not
  // stored without its time.
  if (!alive || !day) co_return;
  Task<std::optional<QTime>> pickingTime =
      core::pickTimeDialog(this, {.name = QStringLiteral("compScheduleTime"), .initial = proposed.time()});
  const std::optional<QTime> time = co_await pickingTime;
  if (!alive || !time) co_return;
  // Day and time are joined as local time and become a timestamp, so the stored value is a point
  // in time and not a wall-clock reading.
  const QDateTime start(*day, *time, Qt::LocalTime);
  Map fields;
  fields.insert(QStringLiteral("scheduledStartAt"), Value(platform::docdb::Timestamp::fromDateTime(start)));
  co_await patch(std::move(fields));
}

Task<void> CompScheduleCard::patch(Map fields) {
  // Container, token and id are read from the card now, while it exists; the write itself then
  // works on these arguments.
  Task<void> writing = patchCompetition(this, widgetRef().container(), lifetime_.token(), comp_.id, std::move(fields));
  co_await writing;
}

// ----- CompSettingsTab

CompSettingsTab::CompSettingsTab(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compSettingsTab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("compSettingsScroll"));
  auto* pageWidget = new QWidget;
  page_ = new QVBoxLayout(pageWidget);
  page_->setContentsMargins(16, 8, 16, kSettingsEndSpace);
  page_->setSpacing(10);
  scroll->setWidget(pageWidget);
  outer->addWidget(scroll);
  new core::SidePadding(pageWidget, page_, kCompContentMaxWidth);

  // 1. the basics
  addSection();
  page_->addWidget(settingsCard(basicsBox()));

  // 2. for climbers
  addSection();
  visibilitySlot_ = new CompVisibilityBar(comp_);
  page_->addWidget(visibilitySlot_);
  page_->addWidget(settingsCard(switchesBox()));
  page_->addWidget(settingsCard(passwordBox()));

  // 3. running
  addSection();
  // The schedule card watches the document itself and is also handed each competition that
  // setCompetition receives, so it is current in both ways of use.
  schedule_ = new CompScheduleCard(comp_);
  page_->addWidget(settingsCard(schedule_));
  auto* runBox = new QWidget;
  runBox->setObjectName(QStringLiteral("compSettingsRunCard"));
  runCard_ = new QVBoxLayout(runBox);
  runCard_->setContentsMargins(0, 0, 0, 0);
  runCardBox_ = settingsCard(runBox);
  // An empty card would show as a blank frame, so it stays hidden until setRunCard brings content.
  runCardBox_->hide();
  page_->addWidget(runCardBox_);

  // 4. deleting
  page_->addWidget(dangerZone());
  // Hidden until refresh has found out whether the user may delete.
  dangerSection_->hide();
  page_->addStretch(1);

  core::onLanguageChange(this, [this] { showValues(); });
  core::onThemeChange(this, [this] {
    // The switches' colours are applied from the theme one by one, then showValues renews the
    // colours that it writes into style sheets.
    for (const SwitchRow& s : switches_) core::AppTheme::at(this).applySwitchColours(s.toggle);
    showValues();
  });
}

// Created without text: showValues gives the titles by position. The calls have to follow the
// order of its list, with the danger zone's section added last.
void CompSettingsTab::addSection() {
  auto* s = new Section(QString());
  sections_ << s;
  page_->addWidget(s);
}

// The name, the place, the cover and the map.
QWidget* CompSettingsTab::basicsBox() {
  auto* basics = new QWidget;
  auto* basicsColumn = new QVBoxLayout(basics);
  basicsColumn->setContentsMargins(0, 0, 0, 0);
  basicsColumn->setSpacing(10);
  // Also appends the field's label to fieldLabels_. The labels are addressed by index in
  // showValues, so name, place and, from passwordBox, the password must be created in this order.
  auto textField = [&](const QString& name, const QString& text) {
    auto* field = new core::DorvTextField(text);
    field->setObjectName(name);
    field->setMaxLength(kSettingsTextMax);
    auto* form = new core::DorvFormField(field);
    fieldLabels_ << form->labelLine();
    basicsColumn->addWidget(form);
    return field;
  };
  name_ = textField(QStringLiteral("compSettingsName"), comp_.name);
  place_ = textField(QStringLiteral("compSettingsPlace"), comp_.location);
  // Name and place have limits of their own, which replace the general one set by textField.
  name_->setMaxLength(kCompetitionNameMaxLength);
  place_->setMaxLength(kCompetitionLocationMaxLength);
  // The key is the name of the document's field and also the mark in edited_ that protects the
  // typed text.
  connect(name_, &QLineEdit::textEdited, this, [this] { typed(QStringLiteral("name")); });
  connect(place_, &QLineEdit::textEdited, this, [this] { typed(QStringLiteral("location")); });
  cover_ = new ImageRow(QStringLiteral("compSettingsCover"));
  map_ = new ImageRow(QStringLiteral("compSettingsMap"));
  basicsColumn->addWidget(cover_);
  basicsColumn->addWidget(map_);
  return basics;
}

// What climbers are shown: a switch each, the leaderboard's with its freeze chooser.
QWidget* CompSettingsTab::switchesBox() {
  auto* switches = new QWidget;
  auto* switchColumn = new QVBoxLayout(switches);
  switchColumn->setContentsMargins(0, 0, 0, 0);
  switchColumn->setSpacing(10);
  // These are the document's field names. They are written as they stand on a click, and
  // showValues compares them to find value and title, where the last one is the final else; a new
  // field needs a branch there.
  const QStringList fields{
      QStringLiteral("showLiveLeaderboard"), QStringLiteral("showMap"),  QStringLiteral("showGrades"),
      QStringLiteral("showDescription"),     QStringLiteral("showTags"), QStringLiteral("showAuthors")};
  for (const QString& field : fields) {
    // Title and subtitle start as null and are set below. The row is copied into switches_, so it
    // may be appended only after they are filled in.
    SwitchRow s{field, new QWidget, nullptr, nullptr, new platform::ui::Switch};
    auto* row = new QHBoxLayout(s.row);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    s.title = settingsLabel(14, QFont::DemiBold, &core::AppColors::text);
    s.subtitle = settingsLabel(12, QFont::Normal, &core::AppColors::textSecondary);
    s.subtitle->setWordWrap(true);
    s.title->setWordWrap(true);
    texts->addWidget(s.title);
    texts->addWidget(s.subtitle);
    row->addLayout(texts, 1);
    s.toggle->setObjectName(QStringLiteral("compSettingsSwitch_") + field);
    s.toggle->setCheckable(true);
    connect(s.toggle, &QAbstractButton::clicked, this, [this, field](bool on) {
      platform::async::detach(patch({{field, on}}));
    });
    row->addWidget(s.toggle, 0, Qt::AlignVCenter);
    switchColumn->addWidget(s.row);
    switches_ << s;
    // Placed directly below the leaderboard's switch, which also decides whether it is visible.
    if (field == QStringLiteral("showLiveLeaderboard")) switchColumn->addWidget(freezeChooser());
  }
  return switches;
}

// How long before the end the leaderboard stops changing.
QWidget* CompSettingsTab::freezeChooser() {
  freeze_ = new QWidget;
  freeze_->setObjectName(QStringLiteral("compSettingsFreeze"));
  auto* freezeColumn = new QVBoxLayout(freeze_);
  freezeColumn->setContentsMargins(0, 0, 0, 0);
  // This row must stay the first item of the column, with the title first in it: showValues finds
  // it by index to insert the info dot behind the title.
  auto* titleRow = new QHBoxLayout;
  freezeTitle_ = settingsLabel(13, QFont::DemiBold, &core::AppColors::textSecondary);
  titleRow->addWidget(freezeTitle_);
  titleRow->addStretch(1);
  freezeColumn->addLayout(titleRow);
  auto* chips = new platform::ui::FlowLayout(nullptr, 8, 8);
  for (const qint64 minutes : kSettingsFreezeChoices) {
    auto* chip = new core::DorvChip(QString());
    chip->setObjectName(QStringLiteral("compSettingsFreeze_%1").arg(minutes));
    connect(chip, &QPushButton::clicked, this, [this, minutes] {
      // The choice 0 deletes the field and the others store their minutes, so a click on 10 writes
      // 10.
      platform::async::detach(
          patch({{QStringLiteral("leaderboardFreezeMinutes"), minutes == 0 ? Value::deleteField() : Value(minutes)}}));
      // Sets the chips back to the choice that comp_ holds, whatever the click did to the chip.
      // The new choice is marked when the document brings it.
      showValues();
    });
    chips->addWidget(chip);
    freezeChips_ << chip;
  }
  freezeColumn->addLayout(chips);
  return freeze_;
}

// The password climbers enter to join.
QWidget* CompSettingsTab::passwordBox() {
  auto* box = new QWidget;
  auto* passwordColumn = new QVBoxLayout(box);
  passwordColumn->setContentsMargins(0, 0, 0, 0);
  passwordColumn->addWidget(new CompPasswordRow(comp_.id));
  auto* passwordRow = new QHBoxLayout;
  // Serves only for entering a new password; the current one is not loaded into it.
  password_ = new core::DorvTextField;
  password_->setObjectName(QStringLiteral("compSettingsPassword"));
  password_->setMaxLength(kSettingsPasswordMax);
  password_->setEchoMode(QLineEdit::Password);
  auto* passwordForm = new core::DorvFormField(password_);
  fieldLabels_ << passwordForm->labelLine();
  passwordRow->addWidget(passwordForm, 1);
  // The text is the name of an icon, which the icon font draws as a symbol.
  eye_ = new QPushButton(QStringLiteral("visibility"));
  eye_->setObjectName(QStringLiteral("compSettingsPasswordEye"));
  eye_->setFont(core::materialIconFont(22));
  eye_->setFlat(true);
  eye_->setCursor(Qt::PointingHandCursor);
  connect(eye_, &QPushButton::clicked, this, [this] {
    // Only the flag changes here; showValues derives the echo mode, the icon and the tooltip from
    // it, so the three agree.
    showPassword_ = !showPassword_;
    showValues();
  });
  passwordRow->addWidget(eye_, 0, Qt::AlignBottom);
  savePassword_ = new core::DorvButton(core::DorvButton::Kind::outlined, QString());
  savePassword_->setObjectName(QStringLiteral("compSettingsPasswordSave"));
  connect(savePassword_, &QPushButton::clicked, this, [this] { platform::async::detach(savePassword()); });
  passwordRow->addWidget(savePassword_, 0, Qt::AlignBottom);
  passwordColumn->addLayout(passwordRow);
  return box;
}

// Deleting the competition, under a section title of its own.
QWidget* CompSettingsTab::dangerZone() {
  // Title and button share one container, so a single call hides or shows both.
  dangerSection_ = new QWidget;
  dangerSection_->setObjectName(QStringLiteral("compSettingsDanger"));
  auto* danger = new QVBoxLayout(dangerSection_);
  danger->setContentsMargins(0, 0, 0, 0);
  auto* dangerTitle = new Section(QString());
  sections_ << dangerTitle;
  danger->addWidget(dangerTitle);
  auto* deleteBox = new QWidget;
  auto* deleteColumn = new QVBoxLayout(deleteBox);
  deleteColumn->setContentsMargins(0, 0, 0, 0);
  delete_ = new core::DorvButton(core::DorvButton::Kind::outlined, QString());
  delete_->setObjectName(QStringLiteral("compSettingsDelete"));
  connect(delete_, &QPushButton::clicked, this, [this] {
    // The tab does not delete by itself; without a handler the button does nothing.
    if (onDelete_) onDelete_();
  });
  deleteColumn->addWidget(delete_);
  danger->addWidget(settingsCard(deleteBox));
  return dangerSection_;
}

CompSettingsTab::~CompSettingsTab() {
  // Leaving the tab within 800 ms of the last keystroke still saves the text. It has to happen
  // before the lifetime ends and while the text fields exist, since saveTexts reads them.
  if (typingPending_) {
    typing_.cancel();
    typingPending_ = false;
    saveTexts();
  }
  lifetime_.end();
}

// Reflects the last refresh, and the member is what showValues uses for the section's visibility.
bool CompSettingsTab::hasDeleteSection() const { return mayDelete_; }

void CompSettingsTab::setRunCard(QWidget* runCard) {
  // Emptied first, so calling this again replaces the card instead of adding a second one. Null
  // removes it and hides the frame.
  core::emptyLayout(runCard_);
  if (runCard) runCard_->addWidget(runCard);
  runCardBox_->setVisible(runCard != nullptr);
}

void CompSettingsTab::setCompetition(const CompetitionEntity& competition) {
  comp_ = competition;
  // Comes after comp_ is replaced, since it compares the fields with the new values.
  takeStoredTexts();
  schedule_->setCompetition(comp_);
  showValues();
}

void CompSettingsTab::takeStoredTexts() {
  // A field with unsaved typing is skipped, and one that already shows the stored text is not set
  // again, which leaves the cursor where it is.
  if (!edited_.contains(QStringLiteral("name")) && name_->text() != comp_.name) name_->setText(comp_.name);
  if (!edited_.contains(QStringLiteral("location")) && place_->text() != comp_.location)
    place_->setText(comp_.location);
}

void CompSettingsTab::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto live = ref.watch(competitionByIdProvider(comp_.id));
  if (const std::optional<CompetitionEntity>* found = live.valueOrNull(); found && *found) {
    comp_ = **found;
    takeStoredTexts();
  }
  // Reset on every run, so a competition that has lost its wall, or whose wall has not arrived,
  // does not go on offering the old pictures.
  wallCover_.reset();
  wallMap_.reset();
  if (const std::optional<QString> wallId = comp_.wallId()) {
    const auto wall = ref.watch(walls::wallByIdProvider(*wallId));
    if (const std::optional<walls::WallEntity>* w = wall.valueOrNull(); w && w->has_value()) {
      wallCover_ = (*w)->coverPhotoUrl();
      wallMap_ = (*w)->mapImageUrl;
    }
  }
  // The map comes from a provider of its own, while the cover is read from the competition.
  mapUrl_ = ref.watch(compMapUrlProvider(comp_.id));
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  // An empty user id is ruled out, because it would otherwise match a competition whose creator id
  // is empty as well.
  const bool creator = user && !user->uid.isEmpty() && user->uid == comp_.creatorId;
  // For the creator the admin role is not consulted at all; for everyone else it is watched, so
  // gaining or losing it refreshes the section.
  mayDelete_ = creator || ref.watch(core::isAdminProvider);
  showValues();
}

// Puts the stored values and the tab's own state, such as the upload and the visible password,
// into the widgets. It writes nothing to the document and does not touch the typed texts, so it
// can run after any change.
void CompSettingsTab::showValues() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // In the order in which the constructor created the sections.
  const QStringList titles{l.compSettingsBasics(), l.compSettingsClimbers(), l.compSettingsRun(),
                           l.compSettingsDanger()};
  for (qsizetype i = 0; i < sections_.size() && i < titles.size(); ++i) sections_.at(i)->setText(titles.at(i));
  fieldLabels_.at(0)->setText(l.compNameLabel());
  fieldLabels_.at(0)->show();
  fieldLabels_.at(1)->setText(l.compLocationLabel());
  fieldLabels_.at(1)->show();
  fieldLabels_.at(2)->setText(l.compChangePassword());
  fieldLabels_.at(2)->show();

  const bool busy = uploading_;
  // Offered only when the wall has a cover and the competition does not use it already.
  const bool offerWallCover = wallCover_ && !wallCover_->trimmed().isEmpty() && !comp_.coverFromWall;
  // Copied for the click, so the address written is the one that was on offer when the button was
  // set up.
  const std::optional<QString> wallCover = wallCover_;
  cover_->set(
      l.compCoverLabel(), comp_.photoUrl, busy, [this] { platform::async::detach(pickImage(true)); },
      comp_.coverFromWall ? std::optional<QString>(l.compCoverFromWallHint()) : std::nullopt,
      offerWallCover ? std::optional<QString>(l.compUseWallCover()) : std::nullopt,
      [this, wallCover] {
        // Address and origin go into one update, so the document does not pass through a state
        // where the picture and its hint disagree.
        if (wallCover)
          platform::async::detach(
              patch({{QStringLiteral("photoUrl"), *wallCover}, {QStringLiteral("coverFromWall"), true}}));
      });
  // The same rule as for the cover, with the map's own flag.
  const bool offerWallMap = wallMap_ && !wallMap_->trimmed().isEmpty() && !comp_.mapFromWall;
  const std::optional<QString> wallMap = wallMap_;
  map_->set(
      l.compMapLabel(), mapUrl_, busy, [this] { platform::async::detach(pickImage(false)); },
      comp_.mapFromWall ? std::optional<QString>(l.compMapFromWallHint()) : std::nullopt,
      offerWallMap ? std::optional<QString>(l.compUseWallMap()) : std::nullopt,
      [this, wallMap] {
        if (wallMap)
          platform::async::detach(
              patch({{QStringLiteral("mapImageUrl"), *wallMap}, {QStringLiteral("mapFromWall"), true}}));
      });

  for (const SwitchRow& s : switches_) {
    bool value = false;
    QString title;
    QString subtitle;
    if (s.field == QStringLiteral("showLiveLeaderboard")) {
      value = comp_.showLiveLeaderboard;
      title = l.compShowLiveRanking();
    } else if (s.field == QStringLiteral("showMap")) {
      value = comp_.showMap;
      title = l.wallMap();
    } else if (s.field == QStringLiteral("showGrades")) {
      value = comp_.showGrades;
      title = l.compShowGrades();
      subtitle = l.compShowGradesHint();
    } else if (s.field == QStringLiteral("showDescription")) {
      value = comp_.showDescription;
      title = l.routeDescription();
    } else if (s.field == QStringLiteral("showTags")) {
      value = comp_.showTags;
      title = l.routeTags();
    } else {
      value = comp_.showAuthors;
      title = l.routeAuthorLabel();
    }
    s.title->setText(title);
    s.subtitle->setText(subtitle);
    // Only the grades have a hint; the other rows hide the empty line so that it takes no space.
    s.subtitle->setVisible(!subtitle.isEmpty());
    s.toggle->setChecked(value);
    s.toggle->setAccessibleName(title);
  }
  // A freeze affects only a live leaderboard, so the chooser goes away with it. The stored minutes
  // are left as they are.
  freeze_->setVisible(comp_.showLiveLeaderboard);
  freezeTitle_->setText(l.compFreezeTitle());
  // Added on the first run only; later runs find the dot and skip this. Index 1 puts it between
  // the title and the stretch, and the cast relies on freezeChooser having added a horizontal row
  // first.
  if (!freeze_->findChild<core::InfoDot*>()) {
    auto* dot = new core::InfoDot(l.compFreezeHint(), l.compFreezeTitle());
    dot->setObjectName(QStringLiteral("compSettingsFreezeInfo"));
    static_cast<QHBoxLayout*>(freeze_->layout()->itemAt(0)->layout())->insertWidget(1, dot);
  }
  for (qsizetype i = 0; i < freezeChips_.size(); ++i) {
    const qint64 minutes = kSettingsFreezeChoices.at(i);
    freezeChips_.at(i)->setText(minutes == 0 ? l.compFreezeOff() : l.compFreezeMinutes(minutes));
    freezeChips_.at(i)->setChecked(comp_.leaderboardFreezeMinutes == minutes);
  }

  password_->setEchoMode(showPassword_ ? QLineEdit::Normal : QLineEdit::Password);
  eye_->setText(showPassword_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
  eye_->setToolTip(showPassword_ ? l.compPasswordHide() : l.compPasswordShow());
  eye_->setAccessibleName(eye_->toolTip());
  eye_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px; }")
                          .arg(core::AppColorsX::col(this).textSecondary.name()));
  savePassword_->setText(l.commonSave());

  dangerSection_->setVisible(mayDelete_);
  delete_->setText(l.compDeleteTitle());
  const QColor red = QColor::fromRgba(kCompRed);
  // The text and icon take a lighter red on dark themes, while the border keeps the competitions'
  // red at half strength.
  const QColor redText = core::AppColorsX::isDark(this) ? QColor(0xF8, 0x71, 0x71) : QColor(0xDC, 0x26, 0x26);
  delete_->setIcon(platform::ui::Icon(QStringLiteral("delete"), 18, redText).toQIcon());
  delete_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1.5px solid %2; border-radius: 16px;"
                                        " padding: 14px 24px; background: transparent; font-weight: 600; }")
                             .arg(redText.name(), core::withOpacity(red, 0.5).name(QColor::HexArgb)));
}

// Both text fields share one timer. Typing a name and then, within 800 ms, a place restarts it,
// and both go out in a single update.
void CompSettingsTab::typed(const QString& key) {
  edited_.insert(key);
  typingPending_ = true;
  typing_ = platform::async::ScopedTimer(platform::async::defaultScheduler(),
                                         platform::async::defaultScheduler().after(kSettingsTextSaveDelay, [this] {
                                           typingPending_ = false;
                                           saveTexts();
                                         }));
}

void CompSettingsTab::saveTexts() {
  // Copied and cleared before the write, so text typed while it is under way gets a fresh mark and
  // a save of its own.
  const QSet<QString> edited = edited_;
  edited_.clear();
  Map update;
  if (edited.contains(QStringLiteral("name"))) {
    const QString name = name_->text().trimmed();
    // An emptied name is written only for a draft; otherwise it is left out and the document keeps
    // its old name. The place has no such rule and may be emptied.
    if (!name.isEmpty() || comp_.draft) update.insert(QStringLiteral("name"), name);
  }
  if (edited.contains(QStringLiteral("location"))) update.insert(QStringLiteral("location"), place_->text().trimmed());
  // Nothing is written when the only edit was a name that was left out.
  if (!update.isEmpty()) platform::async::detach(patch(update));
}

Task<void> CompSettingsTab::patch(Map fields) {
  Task<void> writing = patchCompetition(this, widgetRef().container(), lifetime_.token(), comp_.id, std::move(fields));
  co_await writing;
}

Task<void> CompSettingsTab::pickImage(bool cover) {
  platform::state::ProviderContainer* c = widgetRef().container();
  // One upload at a time: the flag is shared by cover and map, and showValues disables both rows
  // while it is set.
  if (!c || uploading_) co_return;
  const AliveToken alive = lifetime_.token();
  platform::device::ImagePickOptions options;
  // Width and height get the same bound, so the longer side is what limits the picture, whether it
  // is upright or wide.
  options.maxWidth = cover ? kCompCoverMaxSide : kCompMapMaxSide;
  options.maxHeight = cover ? kCompCoverMaxSide : kCompMapMaxSide;
  options.imageQuality = kCompPickQuality;
  const std::optional<platform::device::PickedImage> picked = co_await core::imagePickerFor(this)->pickImage(options);
  // Cancelling the picker ends here, before the rows are disabled, so there is nothing to undo.
  if (!alive || !picked) co_return;
  uploading_ = true;
  showValues();
  // Repository and id are held locally, so the upload and the update after it do not depend on the
  // tab still being open.
  const std::shared_ptr<CompetitionRepository> repository = c->read(competitionRepositoryProvider);
  const QString compId = comp_.id;
  std::exception_ptr failure;
  try {
    // The upload comes first because the update needs its address. If it fails, the update is
    // skipped and the document keeps the old picture.
    const QString url =
        co_await repository->uploadImage(compId, picked->path, cover ? QStringLiteral("cover") : QStringLiteral("map"));
    // A picture of the organizer's own clears the flag for the wall's, which makes the wall's
    // picture available as an offer again.
    const Map fields = cover ? Map{{QStringLiteral("photoUrl"), url}, {QStringLiteral("coverFromWall"), false}}
                             : Map{{QStringLiteral("mapImageUrl"), url}, {QStringLiteral("mapFromWall"), false}};
    co_await repository->patch(compId, fields);
  } catch (...) {
    failure = std::current_exception();
  }
  // A closed tab skips only the display steps; by now the document has been updated or the failure
  // has been caught.
  if (!alive) co_return;
  if (failure) core::showDorvNote(this, core::saveErrorText(this, failure), {.error = true});
  // Reached after success and failure alike, so the buttons become usable again in both cases.
  uploading_ = false;
  showValues();
}

Task<void> CompSettingsTab::savePassword() {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QString text = password_->text().trimmed();
  // Counted after trimming: " ab " has two characters and is refused, while "abc" is accepted.
  if (text.size() < kSettingsPasswordMin) {
    core::showDorvNote(this, l.compPasswordTooShort(), {.error = true});
    co_return;
  }
  const AliveToken alive = lifetime_.token();
  std::exception_ptr failure;
  try {
    co_await c->read(competitionRepositoryProvider)->setPlainPassword(comp_.id, text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    core::showDorvNote(this, core::userErrorText(this, failure), {.error = true});
    // The typed password stays in the field after a failure, so it can be sent again without
    // retyping.
    co_return;
  }
  // Cleared only after success. The localizations are then looked up again, because the language
  // may have changed during the wait.
  password_->clear();
  core::showDorvNote(this, core::l10nOf(this).compPasswordSaved());
}

}  // namespace dorv::competitions

/*
 * Builds the three-step page for starting or continuing a competition draft and keeps it in line
 * with a CreateCompWizardController, which holds the values. The constructor builds the widgets
 * once; input goes to the controller, whose change callback schedules a refresh. refresh() then
 * reads the providers, hands a changed document to the controller and copies the resulting state
 * into the widgets through the sync methods. The controller is made by the first refresh or the
 * first input, whichever comes sooner. Coroutines that wait for a dialog, an upload or a write
 * take a lifetime token first and test it before they touch the page again.
 */
#include "features/competitions/presentation/organizer/create_comp_wizard_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/io/photo_picker.h"
#include "core/auth/user_role.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/date_time_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/form_page.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_text_limits.h"
#include "features/competitions/presentation/organizer/comp_boulders_editor.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "features/competitions/presentation/organizer/comp_wall_picker_sheet.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/device/image_picker.h"
#include "platform/router/router.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/controls.h"
#include "platform/ui/scroll_view.h"

namespace dorv::competitions {

namespace async = platform::async;
using LocalText = std::function<QString(const l10n::AppLocalizations&)>;

namespace {

constexpr int kCoverHeight = 180;
constexpr int kMapHeight = 120;
const QColor kWizardAmber = QColor::fromRgba(kCompAmber);

// The amber of the missing line: as given on the dark page, deeper on the light one for contrast.
QColor wizardAmber(const QWidget* w) {
  // The theme is judged by the page background on the 0 to 255 lightness scale: a background of 30
  // gets kWizardAmber, one of 240 the tone for light pages.
  return core::AppColorsX::col(w).background.lightness() < 128 ? kWizardAmber : QColor::fromRgba(kWizardAmberOnLight);
}

// The colour comes as a pointer to a member of AppColors, so the caller names a role of the theme
// and not a fixed colour.
QLabel* wizardLabel(const QString& name, int pixels, QFont::Weight weight, QColor core::AppColors::*role) {
  QLabel* label = core::themedLabel(pixels, weight, role);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// The button starts without text because bindText supplies it from the localizations. An empty
// icon name is accepted, as the button that unlinks the wall uses it.
QPushButton* smallTextButton(const QString& name, const QString& icon, LocalText text) {
  auto* button = new core::DorvTextButton(QString());
  button->setObjectName(name);
  button->setIconName(icon);
  core::bindText(button, std::move(text));
  return button;
}

// Returns the whole row and hands the switch itself back through out, which must not be null. The
// label's object name is derived from the switch's: compTimerSwitch gives compTimerSwitchLabel.
QWidget* switchRow(const QString& name, platform::ui::Switch** out, LocalText text) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* label = wizardLabel(name + QStringLiteral("Label"), 15, QFont::DemiBold, &core::AppColors::text);
  core::bindText(label, std::move(text));
  // The label alone has stretch, so it takes the spare width and the switch stays at the end of
  // the row.
  layout->addWidget(label, 1);
  auto* sw = new platform::ui::Switch;
  sw->setObjectName(name);
  layout->addWidget(sw);
  *out = sw;
  return row;
}

QWidget* wizardCard(QWidget* content) {
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 14, 16, 14));
  return card;
}

// Keeps the eye button at the end of the password field.
class EyePlacer final : public QObject {
 public:
  // The field is the parent, so the placer is deleted together with it. The constructor doesn't
  // install the filter; the caller does.
  EyePlacer(QWidget* field, QWidget* eye) : QObject(field), field_(field), eye_(eye) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == field_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
      // The eye sits 8 pixels from the right edge and is centred vertically. In a field of 300 by
      // 48 a 36 pixel eye lands at x = 300 - 36 - 8 = 256 and y = (48 - 36) / 2 = 6.
      eye_->move(field_->width() - eye_->width() - 8, (field_->height() - eye_->height()) / 2);
      eye_->raise();
    }
    // The event is only observed; returning true would keep the field from handling its own resize
    // and show events.
    return false;
  }

 private:
  QWidget* field_;
  QWidget* eye_;
};

// The tappable box of the start.
class StartBox final : public core::KeyTapDetector {
 public:
  StartBox(QWidget* child, std::function<void()> onTap) : KeyTapDetector(child, std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setRingRadius(12);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(core::AppColorsX::col(this).border, 1));
    p.setBrush(Qt::NoBrush);
    // The outline is inset by half the width of the pen, so the 1 pixel line falls wholly inside
    // the widget. At a width of 200 it runs from 0.5 to 199.5 and no edge is cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The base class paints last, so whatever it draws lies over the outline.
    KeyTapDetector::paintEvent(event);
  }
};

}  // namespace

// ----- the page

CreateCompWizardScreen::CreateCompWizardScreen(std::optional<QString> draftId, QWidget* parent)
    : ConsumerWidget(parent), draftId_(std::move(draftId)) {
  setObjectName(QStringLiteral("createCompWizardScreen"));
  // The background is filled from the palette's Window colour, which the theme callback at the end
  // of this constructor sets.
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::FrostedAppBar;
  bar_->setObjectName(QStringLiteral("createCompWizardBar"));
  bar_->setBackFallback(core::compPanelLocation());
  indicator_ = new CompSaveIndicator;
  bar_->setActions({indicator_});
  column->addWidget(bar_);

  loader_ = new QWidget;
  auto* loaderLayout = new QVBoxLayout(loader_);
  loaderLayout->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
  loader_->setObjectName(QStringLiteral("createCompWizardLoading"));
  column->addWidget(loader_, 1);

  content_ = new QWidget;
  auto* contentColumn = new QVBoxLayout(content_);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  scroll_ = new platform::ui::ScrollView;
  scroll_->setObjectName(QStringLiteral("createCompWizardScroll"));
  auto* page = new QWidget;
  auto* centring = new QHBoxLayout(page);
  centring->setContentsMargins(16, 12, 16, 24);
  auto* inner = new QWidget;
  // Beyond this width the column stops growing, and the stretches around it in the centring layout
  // share the rest.
  inner->setMaximumWidth(kCompContentMaxWidth);
  auto* steps = new QVBoxLayout(inner);
  steps->setContentsMargins(0, 0, 0, 0);
  steps->setSpacing(16);
  dots_ = new CompStepDots;
  steps->addWidget(dots_);
  // The builders also fill the member pointers that the sync methods use without a null check, so
  // all three steps have to exist before the first refresh, even though one is shown at a time.
  steps_[0] = buildStepOne();
  steps_[1] = buildStepTwo();
  steps_[2] = buildStepThree();
  // All steps sit in the same column. Hidden widgets take no room in a layout, so showing one and
  // hiding the other two is enough to change the step.
  for (QWidget* step : steps_) steps->addWidget(step);
  steps->addStretch(1);
  // Only the middle item has a stretch factor, so it takes the width first. Once it reaches its
  // maximum, the two empty sides divide what is left: 100 spare pixels become 50 on each side.
  centring->addStretch(0);
  centring->addWidget(inner, 1);
  centring->addStretch(0);
  scroll_->setWidget(page);
  contentColumn->addWidget(scroll_, 1);
  contentColumn->addWidget(buildFooter());
  column->addWidget(content_, 1);

  // This covers the time before the first refresh, when there may be no controller to ask. From
  // then on sync() switches between loader and content by the controller's loading().
  const bool loadingDraft = draftId_.has_value();
  loader_->setVisible(loadingDraft);
  content_->setVisible(!loadingDraft);
  // The title depends on the id the page was opened with, so a new competition keeps the create
  // title even after its draft has been stored. The refresh is needed because the sync methods
  // write some translated texts directly instead of binding them.
  core::onLanguageChange(this, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    bar_->setTitle(draftId_ ? l.compDraftTitle() : l.compCreateTitle());
    scheduleRefresh();
  });
  // A refresh follows the palette change because the eye button and the footer message get their
  // theme colours during a sync.
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
    scheduleRefresh();
  });
}

CreateCompWizardScreen::~CreateCompWizardScreen() {
  // The lifetime ends before the controller is closed, so a change callback or a resumed coroutine
  // finds its token dead and doesn't reach a page that is being destroyed.
  lifetime_.end();
  // A pending autosave is written at once, silently; the draft stays.
  if (controller_) controller_->close();
}

QWidget* CreateCompWizardScreen::buildStepOne() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("compWizardStep1"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // The sections append to the column, so the order of these calls is their order on the page.
  wallSection(column);
  coverSection(column);
  mapSection(column);
  textSection(column);
  return body;
}

// The wall the competition is on: the picker, or the linked wall with a way to unlink it.
void CreateCompWizardScreen::wallSection(QVBoxLayout* column) {
  column->addWidget(core::sectionHeading(
      QStringLiteral("compLinkedWallTitle"), [](const l10n::AppLocalizations& l) { return l.compLinkedWall(); },
      [](const l10n::AppLocalizations& l) { return l.compLinkedWallHint(); }));
  // No text is bound here, because the wording depends on whether the walls have arrived;
  // syncBasics sets it.
  auto* pick = new core::DorvOutlinedButton(QString());
  pick->setObjectName(QStringLiteral("compPickWall"));
  pick->setIconName(QStringLiteral("search"));
  // A slot can't wait for a coroutine, so the task is detached and runs on by itself after the
  // click returns.
  connect(pick, &QPushButton::clicked, this, [this] { async::detach(openWallPicker()); });
  pickWall_ = pick;
  column->addWidget(pickWall_);
  auto* wallRow = new QWidget;
  auto* wallLayout = new QHBoxLayout(wallRow);
  wallLayout->setContentsMargins(0, 0, 0, 0);
  // The icon starts with an invalid colour and gets its real one from the theme callback, which
  // also follows later theme changes.
  auto* building = new core::MaterialIcon(QStringLiteral("apartment"), 22, QColor());
  core::onThemeChange(building, [building] { building->setColor(core::AppColorsX::col(building).accent); });
  wallLayout->addWidget(building);
  wallName_ = wizardLabel(QStringLiteral("compLinkedWallName"), 15, QFont::DemiBold, &core::AppColors::text);
  wallLayout->addWidget(wallName_, 1);
  QPushButton* change = smallTextButton(QStringLiteral("compUnlinkWall"), QString(),
                                        [](const l10n::AppLocalizations& l) { return l.commonChange(); });
  connect(change, &QPushButton::clicked, this, [this] {
    if (CreateCompWizardController* c = controllerNow()) c->unlinkWall();
  });
  wallLayout->addWidget(change);
  wallCard_ = wizardCard(wallRow);
  wallCard_->setObjectName(QStringLiteral("compLinkedWallCard"));
  column->addWidget(wallCard_);
}

// The cover: the wall's, or a picture picked.
void CreateCompWizardScreen::coverSection(QVBoxLayout* column) {
  QLabel* coverTitle = wizardLabel(QStringLiteral("compCoverTitle"), 15, QFont::Bold, &core::AppColors::text);
  // The asterisk is added here, so the translations don't carry it. The title of the map has none.
  core::bindText(coverTitle, [](const l10n::AppLocalizations& l) { return l.compCoverLabel() + QStringLiteral(" *"); });
  column->addWidget(coverTitle);
  coverHint_ = wizardLabel(QStringLiteral("compCoverFromWallHint"), 13, QFont::Normal, &core::AppColors::textSecondary);
  core::bindText(coverHint_, [](const l10n::AppLocalizations& l) { return l.compCoverFromWallHint(); });
  column->addWidget(coverHint_);
  useWallCover_ = smallTextButton(QStringLiteral("compUseWallCover"), QStringLiteral("image"),
                                  [](const l10n::AppLocalizations& l) { return l.compUseWallCover(); });
  connect(useWallCover_, &QPushButton::clicked, this, [this] {
    if (CreateCompWizardController* c = controllerNow()) c->useWallCover();
  });
  column->addWidget(useWallCover_, 0, Qt::AlignLeft);
  // The flag given to pickImage tells the two tiles apart: true picks the cover, false in
  // mapSection picks the map. It also decides the size limits of the picked image.
  coverTile_ =
      new CompImagePickerTile(kCoverHeight, QStringLiteral("image"), false, [this] { async::detach(pickImage(true)); });
  coverTile_->setObjectName(QStringLiteral("compCoverTile"));
  column->addWidget(coverTile_);
}

// The map: the wall's, or a picture picked.
void CreateCompWizardScreen::mapSection(QVBoxLayout* column) {
  QLabel* mapTitle = wizardLabel(QStringLiteral("compMapTitle"), 15, QFont::Bold, &core::AppColors::text);
  core::bindText(mapTitle, [](const l10n::AppLocalizations& l) { return l.compMapLabel(); });
  column->addWidget(mapTitle);
  // The hint has no bound text, since it changes with the source of the map; syncBasics chooses
  // between the two wordings.
  mapHint_ = wizardLabel(QStringLiteral("compMapHint"), 13, QFont::Normal, &core::AppColors::textSecondary);
  column->addWidget(mapHint_);
  useWallMap_ = smallTextButton(QStringLiteral("compUseWallMap"), QStringLiteral("map"),
                                [](const l10n::AppLocalizations& l) { return l.compUseWallMap(); });
  connect(useWallMap_, &QPushButton::clicked, this, [this] {
    if (CreateCompWizardController* c = controllerNow()) c->useWallMap();
  });
  column->addWidget(useWallMap_, 0, Qt::AlignLeft);
  mapTile_ =
      new CompImagePickerTile(kMapHeight, QStringLiteral("map"), true, [this] { async::detach(pickImage(false)); });
  mapTile_->setObjectName(QStringLiteral("compMapTile"));
  column->addWidget(mapTile_);
}

// The name, the place, the password and the co-organizers.
void CreateCompWizardScreen::textSection(QVBoxLayout* column) {
  // labelledField returns the box to lay out and stores the field inside it through the first
  // argument, so name_ can be used only after this call. The other text fields are made the same
  // way.
  column->addWidget(core::labelledField(
      &name_, QStringLiteral("compNameField"), [](const l10n::AppLocalizations& l) { return l.compNameLabel(); },
      [](const l10n::AppLocalizations& l) { return l.compNameHint(); }));
  name_->setMaxLength(kCompetitionNameMaxLength);
  // textEdited fires for the user's input but not for setText(). Values that syncField writes
  // therefore don't come back as edits; with textChanged a loaded draft would be recorded as
  // edited at once.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (CreateCompWizardController* c = controllerNow()) c->editName(t);
  });
  column->addWidget(core::labelledField(
      &location_, QStringLiteral("compLocationField"),
      [](const l10n::AppLocalizations& l) { return l.compLocationLabel(); },
      [](const l10n::AppLocalizations& l) { return l.compLocationHint(); }));
  location_->setMaxLength(kCompetitionLocationMaxLength);
  connect(location_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (CreateCompWizardController* c = controllerNow()) c->editLocation(t);
  });
  column->addWidget(core::labelledField(
      &password_, QStringLiteral("compPasswordField"),
      [](const l10n::AppLocalizations& l) { return l.compPasswordLabel(); },
      [](const l10n::AppLocalizations& l) { return l.compPasswordHint(); }));
  // As long as the settings allow: the stored password is cut to 32 characters.
  password_->setMaxLength(CreateCompWizardController::kMaxPasswordLength);
  password_->setEchoMode(QLineEdit::Password);
  connect(password_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (CreateCompWizardController* c = controllerNow()) c->editPassword(t);
  });
  // The eye is a child of the field, so it lies inside it and goes away with it. No layout manages
  // it, which is why EyePlacer moves it.
  auto* eye = new QPushButton(password_);
  eye->setObjectName(QStringLiteral("compPasswordEye"));
  eye->setFlat(true);
  // Without its own cursor the button would take over the text cursor of the line edit around it.
  eye->setCursor(Qt::PointingHandCursor);
  eye->setFont(core::materialIconFont(20));
  eye->setFixedSize(36, 36);
  // Only the page's flag changes here. The next sync sets the echo mode, the icon and the tooltip
  // from it, so the three can't disagree.
  connect(eye, &QPushButton::clicked, this, [this] {
    showPassword_ = !showPassword_;
    scheduleRefresh();
  });
  eye_ = eye;
  // The right margin keeps a long password from running underneath the 36 pixel wide eye.
  password_->setTextMargins(0, 0, 40, 0);
  password_->installEventFilter(new EyePlacer(password_, eye));
  // The editor starts with empty parameters and no callback. syncCoOrganizers recognises that
  // state by the missing callback and fills it on the first sync.
  coAuthors_ = new routes::editor::CoAuthorsEditor({});
  coAuthors_->setObjectName(QStringLiteral("compWizardCoAuthors"));
  column->addWidget(coAuthors_);
}

QWidget* CreateCompWizardScreen::buildStepTwo() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("compWizardStep2"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(core::labelledField(
      &planned_, QStringLiteral("compPlannedField"),
      [](const l10n::AppLocalizations& l) { return l.compPlannedBoulders(); },
      [](const l10n::AppLocalizations& l) { return l.compPlannedBouldersHint(); }));
  // This is a hint for on-screen keyboards, not a filter: letters can still be typed or pasted.
  // The controller's planned() therefore returns none for text that isn't a whole number.
  planned_->setInputMethodHints(Qt::ImhDigitsOnly);
  connect(planned_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (CreateCompWizardController* c = controllerNow()) c->editPlanned(t);
  });
  QLabel* note = wizardLabel(QStringLiteral("compBouldersNote"), 13, QFont::Normal, &core::AppColors::textSecondary);
  core::bindText(note, [](const l10n::AppLocalizations& l) { return l.compBouldersSavedAsYouGo(); });
  column->addWidget(note);
  // The boulder editor needs a stored document, which may not exist yet. The slot reserves its
  // place, with a loader in it until syncBoulders swaps in the editor.
  auto* slot = new QWidget;
  bouldersSlot_ = new QVBoxLayout(slot);
  bouldersSlot_->setContentsMargins(0, 0, 0, 0);
  bouldersLoader_ = new core::ClimberLoader(56);
  bouldersSlot_->addWidget(bouldersLoader_, 0, Qt::AlignHCenter);
  column->addWidget(slot);
  return body;
}

QWidget* CreateCompWizardScreen::buildStepThree() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("compWizardStep3"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(wizardCard(switchRow(QStringLiteral("compLiveSwitch"), &live_,
                                         [](const l10n::AppLocalizations& l) { return l.compShowLiveLeaderboard(); })));
  // clicked fires for the user's action but not for setChecked(), so syncTiming can set the
  // switches without sending the values back to the controller. With toggled, every value set
  // during a sync would look like an edit.
  connect(live_, &QAbstractButton::clicked, this, [this](bool on) {
    if (CreateCompWizardController* c = controllerNow()) c->setShowLiveLeaderboard(on);
  });

  auto* timerContent = new QWidget;
  auto* timerColumn = new QVBoxLayout(timerContent);
  timerColumn->setContentsMargins(0, 0, 0, 0);
  timerColumn->setSpacing(10);
  timerColumn->addWidget(switchRow(QStringLiteral("compTimerSwitch"), &timer_,
                                   [](const l10n::AppLocalizations& l) { return l.compTimerLabel(); }));
  connect(timer_, &QAbstractButton::clicked, this, [this](bool on) {
    if (CreateCompWizardController* c = controllerNow()) c->setUseTimer(on);
  });
  // The box is kept as well as the field, so that the label and the field are hidden together
  // while the timer is off.
  minutesBox_ = core::labelledField(
      &minutes_, QStringLiteral("compMinutesField"),
      [](const l10n::AppLocalizations& l) { return l.compTimerMinutes(); },
      [](const l10n::AppLocalizations&) { return QString(); });
  minutes_->setInputMethodHints(Qt::ImhDigitsOnly);
  connect(minutes_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (CreateCompWizardController* c = controllerNow()) c->editDuration(t);
  });
  timerColumn->addWidget(minutesBox_);
  // This line and the minutes box take turns: syncTiming shows the box with the timer on and this
  // text with it off. The start box and startManual_ further down work alike.
  noLimit_ = wizardLabel(QStringLiteral("compTimerNone"), 13, QFont::Normal, &core::AppColors::textSecondary);
  core::bindText(noLimit_, [](const l10n::AppLocalizations& l) { return l.compTimerNone(); });
  timerColumn->addWidget(noLimit_);
  column->addWidget(wizardCard(timerContent));

  auto* startContent = new QWidget;
  auto* startColumn = new QVBoxLayout(startContent);
  startColumn->setContentsMargins(0, 0, 0, 0);
  startColumn->setSpacing(10);
  startColumn->addWidget(switchRow(QStringLiteral("compStartSwitch"), &start_,
                                   [](const l10n::AppLocalizations& l) { return l.compScheduleLabel(); }));
  connect(start_, &QAbstractButton::clicked, this, [this](bool on) {
    if (CreateCompWizardController* c = controllerNow()) c->setUseStart(on);
  });
  // The content is built before the box because StartBox takes its child in the constructor.
  auto* boxContent = new QWidget;
  auto* boxRow = new QHBoxLayout(boxContent);
  boxRow->setContentsMargins(14, 12, 14, 12);
  auto* calendar = new core::MaterialIcon(QStringLiteral("calendar_today"), 20, QColor());
  core::onThemeChange(calendar, [calendar] { calendar->setColor(core::AppColorsX::col(calendar).accent); });
  boxRow->addWidget(calendar);
  startText_ = wizardLabel(QStringLiteral("compStartText"), 15, QFont::DemiBold, &core::AppColors::text);
  boxRow->addWidget(startText_, 1);
  startBox_ = new StartBox(boxContent, [this] { async::detach(chooseStart()); });
  startBox_->setObjectName(QStringLiteral("compStartBox"));
  startColumn->addWidget(startBox_);
  startManual_ = wizardLabel(QStringLiteral("compScheduleNone"), 13, QFont::Normal, &core::AppColors::textSecondary);
  core::bindText(startManual_, [](const l10n::AppLocalizations& l) { return l.compScheduleNone(); });
  startColumn->addWidget(startManual_);
  column->addWidget(wizardCard(startContent));
  return body;
}

QWidget* CreateCompWizardScreen::buildFooter() {
  auto* footer = new QWidget;
  footer->setObjectName(QStringLiteral("compWizardFooter"));
  footer->setAutoFillBackground(true);
  // The callback captures the footer and is registered on it, and it reads the card colour afresh
  // on each theme change.
  core::onThemeChange(footer, [footer] {
    QPalette p = footer->palette();
    p.setColor(QPalette::Window, core::AppColorsX::col(footer).card);
    footer->setPalette(p);
  });
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(16, 10, 16, 14);
  column->setSpacing(8);
  message_ = wizardLabel(QStringLiteral("compWizardMessage"), 13, QFont::DemiBold, &core::AppColors::textSecondary);
  column->addWidget(message_);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  back_ = new core::DorvOutlinedButton(QString());
  back_->setObjectName(QStringLiteral("compWizardBack"));
  core::bindText(back_, [](const l10n::AppLocalizations& l) { return l.compWizardBack(); });
  connect(back_, &QPushButton::clicked, this, [this] {
    if (CreateCompWizardController* c = controllerNow()) c->back();
  });
  row->addWidget(back_, 1);
  primary_ = new core::DorvFilledButton(QString());
  primary_->setObjectName(QStringLiteral("compWizardPrimary"));
  // Steps 0 and 1 move on and step 2 finishes. syncFooter chooses the button's text by the same
  // limit, so a change in the number of steps has to be made in both places.
  connect(primary_, &QPushButton::clicked, this, [this] {
    if (!controllerNow()) return;
    if (controller_->step() < 2)
      async::detach(controller_->next());
    else
      async::detach(finish());
  });
  // The button gets a layout only to centre the spinner on it. While the page is busy syncFooter
  // empties the text, so the spinner stands in its place.
  auto* spinnerLayout = new QHBoxLayout(primary_);
  spinnerLayout->setContentsMargins(0, 0, 0, 0);
  spinner_ = new core::CircularProgressIndicator(20, 2.5, Qt::white);
  spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
  spinner_->hide();
  row->addWidget(primary_, 2);
  column->addLayout(row);
  return footer;
}

// Returns null when there is no controller yet and no provider container is found above the page,
// so every caller has to test the result. The pointer is meant for use at once; the coroutines
// that wait on the controller copy the shared pointer instead.
CreateCompWizardController* CreateCompWizardScreen::controllerNow() {
  // Input may come before the first refresh: the controller is made on the spot then.
  if (!controller_)
    if (platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this))
      ensureController(container);
  return controller_.get();
}

void CreateCompWizardScreen::ensureController(platform::state::ProviderContainer* container) {
  // The first call decides. Later refreshes keep the same controller, since a new one would lose
  // the values and the pending autosave.
  if (controller_) return;
  CreateCompWizardController::Deps deps;
  deps.repo = container->read(competitionRepositoryProvider);
  // The user is read at each call and not stored, so a draft is created for whoever is signed in
  // at that moment. Both functions hold a plain pointer to the container, which therefore has to
  // outlive the controller.
  deps.currentUser = [container]() -> std::optional<CreateCompWizardController::User> {
    const std::optional<auth::AppUser> user = container->read(auth::currentUserProvider);
    if (!user) return std::nullopt;
    return CreateCompWizardController::User{user->uid, user->displayName};
  };
  deps.readWall = [container](const QString& wallId) -> async::Task<std::optional<CreateCompWizardController::Wall>> {
    async::Task<std::optional<walls::WallEntity>> reading =
        platform::state::futureOf(*container, walls::wallByIdProvider(wallId));
    const std::optional<walls::WallEntity> wall = co_await reading;
    // A wall that doesn't exist becomes none, as Deps::readWall promises. An exception from the
    // provider passes through to the controller that awaits this task.
    if (!wall) co_return std::nullopt;
    co_return std::optional<CreateCompWizardController::Wall>(
        CreateCompWizardController::Wall{wall->id, wall->name, wall->mapImageUrl, wall->coverPhotoUrl()});
  };
  controller_ = CreateCompWizardController::create(std::move(deps), draftId_);
  // The controller can outlive the page while its own coroutines wait, so the callback tests the
  // token before it uses this.
  controller_->setOnChanged([this, alive = lifetime_.token()] {
    if (alive) scheduleRefresh();
  });
}

void CreateCompWizardScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  ensureController(ref.container());
  // ref.watch subscribes as well as reads: a later change of the walls, the document or the
  // boulders leads to another refresh.
  const auto mine = ref.watch(walls::myWallsProvider);
  if (const QList<walls::WallEntity>* list = mine.valueOrNull()) {
    myWalls_ = *list;
    // This tells an empty list from one that hasn't arrived yet; syncBasics needs the difference
    // for the text of the picker button.
    wallsKnown_ = true;
  } else if (mine.hasError()) {
    wallsKnown_ = true;  // nothing to pick from, as without walls
  }
  // Both values are worked out anew on each refresh. While the provider has no value document_
  // stays empty, but lastRemote_ still remembers what was applied last.
  document_.reset();
  completeBoulders_ = 0;
  // Before the draft exists there is no id to watch. Its creation reports a change, and the
  // refresh that follows subscribes to the document and its boulders.
  if (const std::optional<QString>& id = controller_->compId()) {
    const auto doc = ref.watch(competitionByIdProvider(*id));
    // Two levels are tested: found is null while the provider has no value, and *found is empty
    // when it has one but there is no such document.
    if (const std::optional<CompetitionEntity>* found = doc.valueOrNull(); found && *found) {
      document_ = **found;
      // A refresh also follows every local edit, so the same document comes by many times and is
      // applied only when its contents differ. Otherwise a name that was just saved, and so is no
      // longer dirty, could be replaced by the old name from a document that hasn't caught up yet.
      if (!lastRemote_ || lastRemote_->toMap() != document_->toMap()) {
        lastRemote_ = document_;
        controller_->applyRemote(*document_);
      }
    }
    // Only boulders that aren't incomplete count: three boulders with one incomplete give 2. Until
    // the list arrives the count stays 0.
    const auto boulders = ref.watch(competitionBouldersProvider(*id));
    if (const QList<CompetitionBoulder>* list = boulders.valueOrNull())
      for (const CompetitionBoulder& b : *list)
        if (!b.incomplete) ++completeBoulders_;
  }
  // This comes last because the sync methods read document_, myWalls_ and completeBoulders_, which
  // are settled only now.
  sync(ref);
}

void CreateCompWizardScreen::syncField(core::DorvTextField* field, const QString& text) {
  // setText() moves the cursor to the end and clears the undo history, even for equal text. While
  // the user types, the controller already holds the field's text, so the comparison leaves the
  // cursor in the middle of a word where it is.
  if (field->text() != text) field->setText(text);
}

// isHidden() is true only when the label itself was hidden. With isVisible() the message would
// also be lost whenever the page around it isn't on screen.
QString CreateCompWizardScreen::footerMessage() const { return message_->isHidden() ? QString() : message_->text(); }

void CreateCompWizardScreen::sync(platform::state::WidgetRef& ref) {
  // The reference is taken without a test: refresh() has made sure of the controller before it
  // calls this.
  const CreateCompWizardController& w = *controller_;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  indicator_->setState(w.saveState());
  loader_->setVisible(w.loading());
  content_->setVisible(!w.loading());
  // While a draft loads its values aren't there yet, so the hidden fields are left alone until the
  // refresh after loading.
  if (w.loading()) return;
  const int step = w.step();
  dots_->setStep(step);
  for (int i = 0; i < 3; ++i) steps_[i]->setVisible(i == step);

  syncBasics(w, l);
  syncCoOrganizers(ref, l);
  syncBoulders(w);
  syncTiming(w);
  syncFooter(w, l, step);
}

// The wall, the cover, the map and the text fields of the first step.
void CreateCompWizardScreen::syncBasics(const CreateCompWizardController& w, const l10n::AppLocalizations& l) {
  const bool linked = w.linkedWallId().has_value();
  pickWall_->setVisible(!linked);
  // Once the list is known, an organizer without walls is told so rather than kept waiting.
  pickWall_->setText(!myWalls_.isEmpty() ? l.compPickWall() : wallsKnown_ ? l.compNoWalls() : l.compLoadingWalls());
  // With no walls the button serves as a message only, so it can't open an empty picker.
  pickWall_->setEnabled(!myWalls_.isEmpty());
  wallCard_->setVisible(linked);
  wallName_->setText(w.wallName().value_or(QString()));
  // An address that is present but empty counts as no picture, so the button for taking the wall's
  // cover isn't offered for it. The map is treated alike.
  const bool wallHasCover = w.wallCoverUrl() && !w.wallCoverUrl()->isEmpty();
  const bool wallHasMap = w.wallMapUrl() && !w.wallMapUrl()->isEmpty();
  coverHint_->setVisible(w.coverFromWall());
  // The offer appears only when it would change something: the wall has a cover and that cover
  // isn't in use already.
  useWallCover_->setVisible(!w.coverFromWall() && wallHasCover);
  coverTile_->setImage(w.coverFile(), w.photoUrl());
  mapHint_->setText(w.mapFromWall() ? l.compMapFromWallHint() : l.compMapOverrideHint());
  useWallMap_->setVisible(wallHasMap && !w.mapFromWall());
  // When the map comes from the wall no local file is passed, so a file picked earlier can't show
  // in its place. The cover needs no such branch, as it takes photoUrl() in either case.
  if (w.mapFromWall())
    mapTile_->setImage(std::nullopt, w.wallMapUrl());
  else
    mapTile_->setImage(w.mapFile(), w.mapImageUrl());
  syncField(name_, w.name());
  syncField(location_, w.location());
  syncField(password_, w.password());
  password_->setEchoMode(showPassword_ ? QLineEdit::Normal : QLineEdit::Password);
  // The text is the name of an icon, which the Material icon font set on the button draws as a
  // symbol.
  eye_->setText(showPassword_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
  eye_->setToolTip(showPassword_ ? l.compPasswordHide() : l.compPasswordShow());
  eye_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                          .arg(core::AppColorsX::col(this).textSecondary.name()));
}

// The co-organizers, straight from the document.
void CreateCompWizardScreen::syncCoOrganizers(platform::state::WidgetRef& ref, const l10n::AppLocalizations& l) {
  // The user and the admin flag are watched, so signing in or a change of role brings the editor
  // up to date.
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const bool admin = ref.watch(core::isAdminProvider);
  routes::editor::CoAuthorsEditor::Params params;
  // Until the document is there the signed-in user stands in as the owner, or an empty id when
  // nobody is signed in.
  params.ownerId = document_ ? document_->creatorId : (user ? user->uid : QString());
  params.ownerName = document_ ? document_->creatorName : (user ? user->displayName : QString());
  params.coAuthorIds = document_ ? document_->coAuthorIds : QStringList();
  params.coAuthorNames = document_ ? document_->coAuthorNames : QStringList();
  params.maxCoAuthors = CreateCompWizardController::kMaxCoOrganizers;
  params.editable = true;
  // Before the draft is stored anyone may remove entries. Afterwards only its creator or an admin
  // may, so a co-organizer can still add people but can't remove them.
  params.removable = !document_ || (user && user->uid == document_->creatorId) || admin;
  params.usePersonPicker = true;
  params.title = l.compCoAuthorsTitle();
  params.info = l.compCoAuthorsHint();
  // The editor's changes go to the page's setCoAuthors, which writes them through the controller.
  // The lists shown here change only when the document does.
  params.onChanged = [this, alive = lifetime_.token()](QStringList ids, QStringList names) {
    if (alive) async::detach(setCoAuthors(std::move(ids), std::move(names)));
  };
  const routes::editor::CoAuthorsEditor::Params& shown = coAuthors_->params();
  // Parameters are handed over only when something shown has changed. Callbacks can't be compared,
  // so the missing one marks the editor that was never filled. The title stands for the language,
  // and so covers the info text as well; the other values are constants.
  if (shown.ownerId != params.ownerId || shown.ownerName != params.ownerName ||
      shown.coAuthorIds != params.coAuthorIds || shown.coAuthorNames != params.coAuthorNames ||
      shown.removable != params.removable || shown.title != params.title || !shown.onChanged)
    coAuthors_->setParams(std::move(params));
}

// The planned number of boulders, and their editor once the draft is stored.
void CreateCompWizardScreen::syncBoulders(const CreateCompWizardController& w) {
  syncField(planned_, w.plannedText());
  // The editor is made once, from the first document that arrives. It stays in place through later
  // refreshes, including those that find no document for the moment.
  if (document_ && !boulders_) {
    if (bouldersLoader_) {
      // deleteLater() waits for the event loop, so the loader is hidden first; otherwise it would
      // share the slot with the editor for a moment. Clearing the pointer keeps it from being used
      // after that.
      bouldersLoader_->hide();
      bouldersLoader_->deleteLater();
      bouldersLoader_ = nullptr;
    }
    boulders_ = new CompBouldersEditor(*document_, true);
    bouldersSlot_->addWidget(boulders_);
  }
}

// The leaderboard, the timer and the start.
void CreateCompWizardScreen::syncTiming(const CreateCompWizardController& w) {
  live_->setChecked(w.showLiveLeaderboard());
  timer_->setChecked(w.useTimer());
  minutesBox_->setVisible(w.useTimer());
  syncField(minutes_, w.durationText());
  noLimit_->setVisible(!w.useTimer());
  start_->setChecked(w.useStart());
  startBox_->setVisible(w.useStart());
  // The start can be switched on before a time is chosen; a dash fills the box until then.
  startText_->setText(w.startAt() ? core::shortDateTime(this, *w.startAt()) : QStringLiteral("—"));
  startManual_->setVisible(!w.useStart());
}

// What is still missing, and the back and next buttons.
void CreateCompWizardScreen::syncFooter(const CreateCompWizardController& w, const l10n::AppLocalizations& l,
                                        int step) {
  const QList<CompMissing> missing = w.missing(completeBoulders_);
  QString message;
  // The text about missing items needs the stored document. With an id but no document yet,
  // neither branch applies and the message stays hidden.
  if (!missing.isEmpty() && document_) {
    // The message is worked out on a copy that carries the number typed in the field. With 10
    // stored and 12 just typed it already speaks of 12, while text that is no number leaves the 10
    // in place.
    CompetitionEntity shownDoc = *document_;
    if (const std::optional<int> planned = w.planned()) shownDoc.plannedBoulders = *planned;
    message = compMissingText(l, missing, completeBoulders_, shownDoc);
  } else if (!w.compId()) {
    message = l.compDraftAutosaveHint();
  }
  message_->setVisible(!message.isEmpty());
  message_->setText(message);
  QPalette mp = message_->palette();
  // Amber is kept for the last step, where missing items block the button. On the earlier steps
  // the same text is only information and stays grey.
  mp.setColor(QPalette::WindowText, step == 2 ? wizardAmber(this) : core::AppColorsX::col(this).textSecondary);
  message_->setPalette(mp);
  // A style sheet takes precedence over the palette, so the colour is written to both and they
  // agree.
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(mp.color(QPalette::WindowText).name()));
  const bool busy = w.busy() || w.uploading();
  back_->setVisible(step > 0);
  back_->setEnabled(!busy);
  // Missing items disable the button on the last step only. With a cover still missing, steps 0
  // and 1 can be passed but the draft can't be finished.
  primary_->setEnabled(!busy && !(step == 2 && !missing.isEmpty()));
  spinner_->setVisible(busy);
  primary_->setText(busy ? QString() : (step < 2 ? l.compNext() : l.compDraftFinish()));
}

async::Task<void> CreateCompWizardScreen::openWallPicker() {
  const async::AliveToken alive = lifetime_.token();
  async::Task<std::optional<walls::WallEntity>> picking = showWallPickerSheet(this, myWalls_);
  const std::optional<walls::WallEntity> wall = co_await picking;
  // An empty wall means that the picker was closed without a choice, so the link stays as it is.
  if (!alive || !wall || !controllerNow()) co_return;
  controller_->linkWall({wall->id, wall->name, wall->mapImageUrl, wall->coverPhotoUrl()});
}

async::Task<void> CreateCompWizardScreen::pickImage(bool cover) {
  const async::AliveToken alive = lifetime_.token();
  // One upload runs at a time; a tap on either tile during an upload does nothing.
  if (!controllerNow() || controller_->uploading()) co_return;
  const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(this);
  platform::device::ImagePickOptions options;
  // The same limit holds for both sides, so portrait and landscape pictures are bounded alike.
  options.maxWidth = cover ? kCompCoverMaxSide : kCompMapMaxSide;
  options.maxHeight = cover ? kCompCoverMaxSide : kCompMapMaxSide;
  options.imageQuality = kCompPickQuality;
  std::optional<platform::device::PickedImage> picked;
  // The task runs detached, with no caller to take an exception, so a failed pick has to be caught
  // and shown here.
  try {
    async::Task<std::optional<platform::device::PickedImage>> picking = picker->pickImage(options);
    picked = co_await picking;
  } catch (...) {
    if (alive) errorNote(std::current_exception());
    co_return;
  }
  if (!alive || !picked) co_return;
  // The copy keeps the controller alive through the upload even if the page closes meanwhile. The
  // upload can then still run to its end, and only the note about an error is dropped.
  const std::shared_ptr<CreateCompWizardController> controller = controller_;
  async::Task<CreateCompWizardController::Failure> uploading = controller->uploadImage(cover, picked->path);
  const CreateCompWizardController::Failure failure = co_await uploading;
  if (alive && failure) errorNote(failure.error);
}

async::Task<void> CreateCompWizardScreen::setCoAuthors(QStringList ids, QStringList names) {
  const async::AliveToken alive = lifetime_.token();
  if (!controllerNow()) co_return;
  // As with an upload, the write holds the controller by itself and doesn't depend on the page
  // staying open.
  const std::shared_ptr<CreateCompWizardController> controller = controller_;
  async::Task<CreateCompWizardController::Failure> writing = controller->setCoAuthors(ids, names);
  const CreateCompWizardController::Failure failure = co_await writing;
  if (alive && failure) errorNote(failure.error);
}

async::Task<void> CreateCompWizardScreen::chooseStart() {
  const async::AliveToken alive = lifetime_.token();
  if (!controllerNow()) co_return;
  // The time comes from the scheduler and not from the system clock directly, so the dialog
  // follows the clock that the scheduler runs on.
  const QDateTime now = async::defaultScheduler().now().toLocalTime();
  // A start chosen earlier opens both dialogs at its own date and time; without one they open at
  // the present moment.
  const QDateTime initial = controller_->startAt().value_or(now).toLocalTime();
  // The range runs from yesterday to 365 days ahead. On 10 March the earliest day on offer is 9
  // March.
  async::Task<std::optional<QDate>> pickingDate = core::pickDateDialog(this, {.name = QStringLiteral("compStartDate"),
                                                                              .first = now.date().addDays(-1),
                                                                              .last = now.date().addDays(365),
                                                                              .initial = initial.date()});
  const std::optional<QDate> date = co_await pickingDate;
  if (!alive || !date) co_return;
  async::Task<std::optional<QTime>> pickingTime =
      core::pickTimeDialog(this, {.name = QStringLiteral("compStartTime"), .initial = initial.time()});
  const std::optional<QTime> time = co_await pickingTime;
  // Nothing is stored until both dialogs are answered, so cancelling the second one also drops the
  // date picked in the first.
  if (!alive || !time || !controller_) co_return;
  // A QDateTime made from a date and a time alone is in local time, which is what setStartAt
  // expects.
  controller_->setStartAt(QDateTime(*date, *time));
}

async::Task<void> CreateCompWizardScreen::finish() {
  const async::AliveToken alive = lifetime_.token();
  // The only caller, the primary button, has already made sure that the controller exists. The
  // copy holds it while finish() waits.
  const std::shared_ptr<CreateCompWizardController> controller = controller_;
  // The router is looked up before the wait, while the page is known to exist.
  platform::router::Router* router = platform::router::Router::of(this);
  const CreateCompWizardController::FinishOutcome outcome = co_await controller->finish();
  if (!alive) co_return;
  // The kind ignored falls through both branches: the page stays as it is and shows no note.
  if (outcome.kind == CreateCompWizardController::FinishOutcome::Kind::failed) {
    errorNote(outcome.error);
  } else if (outcome.kind == CreateCompWizardController::FinishOutcome::Kind::finished && router) {
    // The console replaces the wizard in the navigation, so going back from it doesn't return to a
    // draft that is already finished.
    router->pushReplacement(core::compConsoleLocation(outcome.compId));
  }
}

// Callers test their token first, as the note is shown on this page and its text depends on the
// page's language.
void CreateCompWizardScreen::errorNote(std::exception_ptr error) {
  core::DorvNoteOptions options;
  options.error = true;
  core::showDorvNote(this, core::saveErrorText(this, error), options);
}

}  // namespace dorv::competitions

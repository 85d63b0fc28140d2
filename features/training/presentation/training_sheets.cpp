/*
 * Builds the contents of two modal sheets and opens them over the training screen: one edits a
 * draft of the workout, the other shows the chosen preset's texts and links. Each constructor
 * makes an empty outer layout and registers build() for language and theme changes; build()
 * replaces the whole body widget, so what must survive is kept in members. The draft is copied
 * from the engine and goes back only through onApply, which then opens the information sheet by a
 * zero-delay scheduler call. Both open functions do nothing while the screen has no engine.
 */
#include "features/training/presentation/training_sheets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/web_links.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/training/presentation/internal/readable_colour.h"
#include "features/training/presentation/training_screen.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/device/url_launcher.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::training {

namespace {

using namespace std::chrono_literals;

QLabel* text(const QString& value, int pixels, QFont::Weight weight, const QColor& colour, const QString& name) {
  QLabel* label = core::makeLabel(value, pixels, weight, colour, nullptr, Qt::AlignLeft | Qt::AlignVCenter);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// The parameters are taken by value so that the coroutine keeps its own copies while it waits. An
// exception from launch() counts the same as a result of false.
platform::async::Task<void> openResearchLink(QWidget* context, platform::async::AliveToken alive, QUrl url) {
  bool opened = false;
  try {
    opened = co_await core::appUrlLauncher().launch(url);
  } catch (...) {
    opened = false;
  }
  // The sheet can be closed while the launch is pending, so the token is tested before the bare
  // context pointer is used. A failure after that is dropped without a note.
  if (!opened && alive) core::showDorvNote(context, core::l10nOf(context).link_open_failed(), {.error = true});
}

}  // namespace

// ---- settings ----------------------------------------------------------------------------------

TrainingSettingsSheet::TrainingSettingsSheet(QString presetId, TrainingDifficulty difficulty,
                                             const CustomValues& custom, const QString& languageCode, QWidget* parent)
    : QWidget(parent),
      languageCode_(languageCode),
      presetId_(std::move(presetId)),
      difficulty_(difficulty),
      current_(custom) {
  setObjectName(QStringLiteral("trainingSettingsSheet"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  // The typed texts are seeded before build() is registered, because build() reads typed_[0] to
  // typed_[5] to fill the fields. Nothing else in the class calls build(), so these two
  // registrations are what create the content.
  for (int i = 0; i < 6; ++i) typed_ << QString::number(custom[std::size_t(i)]);
  core::onLanguageChange(this, [this] { build(); });
  core::onThemeChange(this, [this] { build(); });
}

void TrainingSettingsSheet::build() {
  // On the first run there is no body and the seeded texts stand. Later the fields' texts are
  // saved before their widgets go, or a theme change would lose a half-typed number. Hiding the
  // old body takes it out of the layout at once, while deleteLater() leaves its deletion to the
  // event loop.
  if (body_) {
    for (int i = 0; i < 6; ++i)
      if (field_[std::size_t(i)]) typed_[i] = field_[std::size_t(i)]->text();
    body_->hide();
    body_->deleteLater();
  }
  // The plan titles follow the view's language, which a change of language changes too.
  const QString language = core::l10nOf(this).localeName().section(QLatin1Char('_'), 0, 0).toLower();
  if (!language.isEmpty()) languageCode_ = language;
  const QString& languageCode = languageCode_;
  body_ = new QWidget(this);
  layout()->addWidget(body_);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(14);
  column->addWidget(
      text(l.trainingSettingsTitle(), 20, QFont::ExtraBold, c.text, QStringLiteral("trainingSettingsTitle")));

  auto* planField = new core::DorvFormField(plan_ = new core::DorvSelectField, body_);
  plan_->setObjectName(QStringLiteral("trainingPlanField"));
  planField->setLabel(l.trainingPlanLabel());
  for (const TrainingPreset& preset : trainingPresets())
    plan_->addItem(presetCopy(preset, languageCode).title, preset.id);
  // findData() gives -1 for an id that is not in the list, and std::max turns that into the first
  // entry. The selection comes before the connect because the handler calls sync(), which uses
  // chips_ and fields_, created further down.
  plan_->setCurrentIndex(std::max(0, plan_->findData(presetById(presetId_).id)));
  connect(plan_, &QComboBox::currentIndexChanged, this, [this](int index) {
    presetId_ = plan_->itemData(index).toString();
    sync();
  });
  column->addWidget(planField);

  chips_ = new QWidget(body_);
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  // The order matters: chip i sets TrainingDifficulty(i), so labels and names must follow the
  // enum's numbering.
  const QString labels[3] = {l.trainingDifficultyEasy(), l.trainingDifficultyMedium(), l.trainingDifficultyHard()};
  const char* names[3] = {"trainingDifficultyEasy", "trainingDifficultyMedium", "trainingDifficultyHard"};
  for (int i = 0; i < 3; ++i) {
    chip_[std::size_t(i)] = new core::DorvChip(labels[i], chips_);
    chip_[std::size_t(i)]->setObjectName(QString::fromLatin1(names[i]));
    connect(chip_[std::size_t(i)], &QPushButton::clicked, this, [this, i] {
      difficulty_ = TrainingDifficulty(i);
      sync();
    });
    chipRow->addWidget(chip_[std::size_t(i)]);
  }
  chipRow->addStretch(1);
  column->addWidget(chips_);

  fields_ = new QWidget(body_);
  auto* fieldColumn = new QVBoxLayout(fields_);
  fieldColumn->setContentsMargins(0, 0, 0, 0);
  fieldColumn->setSpacing(8);
  // Position ties these labels to CustomValues: field i edits custom value i, and draftCustom()
  // treats indexes 3 and 4 as rounds and sets. Moving a label alone would put it over another
  // value.
  const QString fieldLabels[6] = {l.trainingPrepSeconds(), l.trainingWorkSeconds(), l.trainingRestSeconds(),
                                  l.trainingRounds(),      l.trainingSets(),        l.trainingSetBreakSeconds()};
  for (int i = 0; i < 6; ++i) {
    auto* field = new core::DorvTextField(typed_[i]);
    field->setObjectName(QStringLiteral("trainingField%1").arg(i));
    // The pattern accepts digits and also an empty field, so a number can be cleared before a new
    // one is typed. It sets no limit on length, which leaves empty and very long texts to
    // safeInt() in draftCustom().
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* wrapped = new core::DorvFormField(field, fields_);
    wrapped->setLabel(fieldLabels[i]);
    fieldColumn->addWidget(wrapped);
    field_[std::size_t(i)] = field;
  }
  column->addWidget(fields_);

  auto* apply = new core::DorvFilledButton(l.apply_setting(), body_);
  apply->setObjectName(QStringLiteral("trainingApply"));
  apply->setIconName(QStringLiteral("check"));
  apply->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The draft is handed over before the overlay is closed, since draftCustom() reads the live
  // field widgets. With onApply unset the button just closes the sheet.
  connect(apply, &QPushButton::clicked, this, [this] {
    if (onApply) onApply(presetId_, difficulty_, draftCustom());
    platform::ui::closeOverlay(this);
  });
  column->addWidget(apply);
  // sync() needs the chips and fields built above. The show() after it is there because Qt does
  // not at once show a child created under a parent that is already visible, as on a rebuild.
  sync();
  body_->show();
}

// Reads the field widgets, so build() must have run first. The fields exist even while another
// plan hides them. Rounds and sets, indexes 3 and 4, pass 1 to safeInt() as its last argument; the
// four values in seconds pass 0.
CustomValues TrainingSettingsSheet::draftCustom() const {
  CustomValues out = current_;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = safeInt(field_[i]->text(), current_[i], i == 3 || i == 4 ? 1 : 0);
  return out;
}

void TrainingSettingsSheet::sync() {
  const bool custom = presetId_ == kCustomPresetId;
  chips_->setVisible(!custom);
  fields_->setVisible(custom);
  for (int i = 0; i < 3; ++i) {
    core::DorvChip* chip = chip_[std::size_t(i)];
    // A checkable button flips its own state on a click, so pressing the chosen chip would uncheck
    // it; setting each chip from difficulty_ puts it back. With difficulty_ at 1, chip 1 is
    // checked and chips 0 and 2 are not. setChecked() has no effect before setCheckable(true).
    chip->setCheckable(true);
    chip->setChecked(int(difficulty_) == i);
    chip->setIconName(int(difficulty_) == i ? QStringLiteral("check") : QString());
  }
}

void openTrainingSettings(TrainingScreen* screen) {
  TrainingEngine* engine = screen->engine();
  if (!engine) return;
  // The sheet works on copies of the engine's choice, so closing it without Apply changes nothing
  // in the engine.
  auto* sheet = new TrainingSettingsSheet(engine->presetId(), engine->difficulty(), engine->customValues(),
                                          screen->languageCode(), screen);
  const platform::async::Borrowed<TrainingScreen> alive(screen);
  sheet->onApply = [alive](const QString& id, TrainingDifficulty difficulty, const CustomValues& custom) {
    if (!alive || !alive->engine()) return;
    alive->engine()->applyChoice(id, difficulty, custom);
    // onApply runs inside the Apply button's click handler, before that handler closes the
    // settings sheet. The delay of 0 ms puts the information sheet after the close call, and the
    // screen is checked again because it may be gone by then.
    platform::async::defaultScheduler().after(0ms, [alive] {
      if (alive) alive->openInfo(true);
    });
  };
  platform::ui::SheetOptions options = core::AppTheme::at(screen).sheetOptions();
  options.maxHeightFraction = 0.92;
  platform::ui::showModalSheet(screen, sheet, options);
}

// ---- information --------------------------------------------------------------------------------

TrainingInfoSheet::TrainingInfoSheet(const TrainingPreset& preset, std::function<QString()> languageCode,
                                     bool showAcknowledgeButton, QString soundsSilentReason, QWidget* parent)
    : QWidget(parent),
      preset_(preset),
      languageCode_(std::move(languageCode)),
      acknowledge_(showAcknowledgeButton),
      soundsSilentReason_(std::move(soundsSilentReason)) {
  setObjectName(QStringLiteral("trainingInfoSheet"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  core::onLanguageChange(this, [this] { build(); });
  core::onThemeChange(this, [this] { build(); });
}

void TrainingInfoSheet::build() {
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  layout()->addWidget(body_);
  // preset_ is a reference, so the preset passed to the constructor has to outlive the sheet: each
  // rebuild reads its texts and links again.
  const TrainingPreset& preset = preset_;
  const bool showAcknowledgeButton = acknowledge_;
  const QWidget* context = this;
  const l10n::AppLocalizations& l = core::l10nOf(context);
  const core::AppColors c = core::AppColorsX::col(context);
  const QString language = core::l10nOf(this).localeName().section(QLatin1Char('_'), 0, 0).toLower();
  // The locale's language part is used first, for example en from en_GB; the callback is asked
  // only when that part is empty.
  const PresetLocalizedCopy copy = presetCopy(preset, language.isEmpty() ? languageCode_() : language);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(10);
  // The background is mixed first because readableOn() is given it, not the page's colour, as the
  // ground for the text.
  const QColor pillBack = blend(c.background, c.accent, 0.12);
  QLabel* pill =
      text(copy.shortTitle, 13, QFont::Bold, readableOn(c.accent, pillBack, 4.5), QStringLiteral("trainingInfoPill"));
  pill->setWordWrap(false);
  pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 4px 12px; }")
                          .arg(readableOn(c.accent, pillBack, 4.5).name(), pillBack.name()));
  column->addWidget(pill, 0, Qt::AlignLeft);
  column->addWidget(text(copy.title, 22, QFont::ExtraBold, c.text, QStringLiteral("trainingInfoTitle")));
  column->addWidget(
      text(copy.description, 15, QFont::Normal, c.textSecondary, QStringLiteral("trainingInfoDescription")));

  auto* inner = new QWidget;
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(0, 0, 0, 0);
  innerColumn->setSpacing(8);
  innerColumn->addWidget(
      text(l.trainingQuickGuide(), 16, QFont::Bold, c.text, QStringLiteral("trainingQuickGuideHeading")));
  innerColumn->addWidget(
      text(copy.quickGuide, 14, QFont::Normal, c.textSecondary, QStringLiteral("trainingQuickGuide")));
  if (!copy.details.isEmpty()) {
    innerColumn->addSpacing(6);
    innerColumn->addWidget(
        text(l.trainingDetails(), 16, QFont::Bold, c.text, QStringLiteral("trainingDetailsHeading")));
    innerColumn->addWidget(text(copy.details, 14, QFont::Normal, c.textSecondary, QStringLiteral("trainingDetails")));
  }
  if (!preset.researchLinks.isEmpty()) {
    innerColumn->addSpacing(6);
    innerColumn->addWidget(
        text(l.trainingResearch(), 16, QFont::Bold, c.text, QStringLiteral("trainingResearchHeading")));
    int i = 0;
    for (const TrainingResearchLink& link : preset.researchLinks) {
      auto* row = new QPushButton;
      row->setObjectName(QStringLiteral("trainingLink%1").arg(i++));
      row->setFlat(true);
      row->setCursor(Qt::PointingHandCursor);
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(0, 6, 0, 6);
      auto* icon = new core::MaterialIcon(QStringLiteral("open_in_new"), 18, c.accent, row);
      // The icon and title lie on top of the button, so they are made transparent to the mouse and
      // the whole row acts as one button.
      icon->setAttribute(Qt::WA_TransparentForMouseEvents);
      QLabel* title = text(link.title, 14, QFont::DemiBold, c.accent, QStringLiteral("trainingLinkTitle"));
      title->setAttribute(Qt::WA_TransparentForMouseEvents);
      // Caps the title at two lines of its font plus 2 pixels: a line spacing of 17 gives 36.
      title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
      rowLayout->addWidget(icon, 0, Qt::AlignTop);
      rowLayout->addWidget(title, 1);
      row->setMinimumHeight(36);
      row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
      const QUrl url(link.url);
      // The URL is copied into the handler. The sheet's destructor ends lifetime_, so the token
      // tells a launch still running that the sheet has gone.
      connect(row, &QPushButton::clicked, this,
              [this, url] { platform::async::detach(openResearchLink(this, lifetime_.token(), url)); });
      innerColumn->addWidget(row);
    }
  }
  auto* card = new core::DorvCard(inner, body_);
  card->setObjectName(QStringLiteral("trainingInfoCard"));
  card->setPadding(QMargins(16, 14, 16, 14));
  column->addWidget(card);
  // The reason is the text read when the sheet was opened; a rebuild translates the sentence
  // around it but shows the same reason.
  if (!soundsSilentReason_.isEmpty())
    column->addWidget(text(l.trainingSoundsOff(soundsSilentReason_), 13, QFont::Normal, c.textSecondary,
                           QStringLiteral("trainingSoundsOff")));
  if (showAcknowledgeButton) {
    auto* understood = new core::DorvFilledButton(l.trainingUnderstood(), body_);
    understood->setObjectName(QStringLiteral("trainingUnderstood"));
    understood->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(understood, &QPushButton::clicked, this, [this] { platform::ui::closeOverlay(this); });
    column->addWidget(understood);
  }
  body_->show();
}

void openTrainingInfo(TrainingScreen* screen, bool showAcknowledgeButton) {
  TrainingEngine* engine = screen->engine();
  if (!engine) return;
  const platform::async::Borrowed<TrainingScreen> alive(screen);
  // The sheet keeps the language callback, so it goes through the borrowed pointer and answers sk
  // once the screen is gone.
  auto* sheet = new TrainingInfoSheet(
      presetById(engine->presetId()), [alive] { return alive ? alive->languageCode() : QStringLiteral("sk"); },
      showAcknowledgeButton, screen->soundsSilentReason(), screen);
  platform::ui::SheetOptions options = core::AppTheme::at(screen).sheetOptions();
  options.maxHeightFraction = 0.92;
  platform::ui::showModalSheet(screen, sheet, options);
}

}  // namespace dorv::training

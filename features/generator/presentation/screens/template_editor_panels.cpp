/*
 * Builds the widgets of the template editor outside its canvas: the info step, the photo
 * introduction and the bottom panels of the canvas steps. The first two are built once with the
 * editor and later filled through pointers such as introError_ and mapCard_. The panels are built
 * from scratch out of the model's current template whenever updatePanel finds a changed key, so
 * they keep nothing of their own. A button or slider calls the model, and the refresh after the
 * model's updated signal shows the result. Whoever may not edit gets the same panels with the
 * editing controls disabled or left out, as editable_ says.
 */
#include "features/generator/presentation/screens/template_editor_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/progress_indicator.h"
#include "core/utils/text_cut.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/generator_style.h"
#include "features/generator/presentation/generator_texts.h"
#include "features/generator/presentation/screens/template_editor_widgets.h"
#include "features/generator/presentation/widgets/template_overlay_painter.h"
#include "features/routes/presentation/widgets/route_map_cards.h"

namespace dorv::generator {

using l10n::AppLocalizations;
using platform::async::AliveToken;
using platform::async::Task;

namespace {

// The widest the info column grows, in pixels; on a wider page the stretches on both sides take up
// the rest.
constexpr int kInfoMaxWidth = 640;
// Only fills in the text of the lens line. WallGeometry is not handed this number here, so
// changing it alters what the panel says and not what is calculated.
constexpr int kLensDefault = 18;
constexpr int kNameMaxCodePoints = 60;

}  // namespace

// The info step: the template's name and its place on the wall map.
QWidget* TemplateEditorScreen::infoStep() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  auto* content = new QWidget;
  auto* outer = new QHBoxLayout(content);
  outer->setContentsMargins(16, 16, 16, 16);
  auto* column = new QWidget;
  column->setMaximumWidth(kInfoMaxWidth);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  auto* nameBox = new QWidget;
  auto* nv = new QVBoxLayout(nameBox);
  nv->setContentsMargins(0, 0, 0, 0);
  nv->setSpacing(12);
  nv->addWidget(titleWithInfo(QStringLiteral("tedNameQuestion"), l.tedNameQuestion(), l.tedNameHelp(), c));
  nameField_ = new core::DorvTextField;
  nameField_->setObjectName(QStringLiteral("tedNameField"));
  nameField_->setPlaceholderText(l.tedNameHint());
  nameField_->addAction(platform::ui::Icon(QStringLiteral("label"), 20, c.textSecondary).toQIcon(),
                        QLineEdit::LeadingPosition);
  // Filling the field does not reach the model: setText emits textChanged but not textEdited, the
  // signal connected below.
  nameField_->setText(model_->current().name);
  connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    // At most 60 code points: an emoji or a letter outside the basic plane counts once, and
    // no pair of it is ever split.
    const QString kept = core::cutAtCodePoint(typed, kNameMaxCodePoints);
    // Written back only when something was cut, because setText moves the cursor to the end and
    // would disturb typing in the middle of a name. It emits no textEdited, so this handler is not
    // entered again and setName has to be called by hand.
    if (kept != typed) nameField_->setText(kept);
    setName(kept);
  });
  nv->addWidget(nameField_);
  auto* nameCard = new core::DorvCard(nameBox);
  nameCard->setObjectName(QStringLiteral("tedNameCard"));
  nameCard->setPadding(QMargins(18, 16, 18, 18));
  v->addWidget(nameCard);

  auto* mapBox = new QWidget;
  auto* mv = new QVBoxLayout(mapBox);
  mv->setContentsMargins(0, 0, 0, 0);
  mv->setSpacing(12);
  mv->addWidget(titleWithInfo(QStringLiteral("tedMapQuestion"), l.tedMapQuestion(), l.tedMapHelp(), c));
  // Starts without a picture or a position; updateInfo sets both at each refresh of the info step,
  // once the wall is known.
  mapImage_ =
      new routes::editor::RouteMapPositionImage(QString(), std::nullopt, std::nullopt, [this](double x, double y) {
        // The info step is built once and kept while the permission may change, so the permission
        // is asked at the moment of the tap and not when the view is built.
        if (!editable_ || !model_ || !model_->loaded()) return;
        // Both coordinates are stored in one change. updateInfo shows a position only when both
        // are there, so storing one alone would leave the map without a mark.
        model_->changed(model_->current().copyWith({.mapX = x, .mapY = y}));
      });
  mapImage_->setObjectName(QStringLiteral("tedMapImage"));
  mapImage_->setCornerRadii(12, 12);
  mapImage_->setAspectLimits(0.4, 3);
  mv->addWidget(mapImage_);
  auto* mapCard = new core::DorvCard(mapBox);
  mapCard->setObjectName(QStringLiteral("tedMapCard"));
  mapCard->setPadding(QMargins(18, 16, 18, 18));
  // Kept so that updateInfo can hide the whole card, question included, for a wall without a map
  // picture.
  mapCard_ = mapCard;
  v->addWidget(mapCard);
  v->addStretch(1);
  outer->addStretch(1);
  // With stretches of 1, 100 and 1 the column takes nearly the whole width of a narrow page. Once
  // it has reached its maximum width, the two equal stretches share what is left and keep it
  // centred.
  outer->addWidget(column, 100);
  outer->addStretch(1);
  QWidget* view = scroller(content);
  view->setObjectName(QStringLiteral("tedInfoStep"));
  return view;
}

// The photo step before a photo is chosen: how to take it, what went wrong, the picker.
QWidget* TemplateEditorScreen::photoIntro() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 16, 16, 16);
  v->setSpacing(14);
  auto* howBox = new QWidget;
  auto* hv = new QVBoxLayout(howBox);
  hv->setContentsMargins(0, 0, 0, 0);
  hv->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(sizedIcon(QStringLiteral("add_a_photo"), 26, QColor::fromRgba(kGeneratorAccent)), 0, Qt::AlignTop);
  head->addWidget(label(QStringLiteral("tedHowToTitle"), l.tedHowToTitle(), 16, QFont::Bold, c.text), 1);
  hv->addLayout(head);
  hv->addWidget(bullet(QStringLiteral("1"), l.tedHow1(), c));
  hv->addWidget(bullet(QStringLiteral("2"), l.tedHow2(), c));
  hv->addWidget(bullet(QStringLiteral("3"), l.tedHow3(), c));
  hv->addWidget(hint(QStringLiteral("tedHowExif"), l.tedHowExif(), c));
  auto* how = new core::DorvCard(howBox);
  how->setObjectName(QStringLiteral("tedHowCard"));
  QColor tint = c.card;
  const QColor accent = QColor::fromRgba(kGeneratorAccent);
  // Mixes 94 parts of the card's colour with 6 parts of the accent, channel by channel. A card
  // channel of 1.0 and an accent channel of 0.5 give 0.94 + 0.03 = 0.97. The result is opaque, as
  // fromRgbF sets full alpha when none is given.
  tint = QColor::fromRgbF(tint.redF() * 0.94 + accent.redF() * 0.06, tint.greenF() * 0.94 + accent.greenF() * 0.06,
                          tint.blueF() * 0.94 + accent.blueF() * 0.06);
  how->setColour(tint);
  how->setPadding(QMargins(18, 16, 18, 18));
  v->addWidget(how);
  // Empty until updateIntro gives it a text. photoPanel names its own error label the same, and
  // this view stays alive behind the canvas, so a search by that name from the screen can meet
  // either label.
  introError_ = label(QStringLiteral("tedPhotoError"), QString(), 14, QFont::Medium, QColor::fromRgba(core::kErrorRed));
  v->addWidget(introError_);
  auto* busy = new QWidget;
  busy->setObjectName(QStringLiteral("tedPreparing"));
  auto* bv = new QVBoxLayout(busy);
  bv->setSpacing(10);
  bv->addWidget(new core::CircularProgressIndicator(28, 3), 0, Qt::AlignHCenter);
  QLabel* preparing = label(QStringLiteral("tedPreparingText"), l.tedPreparing(), 14, QFont::Normal, c.textSecondary);
  preparing->setAlignment(Qt::AlignCenter);
  bv->addWidget(preparing);
  // updateIntro shows the spinner while the model is busy and the pick button only when it is not,
  // so the two are never seen together. Without the right to edit the button stays hidden in both
  // cases.
  introBusy_ = busy;
  v->addWidget(busy);
  auto* pick = new core::DorvSoftButton(l.tedPickPhoto(), QStringLiteral("photo_library"));
  pick->setObjectName(QStringLiteral("tedPickPhoto"));
  // Nobody waits for the detached task. Its progress and its failure come back as the model's busy
  // and photoError, which updateIntro reads.
  pick->setOnPressed([this] {
    if (model_) platform::async::detach(model_->pickPhoto());
  });
  introPick_ = pick;
  v->addWidget(pick);
  v->addStretch(1);
  QWidget* view = scroller(content);
  view->setObjectName(QStringLiteral("tedPhotoIntro"));
  return view;
}

// ---- The bottom panel of each canvas step: its counts, steppers, tools and hints ----

QWidget* TemplateEditorScreen::countRow(const QString& title, const QString& help) {
  // The head row shared by the hold and grip panels: the count, the help behind the info dot and,
  // for an editor, the undo button.
  const core::AppColors c = core::AppColorsX::col(this);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedCountRow"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  QLabel* name = label(QStringLiteral("tedCountTitle"), title, 16, QFont::Bold, c.text);
  name->setWordWrap(false);
  h->addWidget(name, 1);
  auto* info = new core::InfoDot(help, title);
  info->setObjectName(QStringLiteral("tedCountHelp"));
  h->addWidget(info);
  if (editable_) {
    // The Ctrl+Z shortcut set up in the constructor finds this button by its object name and
    // clicks it. Under another name the shortcut would do nothing, and without the right to edit
    // there is no button to find.
    auto* undo = new TextButton(QStringLiteral("tedUndo"), core::l10nOf(this).tedUndo(), QStringLiteral("undo"));
    // Set once for the life of the row. The panel's key contains whether undoDepth is above 0, so
    // the row is built again when the first step is recorded or the last one undone; going from 3
    // to 2 needs no new row.
    undo->setEnabled(model_->undoDepth() > 0);
    connect(undo, &QAbstractButton::clicked, this, [this] {
      if (model_) model_->undoHolds();
    });
    h->addWidget(undo);
  }
  return row;
}

// Shows the count to everyone and the tools, the detection button and its last result to an
// editor. While a detection runs, its seconds are part of the panel's key, so the whole panel is
// built again each time that number changes.
QWidget* TemplateEditorScreen::holdsPanel() {
  const AppLocalizations& l = core::l10nOf(this);
  const WallTemplate& t = model_->current();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tedHoldsPanel"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  const QString help =
      editable_ ? l.tedDotHelp() + QStringLiteral("\n\n") + l.tedDrawHelp() + QStringLiteral("\n\n") + l.tedEraseHelp()
                : l.tedHoldsAll();
  v->addWidget(countRow(l.tedHoldsCount(t.holds.size()), help));
  // Without the right to edit the panel ends with the count; everything below changes holds.
  if (!editable_) return box;
  v->addWidget(holdTools());
  const bool running = model_->detecting();
  auto* detect =
      new core::DorvSoftButton(running ? l.tedDetecting(QString::number(model_->detectSeconds())) : l.tedDetectAll(),
                               QStringLiteral("auto_fix_high"));
  detect->setObjectName(QStringLiteral("tedDetectAll"));
  // Without an action while a detection runs: the button shows itself disabled.
  if (!running) detect->setOnPressed([this] { detectAll(); });
  v->addWidget(detect);
  // Stays empty when there is nothing to tell, and then no label is added that would leave a gap
  // in the panel.
  QString note;
  switch (model_->detectNote()) {
    case TemplateEditorModel::DetectNote::none:
      break;
    case TemplateEditorModel::DetectNote::restored:
      note = l.tedDetectRestored();
      break;
    case TemplateEditorModel::DetectNote::done:
      note = l.tedDetectDone(model_->detectedCount());
      break;
    case TemplateEditorModel::DetectNote::failed:
      note = l.holdScanFailed();
      break;
  }
  if (!note.isEmpty()) v->addWidget(hint(QStringLiteral("tedDetectNote"), note, core::AppColorsX::col(this)));
  return box;
}

// Serves both grip steps, which differ only in colour, texts and the grip they count. The number
// in the title follows each tap because the panel's key holds the count of either grip.
QWidget* TemplateEditorScreen::gripPanel(HoldGrip grip) {
  const AppLocalizations& l = core::l10nOf(this);
  const WallTemplate& t = model_->current();
  const bool easy = grip == HoldGrip::easy;
  auto* box = new QWidget;
  box->setObjectName(easy ? QStringLiteral("tedEasyPanel") : QStringLiteral("tedHardPanel"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  const int n = t.countWhere([grip](const TemplateHold& h) { return h.grip == grip; });
  const QString help = !editable_ ? l.tedGripView() : easy ? l.tedGripTapEasy() : l.tedGripTapHard();
  v->addWidget(countRow(easy ? l.tedEasyCount(n) : l.tedHardCount(n), help));
  auto* legend = new TemplateLegend(QColor::fromRgba(easy ? kTemplateEasy : kTemplateHard),
                                    easy ? l.tedEasyLegend() : l.tedHardLegend());
  legend->setObjectName(QStringLiteral("tedGripLegend"));
  v->addWidget(legend);
  // Only the hard step has the Generate button, so only there the panel also says what still
  // stands in the way of it.
  if (!easy) v->addWidget(zonesStatus(true));
  return box;
}

// Tells what the template still lacks, or that it is complete. The zones step passes false and is
// told that the zones are done; the hard step, the last one, passes true and is told that the
// template is ready.
QWidget* TemplateEditorScreen::zonesStatus(bool last) {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedZonesStatus"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  // The amber reads on the dark panel; on the light one its darker shade keeps the text legible.
  const QColor amber = QColor::fromRgba(core::AppColorsX::isDark(this) ? kGeneratorAmber : kGeneratorAmberOnLight);
  QLabel* text;
  // The map place is asked for only once missing() is empty. A template that lacks both a zone and
  // its map place first lists the gaps, and the sentence about the map follows when those are
  // filled.
  if (t.missing().isEmpty() && model_->needsMap()) {
    text = label(QStringLiteral("tedStatusText"), l.tedNeedMapPlace(), 14, QFont::Bold, amber);
  } else if (!t.missing().isEmpty()) {
    text = label(QStringLiteral("tedStatusText"), l.tedStillMissing(GeneratorTexts::genMissingList(l, t)), 14,
                 QFont::Bold, amber);
  } else {
    // The tick is added before the text so that it stands to its left; in the two amber cases the
    // row holds the text alone.
    h->addWidget(sizedIcon(QStringLiteral("check_circle"), 20, QColor::fromRgba(kTemplateDone)), 0, Qt::AlignTop);
    text =
        label(QStringLiteral("tedStatusText"), last ? l.tedTemplateReady() : l.tedZonesDone(), 14, QFont::Bold, c.text);
  }
  h->addWidget(text, 1);
  return row;
}

// A value between a minus and a plus button. The name is a prefix for the parts: "tedTotal" gives
// tedTotalMinus, tedTotalValue and tedTotalPlus, so it has to be unique within a panel.
QWidget* TemplateEditorScreen::stepper(const QString& name, const QString& text, std::function<void()> minus,
                                       std::function<void()> plus, std::function<void()> tap) {
  const core::AppColors c = core::AppColorsX::col(this);
  auto* row = new QWidget;
  row->setObjectName(name);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(2);
  auto* less = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("remove"), 20, c.text));
  less->setObjectName(name + QStringLiteral("Minus"));
  less->setEnabled(editable_);
  // The function is called without asking whether it is set, and an empty std::function throws
  // when called. Callers must therefore pass both minus and plus, even where the buttons are
  // disabled.
  connect(less, &QAbstractButton::clicked, this, [minus] { minus(); });
  // The value gets an empty function instead of tap when nothing may be edited, so it has no
  // number dialog to open.
  auto* value = new TappableValue(editable_ ? std::move(tap) : std::function<void()>());
  value->setObjectName(name + QStringLiteral("Value"));
  value->setText(text);
  value->setFont(generatorFont(15, QFont::Bold));
  setTextColour(value, c.text);
  value->setAlignment(Qt::AlignCenter);
  // Keeps the plus button in its place when a longer or shorter number is shown, as long as the
  // text fits in 64 pixels.
  value->setMinimumWidth(64);
  auto* more = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("add"), 20, c.text));
  more->setObjectName(name + QStringLiteral("Plus"));
  more->setEnabled(editable_);
  connect(more, &QAbstractButton::clicked, this, [plus] { plus(); });
  h->addWidget(less);
  h->addWidget(value);
  h->addWidget(more);
  return row;
}

// Lists the length of the whole wall and then each section with its length and angle. Every
// control reads the values the panel was built with and hands the model a new one; profileKey
// covers all of them, so the next panel starts from the changed values.
QWidget* TemplateEditorScreen::sectionsPanel() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  // Worked out once and used for both the height above the ground and the camera warning below.
  const WallGeometry geometry(t);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tedSectionsPanel"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* totalRow = new QHBoxLayout;
  totalRow->setSpacing(6);
  totalRow->addWidget(label(QStringLiteral("tedTotalTitle"), l.tedTotalHeight(), 15, QFont::Bold, c.text), 1);
  // Copied into the buttons' functions, as t refers into the model and its template may have
  // changed by the time of a click. Each press moves the length by 0.1: from 4.0 the plus button
  // asks for 4.1, the panel is built again, and the next press asks for 4.2.
  const double total = t.totalLengthM();
  totalRow->addWidget(stepper(
      QStringLiteral("tedTotal"), meters(total), [this, total] { model_->setTotal(total - 0.1); },
      [this, total] { model_->setTotal(total + 0.1); },
      [this, total] {
        // The t inside this function is the set of texts, not the template of the same name
        // outside it.
        askThen([](const AppLocalizations& t) { return t.tedTotalHeightAlong(); }, total,
                [this](double metres) { model_->setTotal(metres); });
      }));
  totalRow->addWidget(new core::InfoDot(l.tedSectionsHelp(), l.tedStepSections()));
  v->addLayout(totalRow);
  v->addWidget(hint(QStringLiteral("tedFromGround"), l.tedFromGround(meters(geometry.totalHeight())), c));
  // The warning only informs: all controls below it work the same without a solved camera.
  if (!geometry.camSolved()) {
    QLabel* warn = hint(QStringLiteral("tedGeometryWarn"), l.tedGeometryWarn(), c);
    setTextColour(warn, QColor::fromRgba(core::AppColorsX::isDark(this) ? kGeneratorAmber : kGeneratorAmberOnLight));
    v->addWidget(warn);
  }
  auto* line = new QWidget;
  line->setObjectName(QStringLiteral("tedSectionsDivider"));
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  {
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, c.divider);
    line->setPalette(pal);
  }
  v->addWidget(line);
  const int count = int(t.sections.size());
  // Runs from the last section to the first, so the list stands as the wall does, with the ceiling
  // on top. Three sections are added as 2, 1, 0 and titled 3, 2, 1.
  for (int i = count - 1; i >= 0; --i) {
    const WallSection s = t.sections[i];
    // A lone section is tested first, because its index 0 would otherwise make it the floor one.
    // With three sections index 0 is the floor, 2 the ceiling and 1 the middle.
    const QString where = count == 1       ? l.tedWhereWhole()
                          : i == 0         ? l.tedWhereFloor()
                          : i == count - 1 ? l.tedWhereCeiling()
                                           : l.tedWhereMiddle();
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(
        label(QStringLiteral("tedSectionTitle%1").arg(i), l.tedSectionTitle(i + 1, where), 14, QFont::Bold, c.text), 1);
    // The length controls pass no angle and the slider below passes no length, so each changes one
    // value and leaves the other as it is. The section s is a copy, so these functions do not
    // depend on the model's list staying in place.
    first->addWidget(stepper(
        QStringLiteral("tedSection%1").arg(i), meters(s.length),
        [this, i, s] { model_->setSection(i, s.length - 0.1, std::nullopt); },
        [this, i, s] { model_->setSection(i, s.length + 0.1, std::nullopt); },
        [this, i, s] {
          askThen([i](const AppLocalizations& t) { return t.tedSectionLength(i + 1); }, s.length,
                  [this, i](double metres) { model_->setSection(i, metres, std::nullopt); });
        }));
    // The last remaining section cannot be removed, so the button appears from two sections on.
    if (editable_ && count >= 2) {
      auto* merge = new platform::ui::IconButton(
          platform::ui::Icon(QStringLiteral("delete_outline"), 20, c.textSecondary), l.tedMerge());
      merge->setObjectName(QStringLiteral("tedMergeSection%1").arg(i));
      connect(merge, &QAbstractButton::clicked, this, [this, i] { model_->removeSection(i); });
      first->addWidget(merge);
    }
    v->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    QLabel* angle =
        label(QStringLiteral("tedSectionAngle%1").arg(i), angleText(l, s.angleDeg), 14, QFont::Medium, c.text);
    angle->setWordWrap(false);
    // The same width in every row lines the sliders up, however long the angle's text is.
    angle->setFixedWidth(150);
    second->addWidget(angle);
    auto* slider = new platform::ui::Slider;
    slider->setObjectName(QStringLiteral("tedSectionSlider%1").arg(i));
    themeSlider(slider);
    // 21 divisions of 5 degrees from -30 to 75.
    slider->setRange(0, 21);
    // Shows the nearest mark: 12 degrees give (12 + 30) / 5 = 8.4 and so position 8, which stands
    // for 10 degrees, while the label keeps the stored angle. This must come before the
    // connections below, or placing the knob would itself commit the rounded angle.
    slider->setValue(int(std::lround(
        (std::clamp(s.angleDeg, TemplateEditorModel::kMinAngle, TemplateEditorModel::kMaxAngle) + 30) / 5)));
    slider->setEnabled(editable_);
    // Committed when let go: the panel is built again after each change.
    auto commit = [this, i, slider] { model_->setSection(i, std::nullopt, -30.0 + 5.0 * slider->value()); };
    connect(slider, &QAbstractSlider::sliderReleased, this, commit);
    // A step by key or wheel does not hold the knob down, so it is committed at once. During a
    // drag nothing is sent until the release, since building the panel again would take the slider
    // from under the finger.
    connect(slider, &QAbstractSlider::valueChanged, this, [slider, commit](int) {
      if (!slider->isSliderDown()) commit();
    });
    second->addWidget(slider, 1);
    v->addLayout(second);
  }
  // At kMaxSections the button is left out rather than disabled.
  if (editable_ && count < TemplateEditorModel::kMaxSections) {
    auto* add = new TextButton(QStringLiteral("tedAddSection"), l.tedAddSlope(), QStringLiteral("add"));
    connect(add, &QAbstractButton::clicked, this, [this] { model_->addSection(); });
    v->addWidget(add, 0, Qt::AlignLeft);
  }
  return box;
}

// Sets the radius of the reach circle, by slider or from the geometry. The circle's position has
// no control here.
QWidget* TemplateEditorScreen::reachPanel() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tedReachPanel"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* title = new QHBoxLayout;
  title->setSpacing(8);
  title->addWidget(sizedIcon(QStringLiteral("accessibility_new"), 22, QColor::fromRgba(kTemplateReach)));
  title->addWidget(label(QStringLiteral("tedReachTitle"), l.tedStepReach(), 15, QFont::Bold, c.text), 1);
  title->addWidget(new core::InfoDot(l.tedReachHelp(), l.tedStepReach()));
  v->addLayout(title);
  auto* slider = new platform::ui::Slider;
  slider->setObjectName(QStringLiteral("tedReachSlider"));
  themeSlider(slider);
  // Thousandths of the photo width from 0.05 to 0.75.
  slider->setRange(50, 750);
  // A radius of 0.18 becomes position 180, and commit turns 180 back into 0.18; a finer 0.1234 is
  // shown at 123. As with the angles, the knob is placed before anything is connected.
  slider->setValue(
      int(std::lround(std::clamp(t.reach.r, TemplateEditorModel::kMinReach, TemplateEditorModel::kMaxReach) * 1000)));
  slider->setEnabled(editable_);
  // The divisor must be a double: as an integer division every position from 50 to 750 would come
  // out as 0.
  auto commit = [this, slider] { model_->setReach(slider->value() / 1000.0); };
  connect(slider, &QAbstractSlider::sliderReleased, this, commit);
  connect(slider, &QAbstractSlider::valueChanged, this, [slider, commit](int) {
    if (!slider->isSliderDown()) commit();
  });
  v->addWidget(slider);
  if (editable_) {
    auto* fit = new TextButton(QStringLiteral("tedReachDefault"), l.tedReachDefault(), QStringLiteral("restart_alt"));
    // Reads the template at the moment of the click. The panel's key holds the reach's radius but
    // not its x and y, so the point may have moved since this button was built.
    connect(fit, &QAbstractButton::clicked, this, [this] {
      const WallTemplate& now = model_->current();
      model_->setReach(WallGeometry(now).radiusForMeters(now.reach.x, now.reach.y));
    });
    v->addWidget(fit, 0, Qt::AlignLeft);
  }
  return box;
}

// The tool and the dot size belong to the screen and not to the model, so no model signal follows
// a change and refreshView is called here by hand. Both are in the panel's key, which is how the
// new selection comes to be drawn.
QWidget* TemplateEditorScreen::holdTools() {
  const AppLocalizations& l = core::l10nOf(this);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedHoldTools"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  auto* tools = new platform::ui::SegmentedButtons;
  tools->setObjectName(QStringLiteral("tedToolSelector"));
  tools->setColours(generatorControlColours(core::AppColorsX::col(this)));
  // The order matters: a segment's position is cast to HoldTool and back, so it must be the number
  // of its tool in that enum.
  tools->setSegments({{l.tedToolDot(), platform::ui::Icon(QStringLiteral("radio_button_unchecked"), 18)},
                      {l.tedToolDraw(), platform::ui::Icon(QStringLiteral("gesture"), 18)},
                      {l.tedToolErase(), platform::ui::Icon(QStringLiteral("backspace"), 18)}});
  tools->setSelection({int(tool_)});
  connect(tools, &platform::ui::SegmentedButtons::selectionChanged, this, [this](const QSet<int>& selection) {
    // An empty selection names no tool, and the current one stays.
    if (selection.isEmpty()) return;
    const auto next = HoldTool(*selection.begin());
    if (next == tool_) return;
    tool_ = next;
    // Done before the refresh, so that the canvas does not enter the new tool with a stroke begun
    // in the old one.
    canvas_->resetStroke();
    refreshView();
  });
  h->addWidget(tools);
  // Sizes concern dots only. The chosen 0, 1 or 2 goes to the model's tapHold with each tap that
  // sets a hold.
  if (tool_ == HoldTool::dot) {
    for (int size = 0; size < 3; ++size) {
      auto* button = new TemplateDotSizeButton(size, size == dotSize_);
      connect(button, &QAbstractButton::clicked, this, [this, size] {
        dotSize_ = size;
        refreshView();
      });
      h->addWidget(button);
    }
  }
  h->addStretch(1);
  return row;
}

// Tells which camera and lens the photo was taken with and offers to replace or crop it. It is
// built only for a template that has a photo; until then photoIntro takes its place.
QWidget* TemplateEditorScreen::photoPanel() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tedPhotoPanel"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);

  // The camera line.
  const bool facts = t.focal35.value_or(0) > 0 || t.focalMm.value_or(0) > 0 || t.camMake || t.camModel;
  auto* camera = new QHBoxLayout;
  camera->setSpacing(8);
  camera->addWidget(sizedIcon(QStringLiteral("photo_camera"), 20, c.textSecondary));
  QString cameraText = l.tedNoLens();
  // A focal length of 0 counts as not known. A make or a model alone is enough for the camera
  // line.
  if (facts) {
    ExifInfo exif;
    exif.make = t.camMake;
    exif.model = t.camModel;
    exif.focalMm = t.focalMm;
    exif.focal35 = t.focal35;
    cameraText = exif.describe(l.tedEquivAbbr());
  }
  camera->addWidget(label(QStringLiteral("tedCameraLine"), cameraText, 14, QFont::Bold, c.text), 1);
  v->addLayout(camera);

  // The lens line.
  const bool lensKnown = t.focal35.value_or(0) > 0 || t.focalMm.value_or(0) > 0;
  // Needs a focal length, unlike the camera line. A photo that stores only the make is described
  // by it above, while this line still names the default of 18.
  const QString lens =
      lensKnown ? l.tedLensKnown(qint64(std::lround(WallGeometry(t).focal35()))) : l.tedLensDefault(kLensDefault);
  v->addWidget(hint(QStringLiteral("tedLensLine"), lens, c));

  // The wide-lens switch.
  if (editable_ || t.wideLens) {
    // Without the right to edit the row appears only when the switch is on, and then as a disabled
    // one that tells how the template is set.
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* check = new ThemedCheckBox(l.tedWideLensTitle());
    check->setObjectName(QStringLiteral("tedWideLens"));
    check->setFont(generatorFont(14, QFont::Medium));
    setTextColour(check, c.text);
    // Set before toggled is connected, so building the panel does not write to the template.
    check->setChecked(t.wideLens);
    check->setEnabled(editable_);
    connect(check, &QCheckBox::toggled, this, [this](bool on) {
      if (model_ && model_->loaded() && editable_) model_->changed(model_->current().copyWith({.wideLens = on}));
    });
    row->addWidget(check, 1);
    auto* dot = new core::InfoDot(l.tedWideLensHelp(), l.tedWideLensTitle());
    dot->setObjectName(QStringLiteral("tedWideLensInfo"));
    row->addWidget(dot);
    v->addLayout(row);
  }

  const auto error = model_->photoError();
  // This is where a failed replacement is told, as the earlier photo is still there and the
  // introduction is not shown. Every error but openFailed reads as a failed upload, so a new
  // PhotoError value would need a text of its own here and in updateIntro.
  if (error != TemplateEditorModel::PhotoError::none) {
    v->addWidget(label(QStringLiteral("tedPhotoError"),
                       error == TemplateEditorModel::PhotoError::openFailed
                           ? l.tedPhotoOpenFailed(model_->photoErrorReason())
                           : l.tedPhotoUploadFailed(),
                       14, QFont::Medium, QColor::fromRgba(core::kErrorRed)));
  }

  if (editable_) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* replace = new core::DorvSoftButton(l.tedReplacePhoto(), QStringLiteral("flip_camera_ios"));
    replace->setObjectName(QStringLiteral("tedReplacePhoto"));
    // Without an action while a photo is being worked on. Busy is in the panel's key, so the
    // button gets its action back when the work ends.
    if (!model_->busy()) replace->setOnPressed([this] { photoSheet(); });
    row->addWidget(replace, 1);
    auto* crop = new core::DorvSoftButton(l.tedCropPhoto(), QStringLiteral("crop"));
    crop->setObjectName(QStringLiteral("tedCropPhoto"));
    // Cropping also needs a photo to work on; otherwise the button is shown without an action.
    if (!model_->busy() && t.hasPhoto())
      crop->setOnPressed([this] {
        if (model_) platform::async::detach(model_->cropPhoto());
      });
    row->addWidget(crop, 1);
    auto* dot = new core::InfoDot(l.tedReplaceHint(), l.tedReplacePhoto());
    dot->setObjectName(QStringLiteral("tedReplaceInfo"));
    row->addWidget(dot);
    v->addLayout(row);
  }
  return box;
}

}  // namespace dorv::generator

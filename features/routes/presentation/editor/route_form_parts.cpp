/*
 * Builds the widgets that route forms share and runs their date and photo picking. The section
 * builders are free functions: each fills a widget from the values passed in and reports changes
 * through callbacks, leaving the form to hold the data. The scale toggle, the date tile and the
 * section slot keep state of their own and can be updated in place. The picking functions are
 * coroutines that answer none, or an empty list, when the user cancels; the photo ones also check
 * after each wait that the calling widget still exists.
 */
#include "features/routes/presentation/editor/route_form_parts.h"

#include "features/routes/presentation/editor/add_photos_icon.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/io/photo_picker.h"
#include "core/constants/grade_scales.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/route_tag_utils.h"
#include "core/widgets/gallery_source_sheet.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/date_time_dialogs.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/grade_table_sheet.h"
#include "core/widgets/grade_unknown_note.h"
#include "core/widgets/list_sort_bar.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "core/widgets/form_page.h"
#include "features/routes/presentation/editor/route_map_position.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/form_fields.h"
#include "platform/async/completer.h"
#include "platform/device/image_picker.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/scroll_view.h"
#include "l10n/app_localizations.h"
#include "platform/ui/completion.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::routes::editor {

using core::AppColors;
using core::AppColorsX;
using platform::async::Task;

namespace {

// Passed for both sides of the image, by the single and the multiple pick alike, so photos added
// either way arrive under the same limits.
constexpr int kPickSide = 2400;
constexpr int kPickQuality = 88;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The scale toggle

class RouteScaleToggle::Tab final : public core::KeyTapDetector {
 public:
  // The base class is constructed before label_ exists, so it starts with no child and gets the
  // label in the body. The text function sits behind a shared pointer because the language binding
  // holds it too: setLabel() can then replace it for both.
  Tab(core::LocalText label, std::function<void()> onTap, const RouteScaleToggle* toggle)
      : KeyTapDetector(nullptr, std::move(onTap)),
        toggle_(toggle),
        label_(new QLabel),
        text_(std::make_shared<core::LocalText>(std::move(label))) {
    setChild(label_);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setContentsMargins(12, 0, 12, 0);
    core::bindText(label_, [text = text_](const l10n::AppLocalizations& l) { return (*text)(l); });
    core::onThemeChange(this, [this] { restyle(); });
  }
  void setSelected(bool selected) {
    selected_ = selected;
    restyle();
  }
  bool selected() const { return selected_; }
  void setLabel(core::LocalText label) {
    *text_ = std::move(label);
    // The binding would apply the new function only at the next language change, so the text is
    // also set here.
    label_->setText((*text_)(core::l10nOf(label_)));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // An animated toggle paints the fill itself, where it slides.
    if (selected_ && !toggle_->slide_) {
      // The fill is painted before the base class runs, so whatever the base draws lies on top of
      // it.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(toggle_->fillColour());
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    KeyTapDetector::paintEvent(event);
  }

 private:
  // Derives the label's weight and colour from selected_ and the theme, so it runs whenever either
  // changes. QLabel takes its text colour from the WindowText role. The closing update() repaints
  // the tab itself, whose fill depends on the same flag.
  void restyle() {
    const AppColors c = AppColorsX::col(this);
    QFont f = label_->font();
    f.setPixelSize(12);
    f.setWeight(selected_ ? QFont::Bold : QFont::Medium);
    label_->setFont(f);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, selected_ ? c.accent : c.textSecondary);
    label_->setPalette(pal);
    update();
  }
  const RouteScaleToggle* toggle_;
  QLabel* label_;
  std::shared_ptr<core::LocalText> text_;
  bool selected_ = false;
};

// A tap only reports the wanted scale: the selection moves when the owner calls setUseV(), which
// in turn reports nothing, so the two can't call each other in a loop.
RouteScaleToggle::RouteScaleToggle(bool useV, std::function<void(bool)> onChanged, Fill fill, QWidget* parent)
    : QWidget(parent), useV_(useV), fill_(fill) {
  setObjectName(QStringLiteral("routeScaleToggle"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(0);
  // One callback serves both tabs, so each tab's closure shares it instead of holding a copy.
  auto report = std::make_shared<std::function<void(bool)>>(std::move(onChanged));
  font_ = new Tab([](const l10n::AppLocalizations& l) { return l.routeScaleFont(); },
                  [report] {
                    if (*report) (*report)(false);
                  },
                  this);
  font_->setObjectName(QStringLiteral("routeScaleFontTab"));
  v_ = new Tab([](const l10n::AppLocalizations& l) { return l.routeScaleV(); },
               [report] {
                 if (*report) (*report)(true);
               },
               this);
  v_->setObjectName(QStringLiteral("routeScaleVTab"));
  row->addWidget(font_);
  row->addWidget(v_);
  setFixedHeight(30);
  // useV_ already has this value and no animation exists yet, so the call marks the right tab and
  // places the fill without a slide.
  setUseV(useV);
  core::onThemeChange(this, [this] { update(); });
}

// fillAt_ is the fill's place between the tabs, 0 on the font tab and 1 on the V tab. Without an
// animation, or when the value is unchanged, the fill jumps to its end. This also means that
// setting the same value during a slide finishes the slide at once.
void RouteScaleToggle::setUseV(bool useV) {
  const bool changed = useV != useV_;
  useV_ = useV;
  font_->setSelected(!useV);
  v_->setSelected(useV);
  if (!slide_ || !changed) {
    if (slide_) slide_->stop();
    fillAt_ = useV ? 1 : 0;
    update();
    return;
  }
  // Starts from the current place rather than from the other end, so a change of mind halfway
  // doesn't jump: at 0.4 on the way to 1, the fill turns back from 0.4 to 0.
  slide_->start(fillAt_, useV ? 1 : 0, 150, QEasingCurve::OutCubic);
}

void RouteScaleToggle::setVLabel(core::LocalText label) { v_->setLabel(std::move(label)); }

void RouteScaleToggle::setAnimated(bool animated) {
  // slide_ doubles as the flag for animated mode, so a call that asks for the present mode does
  // nothing.
  if (animated == (slide_ != nullptr)) return;
  if (animated) {
    slide_ = new platform::ui::Animation(this);
    connect(slide_, &platform::ui::Animation::valueChanged, this, [this](double at) {
      fillAt_ = at;
      update();
    });
  } else {
    delete slide_;
    slide_ = nullptr;
  }
  // Settles the fill on the selected tab, since removing the animation may have stopped it between
  // the two. The tabs are repainted along with the toggle because the job of painting the fill
  // passes from one to the other.
  fillAt_ = useV_ ? 1 : 0;
  font_->update();
  v_->update();
  update();
}

QColor RouteScaleToggle::fillColour() const {
  const AppColors c = AppColorsX::col(this);
  // The accent fill is stronger on a dark theme, 0.22 against 0.14.
  return fill_ == Fill::card ? c.card : core::withOpacity(c.accent, AppColorsX::isDark(this) ? 0.22 : 0.14);
}

QWidget* RouteScaleToggle::fontTab() const { return font_; }
QWidget* RouteScaleToggle::vTab() const { return v_; }

QSize RouteScaleToggle::sizeHint() const { return {QWidget::sizeHint().width(), 30}; }

void RouteScaleToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  p.setPen(QPen(c.border, 1));
  p.setBrush(c.card);
  // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  if (!slide_) return;
  const QRectF from = font_->geometry();
  const QRectF to = v_->geometry();
  // Position and size are both interpolated because the tabs can differ in width. With the font
  // tab at x 2 and 60 wide, the V tab at x 62 and 40 wide and fillAt_ at 0.5, the fill lies at x
  // 32 and is 50 wide. The labels stay readable because child widgets paint over their parent.
  auto lerp = [this](double a, double b) { return a + (b - a) * fillAt_; };
  const QRectF fill(lerp(from.x(), to.x()), lerp(from.y(), to.y()), lerp(from.width(), to.width()),
                    lerp(from.height(), to.height()));
  p.setPen(Qt::NoPen);
  p.setBrush(fillColour());
  p.drawRoundedRect(fill, 8, 8);
}

// ---------------------------------------------------------------------------------------------
// The date

Task<std::optional<QDateTime>> pickRouteDate(QWidget* context, std::optional<QDateTime> initial) {
  // Read once, so the latest selectable day and the final limit on the time come from the same
  // moment, the one before the dialog opened.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate first(1980, 1, 1);
  // The dialog must open on a day inside its range. A missing date starts at today, a future one
  // is pulled back to today, and one before 1980 is moved up to the first day.
  QDate start = (initial ? *initial : now).date();
  if (start > now.date()) start = now.date();
  if (start < first) start = first;
  Task<std::optional<QDate>> picking =
      core::pickDateDialog(context, {.name = QStringLiteral("routeDate"),
                                     .first = first,
                                     .last = now.date(),
                                     .initial = start,
                                     .hint = [](const l10n::AppLocalizations& l) { return l.routeDateHint(); }});
  const std::optional<QDate> chosen = co_await picking;
  if (!chosen) co_return std::nullopt;
  // The dialog gives a day without a time, so noon is used; a shift of a few hours then keeps the
  // date. Today picked at 15:00 becomes 12:00, while today picked at 09:30 becomes 09:30 through
  // the limit below.
  QDateTime picked(*chosen, QTime(12, 0));
  // Today's date may not lie after the current moment.
  if (picked > now) picked = now;
  co_return picked;
}

RouteDatePickerTile::RouteDatePickerTile(std::optional<QDateTime> date,
                                         std::function<void(std::optional<QDateTime>)> onChanged, QWidget* parent)
    : KeyTapDetector(nullptr, {}, parent), date_(std::move(date)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("routeDateTile"));
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setSpacing(12);
  icon_ = new core::MaterialIcon(QStringLiteral("calendar_today"), 18, QColor());
  row->addWidget(icon_);
  text_ = new QLabel;
  text_->setTextFormat(Qt::PlainText);
  text_->setObjectName(QStringLiteral("routeDateText"));
  QFont f = text_->font();
  f.setPixelSize(16);
  text_->setFont(f);
  row->addWidget(text_, 1);
  auto* clear = new QToolButton;
  clear->setObjectName(QStringLiteral("routeDateClear"));
  clear->setAutoRaise(true);
  clear->setCursor(Qt::PointingHandCursor);
  clear_ = clear;
  clearIcon_ = new core::MaterialIcon(QStringLiteral("clear"), 18, QColor(), clear);
  QWidget* clearIcon = clearIcon_;
  // The icon lies on top of the button and would otherwise take its clicks.
  clearIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  clear->setFixedSize(32, 32);
  // Centres the icon: (32 - 18) / 2 = 7.
  clearIcon->move(7, 7);
  QObject::connect(clear, &QToolButton::clicked, this, [this] {
    // The tile is updated before the callback runs, so the owner already finds the cleared state.
    // setDate() itself reports nothing, which lets the form set a date without hearing it back.
    setDate(std::nullopt);
    if (onChanged_) onChanged_(std::nullopt);
  });
  row->addWidget(clear);
  setChild(body);
  setOnTap([this] {
    // The lambda captures nothing and takes its data as parameters, because a coroutine keeps
    // copies of its parameters in its frame. Captures would live in the temporary lambda, which is
    // gone once the dialog makes the coroutine wait.
    platform::async::detach([](RouteDatePickerTile* tile, platform::async::AliveToken alive,
                               std::optional<QDateTime> initial) -> Task<void> {
      Task<std::optional<QDateTime>> picking = pickRouteDate(tile, initial);
      const std::optional<QDateTime> picked = co_await picking;
      // The tile can be destroyed while the dialog is open, so the token is tested before the tile
      // is touched. A cancelled dialog leaves the old date and reports nothing.
      if (!picked || !alive) co_return;
      tile->setDate(picked);
      if (tile->onChanged_) tile->onChanged_(picked);
    }(this, lifetime_.token(), date_));
  });
  core::onLanguageChange(this, [this] { apply(); });
  core::onThemeChange(this, [this] { apply(); });
  apply();
}

// Ends the lifetime before any member is destroyed, so a pick still waiting finds its token dead.
RouteDatePickerTile::~RouteDatePickerTile() { lifetime_.end(); }

void RouteDatePickerTile::setDate(std::optional<QDateTime> date) {
  date_ = std::move(date);
  apply();
}

// The one place where the tile's look is derived from date_, the language and the theme; a change
// to any of them runs it in full.
void RouteDatePickerTile::apply() {
  const AppColors c = AppColorsX::col(this);
  icon_->setColor(date_ ? c.accent : c.textMuted);
  clearIcon_->setColor(c.textMuted);
  text_->setText(date_ ? core::shortDate(this, *date_) : core::l10nOf(this).routeDateUnknown());
  QPalette pal = text_->palette();
  pal.setColor(QPalette::WindowText, date_ ? c.text : c.textMuted);
  text_->setPalette(pal);
  clear_->setVisible(date_.has_value());
  clear_->setToolTip(core::l10nOf(this).routeDateClear());
  // With a date, the 32-pixel clear button sets the row's height and the padding drops to 4 on its
  // sides. Without one, the text line stands alone and gets 14 above and below.
  if (QLayout* l = child() ? child()->layout() : nullptr)
    l->setContentsMargins(16, date_ ? 4 : 14, date_ ? 4 : 16, date_ ? 4 : 14);
  update();
}

void RouteDatePickerTile::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  p.setPen(QPen(c.border, 1));
  p.setBrush(c.card);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  // Qt allows one active painter on a widget, so this one must end before the base class paints.
  p.end();
  KeyTapDetector::paintEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Photo action button

PhotoActionButton::PhotoActionButton(const QString& icon, const QString& tooltip, std::function<void()> onTap,
                                     QColor colour, QWidget* parent)
    : QWidget(parent), icon_(icon), onTap_(std::move(onTap)), colour_(std::move(colour)) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setFixedSize(44, 44);
  // An empty callback makes the button inert: it takes no focus, keeps the arrow cursor and is
  // drawn muted. This is settled at construction for the button's whole life.
  setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (icon_ == QLatin1String("add_photo_alternate")) {
    // Adding a photo shows the tool bar's add-photos artwork, not the font's glyph.
    addPhotos_ = new AddPhotosIcon(colour_, 17.6, this);
    addPhotos_->setObjectName(QStringLiteral("photoActionAddPhotosIcon"));
    // The artwork covers the whole button, so clicks must pass through it.
    addPhotos_->setAttribute(Qt::WA_TransparentForMouseEvents);
    addPhotos_->setGeometry(rect());
  }
  core::onThemeChange(this, [this] {
    // The artwork keeps the colour it was given, so the muted one has to be handed over again
    // after a theme change. The painted glyph reads its colour on each repaint.
    if (addPhotos_) addPhotos_->setColour(onTap_ ? colour_ : AppColorsX::col(this).textMuted);
    update();
  });
}

void PhotoActionButton::trigger() {
  if (onTap_) onTap_();
}

void PhotoActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  p.setPen(Qt::NoPen);
  p.setBrush(onTap_ ? core::withOpacity(colour_, 0.09) : core::withOpacity(c.border, 0.55));
  p.drawRoundedRect(QRectF(rect()), 12, 12);
  if (!addPhotos_) {
    p.setFont(core::materialIconFont(24));
    p.setPen(onTap_ ? colour_ : c.textMuted);
    // The text drawn is the icon's name, which the icon font turns into a single glyph.
    p.drawText(rect(), Qt::AlignCenter, icon_);
  }
  if (hasFocus()) {
    p.setPen(QPen(c.accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
  }
}

void PhotoActionButton::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release, and only inside the button, so dragging off before letting go cancels the
  // tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) trigger();
}

void PhotoActionButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    trigger();
    return;
  }
  // Other keys go on to the base class, so Tab and the window's shortcuts keep working.
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Map position

QWidget* routeMapPositionPicker(const QString& mapImageUrl, std::optional<double> x, std::optional<double> y,
                                std::function<void(double, double)> onTap) {
  auto* image = new RouteMapPositionImage(mapImageUrl, x, y, std::move(onTap));
  image->setObjectName(QStringLiteral("routeMapPositionPicker"));
  image->setCornerRadii(16, 16);
  image->setAspectLimits(0.4, 3);
  return image;
}

QWidget* routeMapPositionSection(const QString& mapImageUrl, std::optional<double> x, std::optional<double> y,
                                 std::function<void(double, double)> onTap) {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("routeMapPositionSection"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(8);
  auto* titleSlot = new QVBoxLayout;
  column->addLayout(titleSlot);
  QPointer<QWidget> title;
  // The title takes finished strings, so a language change replaces it as a whole. The closure is
  // mutable because it keeps the current title between runs; on the first run the pointer is null
  // and the delete does nothing. The map below isn't rebuilt, so the marked point stays.
  core::onLanguageChange(section, [section, titleSlot, title]() mutable {
    delete title;
    const l10n::AppLocalizations& l = core::l10nOf(section);
    title = new core::InfoTitle(
        l.route_start_position_on_wall(),
        l.route_start_position_description() + QStringLiteral("\n\n") + l.route_start_position_tap_hint());
    title->setObjectName(QStringLiteral("routeMapPositionTitle"));
    titleSlot->addWidget(title);
  });
  column->addWidget(routeMapPositionPicker(mapImageUrl, x, y, std::move(onTap)));
  return section;
}

// ---------------------------------------------------------------------------------------------
// Generator chip, online dot

QWidget* generatorTagChip() {
  auto* chip = new core::DorvChip(QString());
  chip->setObjectName(QStringLiteral("routeGeneratorTagChip"));
  chip->setIconName(QStringLiteral("auto_awesome"));
  // The chip only informs: it can't be clicked or toggled, and routeTagChips() adds it without a
  // handler. Screen readers get a text of their own below in place of the visible label.
  chip->setEnabled(false);
  chip->setCheckable(false);
  core::bindText(chip, [](const l10n::AppLocalizations& l) { return l.routeGeneratorTag(); });
  core::onLanguageChange(chip, [chip] { chip->setAccessibleName(core::l10nOf(chip).routeGeneratorTagLocked()); });
  return chip;
}

// The online flag is fixed at construction, so a changed status needs a new dot. The theme affects
// only the offline colour.
AuthorOnlineDot::AuthorOnlineDot(bool online, QWidget* parent) : QWidget(parent), online_(online) {
  setObjectName(QStringLiteral("authorOnlineDot"));
  setFixedSize(11, 11);
  core::onThemeChange(this, [this] { update(); });
}

void AuthorOnlineDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(online_ ? QColor::fromRgba(0xFF10B981) : AppColorsX::col(this).textMuted);
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---------------------------------------------------------------------------------------------
// Sections

QLabel* routeSectionLabel(std::function<QString(const l10n::AppLocalizations&)> text, const QString& objectName) {
  QLabel* label = core::themedLabel(15, QFont::Bold, &AppColors::text);
  label->setObjectName(objectName);
  core::bindText(label, std::move(text));
  return label;
}

// The section is a snapshot of the state passed in. The chips and the toggle report through the
// actions, and a new grade list or note appears when the owner builds the section again.
QWidget* routeGradeSection(const GradeSectionState& state, const GradeSectionActions& actions,
                           RouteScaleToggle::Fill fill) {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("routeGradeSection"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->addWidget(routeSectionLabel([](const l10n::AppLocalizations& l) { return l.routeGrade(); },
                                    QStringLiteral("routeGradeLabel")));
  head->addStretch(1);
  auto* info = new core::InfoDotButton([section] { platform::async::detach(core::showGradeTableSheet(section)); });
  info->setObjectName(QStringLiteral("routeGradeInfo"));
  head->addWidget(info);
  head->addSpacing(8);
  head->addWidget(new RouteScaleToggle(state.useV, actions.switchScale, fill));
  column->addLayout(head);

  auto* chipsRow = new QWidget;
  chipsRow->setObjectName(QStringLiteral("routeGradeChips"));
  auto* chips = new QHBoxLayout(chipsRow);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(8);
  for (const QString& grade : gradeChips(state.useV)) {
    auto* chip = new core::DorvChip(grade);
    chip->setObjectName(QStringLiteral("gradeChip_") + grade);
    chip->setChecked(grade == state.grade);
    QObject::connect(chip, &QPushButton::clicked, chip, [choose = actions.choose, grade, chip] {
      // A click on a checked chip would uncheck it, so tapping the current grade again puts the
      // mark back. setChecked() doesn't emit clicked, so the handler isn't entered twice.
      chip->setChecked(true);
      if (choose) choose(grade);
    });
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  // The chips scroll sideways by wheel or drag, without a scroll bar under them.
  auto* scroll = new platform::ui::ScrollView(Qt::Horizontal);
  scroll->setObjectName(QStringLiteral("routeGradeChipsScroll"));
  scroll->setWidget(chipsRow);
  scroll->setFixedHeight(52);
  chipsRow->setAutoFillBackground(false);
  column->addWidget(scroll);
  // Both conditions are needed: the flag lets the owner keep a closed note away, and the grade
  // test limits the note to an unknown grade.
  if (state.showUnknownNote && core::GradeScales::isUnknown(state.grade)) {
    auto* note = new core::GradeUnknownNote(actions.closeNote);
    note->setObjectName(QStringLiteral("routeGradeUnknownNote"));
    column->addWidget(note);
  }
  return section;
}

QWidget* routeTagChips(const QStringList& tags, bool withGenerator, std::function<void(QStringList)> onChanged) {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("routeTagsSection"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(routeSectionLabel([](const l10n::AppLocalizations& l) { return l.routeTags(); },
                                      QStringLiteral("routeTagsLabel")));
  auto* wrap = new QWidget;
  auto* flow = new platform::ui::FlowLayout(wrap, 8, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const QString& key : routeFormTagKeys()) {
    auto* chip = new core::DorvChip(QString());
    chip->setObjectName(QStringLiteral("routeTag_") + key);
    chip->setChecked(tags.contains(key));
    core::bindText(chip,
                   [key](const l10n::AppLocalizations& l) { return core::RouteTagUtils::localizedLabel(l, key); });
    QObject::connect(chip, &QPushButton::clicked, chip, [tags, key, onChanged](bool checked) {
      // Each click starts from the list the section was built with, so the caller builds it anew
      // after a change for the next click to count on. With [a, b], unchecking a reports [b]. Tags
      // that have no chip here stay in the list untouched.
      QStringList next = tags;
      if (checked) {
        // The check avoids a duplicate, while removeAll() below clears every copy should the list
        // already hold some.
        if (!next.contains(key)) next.append(key);
      } else {
        next.removeAll(key);
      }
      if (onChanged) onChanged(next);
    });
    flow->addWidget(chip);
  }
  if (withGenerator) flow->addWidget(generatorTagChip());
  column->addWidget(wrap);
  return section;
}

// Each switch copies the rules that the section was built with, changes one of them and reports
// the whole set, so the caller gets a complete value rather than a difference. onChanged is
// required here. The first two cards' texts are read once, not bound to the language.
QWidget* routeRuleCards(const RuleSwitches& rules, std::function<void(RuleSwitches)> onChanged) {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("routeRulesSection"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const l10n::AppLocalizations& l = core::l10nOf(section);
  auto* matching =
      new core::RuleSwitchCard(QStringLiteral("back_hand"), l.compBoulderNoMatching(),
                               l.route_no_matching_description(), rules.noMatching, [rules, onChanged](bool on) {
                                 RuleSwitches next = rules;
                                 next.noMatching = on;
                                 onChanged(next);
                               });
  matching->setObjectName(QStringLiteral("routeRuleNoMatching"));
  auto* feet = new core::RuleSwitchCard(QStringLiteral("directions_walk"), l.allFeetLabel(), l.allFeetDescription(),
                                        rules.feet.allFeet, [rules, onChanged](bool on) {
                                          RuleSwitches next = rules;
                                          // Both feet switches go through the feet value's own
                                          // operations, which return it whole, so neither switch
                                          // sets a single flag directly.
                                          next.feet = rules.feet.withAllFeet(on);
                                          onChanged(next);
                                        });
  feet->setObjectName(QStringLiteral("routeRuleAllFeet"));
  auto* campus = new core::CampusSwitchCard(rules.feet.campus, [rules, onChanged](bool on) {
    RuleSwitches next = rules;
    next.feet = rules.feet.withCampus(on);
    onChanged(next);
  });
  campus->setObjectName(QStringLiteral("routeRuleCampus"));
  column->addWidget(matching);
  column->addWidget(feet);
  column->addWidget(campus);
  return section;
}

QString routeFormRefusalText(const l10n::AppLocalizations& l, RouteFormRefusal refusal) {
  switch (refusal) {
    case RouteFormRefusal::needName:
      return l.routeSaveNeedName();
    case RouteFormRefusal::needTag:
      return l.routeSaveNeedTag();
    case RouteFormRefusal::checkFields:
      return l.routeSaveCheckFields();
    case RouteFormRefusal::needPhoto:
      return l.routeSaveNeedPhoto();
  }
  // The switch names its cases without a default, which lets the compiler point out a refusal
  // added later. This return serves a value outside the enumeration.
  return l.routeSaveCheckFields();
}

Task<std::optional<platform::device::PickedImage>> pickRoutePhoto(QWidget* context) {
  // The form can be closed during either wait, so the widget is held by a reference that turns
  // empty and is tested before each later use.
  const platform::async::Borrowed<QWidget> host(context);
  Task<bool> choosing =
      core::chooseGallerySource(context, {QStringLiteral("routePhotoSourceSheet"),
                                          [](const l10n::AppLocalizations& l) { return l.compPhotosPortraitHint(); },
                                          QStringLiteral("routePhotoPortraitHint")});
  const bool chosen = co_await choosing;
  if (!chosen || !host) co_return std::nullopt;
  const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(host);
  // Looked up before the wait because the localization is read through the host. If the host is
  // gone when an error arrives, this text is still at hand.
  const QString generic = core::l10nOf(host).errorGeneric();
  // Held apart from the host: a form can disappear while its window remains, and the error can
  // then still be shown there.
  const platform::async::Borrowed<QWidget> window(host->window());
  try {
    Task<std::optional<platform::device::PickedImage>> picking =
        picker->pickImage({kPickSide, kPickSide, kPickQuality});
    const std::optional<platform::device::PickedImage> picked = co_await picking;
    if (!picked || !host) co_return std::nullopt;
    co_return picked;
  } catch (...) {
    // A failed pick ends here. The user sees a note, and the caller gets none, just as after a
    // cancelled pick.
    const std::exception_ptr error = std::current_exception();
    if (window)
      core::showDorvNote(window, host ? core::userErrorText(host, error) : generic,
                         core::DorvNoteOptions{.error = true});
  }
  co_return std::nullopt;
}

Task<QList<platform::device::PickedImage>> pickRoutePhotos(QWidget* context, int room) {
  // With no room left, neither the source sheet nor the picker is opened.
  if (room <= 0) co_return {};
  const platform::async::Borrowed<QWidget> host(context);
  Task<bool> choosing =
      core::chooseGallerySource(context, {QStringLiteral("routePhotoSourceSheet"),
                                          [](const l10n::AppLocalizations& l) { return l.compPhotosPortraitHint(); },
                                          QStringLiteral("routePhotoPortraitHint")});
  const bool chosen = co_await choosing;
  if (!chosen || !host) co_return {};
  const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(host);
  const QString generic = core::l10nOf(host).errorGeneric();
  // Read now for the same reason as the generic text: it must not depend on the host after the
  // wait.
  const QString tooMany = core::l10nOf(host).compMaxPhotos();
  const platform::async::Borrowed<QWidget> window(host->window());
  try {
    Task<QList<platform::device::PickedImage>> picking = picker->pickMultiImage({kPickSide, kPickSide, kPickQuality});
    const QList<platform::device::PickedImage> picked = co_await picking;
    if (!host) co_return {};
    // Too many picks are shortened, not refused: five photos with room for three give the note and
    // the first three. A list that fits is returned whole.
    if (picked.size() > room && window) core::showDorvNote(window, tooMany);
    co_return picked.mid(0, room);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (window)
      core::showDorvNote(window, host ? core::userErrorText(host, error) : generic,
                         core::DorvNoteOptions{.error = true});
  }
  co_return {};
}

// ---------------------------------------------------------------------------------------------

SectionSlot::SectionSlot(const QString& objectName, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  setObjectName(objectName);
  layout_->setContentsMargins(0, 0, 0, 0);
}

void SectionSlot::setContent(QWidget* content) {
  if (content_) {
    // The old content is deleted later because a rebuild can start from a click inside it, and
    // that widget must survive its own signal. Hiding it takes it out of the layout at once.
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  if (content_) {
    layout_->addWidget(content_);
    // Shown at once, not on a later turn: whoever rebuilt the section may look at it now.
    content_->show();
  }
  // Null content hides the slot, so an empty section leaves no gap in the form.
  setVisible(content_ != nullptr);
  // Comes last, once content and visibility are settled, since both affect the slot's height.
  core::relayoutUp(this);
}

}  // namespace dorv::routes::editor

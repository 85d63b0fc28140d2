/*
 * Builds the page on which the generator's settings are edited, and keeps it a plain view of what
 * is stored. The constructor creates one card per setting and keeps pointers to the controls in
 * Parts. refresh() then copies the watched settings into settings_, and apply() writes them into
 * those controls. A user's edit travels the other way: a handler changes a copy of the settings
 * and passes it through set() or change() to the onChanged callback, leaving settings_ as it is
 * until the next refresh. open() pushes the page and waits for its result, which close() supplies:
 * nothing for the back button, "draw" for the draw chip.
 */
#include "features/generator/presentation/screens/generator_options_screen.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <any>
#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/text_styles.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/widgets/option_previews.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "features/generator/presentation/generator_style.h"
#include "l10n/app_localizations.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/controls.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"

namespace dorv::generator {

using core::LocalText;
using l10n::AppLocalizations;

namespace {

// The slider holds integers, so a real range is cut into 1000 steps. For the band width, 0.08 to
// 0.8, one step is 0.00072; for the feet angle, 10 to 90, it is 0.08.
constexpr int kSliderScale = 1000;  // continuous sliders run on whole thousandths

platform::ui::ControlColours controlColours(const QWidget* w) {
  return generatorControlColours(core::AppColorsX::col(w));
}

// Sets size, weight and colour now and again after each theme change, because the palette holds a
// finished colour that would otherwise stay that of the old theme. If both flags are set, accent
// wins over secondary.
void paintText(QLabel* label, int pixelSize, QFont::Weight weight, bool accent = false, bool secondary = false) {
  auto restyle = [label, pixelSize, weight, accent, secondary] {
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    const core::AppColors c = core::AppColorsX::col(label);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, accent ? c.accent : secondary ? c.textSecondary : c.text);
    label->setPalette(pal);
  };
  restyle();
  core::onThemeChange(label, restyle);
}

// Returns a label without a parent; the layout it is added to gives it one. Plain text format
// keeps characters such as "<" in a translation from being read as markup.
QLabel* textLabel(LocalText text, int pixelSize = 14, QFont::Weight weight = QFont::Normal, bool secondary = false) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  core::bindText(label, std::move(text));
  paintText(label, pixelSize, weight, false, secondary);
  return label;
}

// The shuffle button of a section: selected and tinted while on.
class RandomToggle final : public platform::ui::IconButton {
 public:
  RandomToggle(std::function<void(bool)> onChanged, QWidget* parent = nullptr)
      : IconButton(platform::ui::Icon(QStringLiteral("shuffle"), 20), QString(), parent),
        onChanged_(std::move(onChanged)) {
    setCheckable(true);
    setBoxSize(34);
    // Qt has already flipped the checked state of a checkable button when clicked arrives, so the
    // old state is taken from value_. With value_ false, a click puts the button back to unchecked
    // and reports true; the button turns on once apply() calls setRandom(true). The reset comes
    // before the callback because the callback may lead straight to a refresh, whose new value a
    // later reset would undo.
    connect(this, &QAbstractButton::clicked, this, [this] {
      const bool was = value_;
      setValue(was);  // the page shows what is stored
      if (onChanged_) onChanged_(!was);
    });
    core::onLanguageChange(this, [this] { restyle(); });
    core::onThemeChange(this, [this] { restyle(); });
  }
  // Does not report anything: the callback hangs on clicked, which setChecked() does not emit.
  // apply() can therefore call this on each refresh without causing a new edit.
  void setValue(bool on) {
    value_ = on;
    setChecked(on);
    restyle();
  }
  bool value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The tint is painted first so that the icon lies on top of it. The painter lives only inside
    // this block, since it must be finished before the base class paints on the same widget.
    if (value_) {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      QColor tint = core::AppColorsX::col(this).accent;
      tint.setAlphaF(core::AppColorsX::isDark(this) ? 0.22f : 0.14f);
      p.setPen(Qt::NoPen);
      p.setBrush(tint);
      p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
    IconButton::paintEvent(event);
  }

 private:
  // Icon colour and tooltip both depend on value_, so this runs after a change of value, theme or
  // language. The accessible name copies the tooltip, which lets a screen reader tell on from off.
  void restyle() {
    const core::AppColors c = core::AppColorsX::col(this);
    setIcon(platform::ui::Icon(QStringLiteral("shuffle"), 20, value_ ? c.accent : c.textSecondary));
    const AppLocalizations& l = core::l10nOf(this);
    setToolTip(value_ ? l.optRandomOn() : l.optRandom());
    setAccessibleName(toolTip());
  }
  std::function<void(bool)> onChanged_;
  // The stored state as last given by setValue(), in contrast to isChecked(), which Qt changes by
  // itself on a click.
  bool value_ = false;
};

// A card with a header (icon tile, title, info button, random toggle, trailing view) over its
// children; while random, the children are dimmed and take no input.
class Section final : public core::DorvCard {
 public:
  // The key becomes part of the object names, so "density" gives genOptSection_density,
  // genOptBody_density and so on. trailing may be null, and an empty onRandom means that the
  // section gets no shuffle button. The title parameter is moved into title_, so the code below
  // has to read title_.
  Section(const QString& key, const QString& icon, LocalText title,
          std::function<QString(const AppLocalizations&)> help, QWidget* trailing, std::function<void(bool)> onRandom)
      : core::DorvCard(nullptr), title_(std::move(title)), help_(std::move(help)) {
    setObjectName(QStringLiteral("genOptSection_") + key);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* tile = new QLabel;
    tile->setFixedSize(30, 30);
    tile->setAlignment(Qt::AlignCenter);
    auto paintTile = [tile, icon] {
      const core::AppColors c = core::AppColorsX::col(tile);
      // The pixmap has 60 by 60 real pixels at a device pixel ratio of 2, so the painter works in
      // 30 by 30 logical units and the tile stays sharp on dense screens.
      QPixmap pm(30 * 2, 30 * 2);
      pm.setDevicePixelRatio(2);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      QColor tint = c.accent;
      tint.setAlphaF(core::AppColorsX::isDark(tile) ? 0.22f : 0.12f);
      p.setPen(Qt::NoPen);
      p.setBrush(tint);
      p.drawRoundedRect(QRectF(0, 0, 30, 30), 8, 8);
      platform::ui::Icon(icon, 18, c.accent).paint(p, QRectF(0, 0, 30, 30));
      // The painter has to be finished before the pixmap is handed to the label, because a pixmap
      // should not be copied while it is being painted on.
      p.end();
      tile->setPixmap(pm);
    };
    paintTile();
    core::onThemeChange(tile, paintTile);
    header->addWidget(tile);
    auto* titleLabel = new QLabel;
    titleLabel->setObjectName(QStringLiteral("genOptSectionTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    core::bindText(titleLabel, title_);
    paintText(titleLabel, 15, QFont::Bold);
    header->addWidget(titleLabel, 1);
    info_ = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("info_outline"), 20));
    info_->setObjectName(QStringLiteral("genOptInfo_") + key);
    info_->setBoxSize(34);
    core::onThemeChange(info_, [this] {
      info_->setIcon(
          platform::ui::Icon(QStringLiteral("info_outline"), 20, core::AppColorsX::col(info_).textSecondary));
    });
    // The tooltip contains the section's title, so the title function is evaluated with the same
    // localizations as the sentence around it; the two cannot end up in different languages.
    core::onLanguageChange(info_, [this] {
      const AppLocalizations& l = core::l10nOf(info_);
      info_->setToolTip(l.optWhatItDoes(title_(l)));
      info_->setAccessibleName(info_->toolTip());
    });
    connect(info_, &QAbstractButton::clicked, this, [this] { showHelp(); });
    header->addWidget(info_);
    // Without a callback random_ stays null, and setRandom() then returns at once, so such a
    // section is never dimmed.
    if (onRandom) {
      random_ = new RandomToggle(std::move(onRandom));
      random_->setObjectName(QStringLiteral("genOptRandom_") + key);
      header->addWidget(random_);
    }
    if (trailing) header->addWidget(trailing);
    column->addLayout(header);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("genOptBody_") + key);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 12, 0, 0);
    bodyLayout_->setSpacing(8);
    column->addWidget(body_);
    // The body stays hidden until body() is called, so a section without content, such as the zone
    // one, shows its header alone and not the 12 pixels of margin above an empty body.
    body_->hide();
    setChild(inner);
  }

  // Asking for the layout also makes the body visible, so call this only to add content.
  QVBoxLayout* body() {
    body_->show();
    return bodyLayout_;
  }
  void setRandom(bool on) {
    if (!random_) return;
    random_->setValue(on);
    // apply() calls this on every refresh, mostly with an unchanged value. The toggle is updated
    // each time, but the effect, the event filters and the focus policies are touched only when
    // the state really changes.
    if (on == dimmed_) return;
    dimmed_ = on;
    if (on) {
      // The widget takes ownership of the effect, and setting a null effect later deletes it, so
      // no pointer to it is kept.
      auto* effect = new QGraphicsOpacityEffect(body_);
      effect->setOpacity(0.35);
      body_->setGraphicsEffect(effect);
    } else {
      body_->setGraphicsEffect(nullptr);
    }
    body_->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    // Nor does any pointer or key event that reaches them some other way.
    for (QWidget* w : body_->findChildren<QWidget*>()) {
      // The loop reaches the children at any depth, but only those that exist at this moment.
      // Content added while the body is dimmed would miss the filter and keep its focus policy, so
      // a body has to be filled before setRandom(true).
      if (on) {
        w->installEventFilter(this);
      } else {
        w->removeEventFilter(this);
      }
      if (on) {
        if (w->focusPolicy() != Qt::NoFocus) {
          // The policy is remembered before it is overwritten, so each control later gets back its
          // own. Widgets that took no focus anyway are not recorded and stay as they are.
          policies_.insert(w, w->focusPolicy());
          w->setFocusPolicy(Qt::NoFocus);
          // A new policy does not take away focus that is already held. Without this, the control
          // that had the focus would remain the focus widget while dimmed.
          if (w->hasFocus()) w->clearFocus();
        }
      } else if (policies_.contains(w)) {
        w->setFocusPolicy(policies_.value(w));
      }
    }
    // The entries belong to one dimmed period. Dropping them avoids keeping pointers to widgets
    // that may be gone by the next one, when the policies are read afresh.
    if (!on) policies_.clear();
  }
  bool isDimmed() const { return dimmed_; }

 protected:
  // Returning true stops the event before the child sees it. Events not listed, such as paint,
  // resize and those for language or palette, have to pass, or the dimmed controls would no longer
  // redraw or restyle themselves.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!dimmed_) return core::DorvCard::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return core::DorvCard::eventFilter(watched, event);
    }
  }

 private:
  // The help is handed on as a function and evaluated for the dialog, not when the section is
  // built. This matters for the shape, start and feet sections, whose help functions read
  // settings_ and choose between several texts.
  void showHelp() {
    QBoxLayout* layout = nullptr;
    QWidget* content = core::dialogColumn(this, &layout);
    content->setObjectName(QStringLiteral("genOptHelpDialog"));
    // Both follow a change of language while the dialog is open.
    layout->addWidget(core::dialogTitle(this, title_));
    layout->addWidget(core::dialogBody(this, LocalText(help_)));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The label comes from the toolkit and not from the app's localizations, so the function
    // ignores its argument. The dialog's result is not read here; the button only closes it.
    buttons->addWidget(core::dialogTextButton(LocalText([](const AppLocalizations&) { return core::toolkitOkLabel(); }),
                                              QVariant(true), QStringLiteral("genOptHelpOk")));
    layout->addLayout(buttons);
    core::showAppDialog(this, content);
  }

  LocalText title_;
  std::function<QString(const AppLocalizations&)> help_;
  platform::ui::IconButton* info_ = nullptr;
  RandomToggle* random_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  bool dimmed_ = false;
  // Focus policies of the body's widgets from before the dimming; filled by setRandom(true) and
  // emptied by setRandom(false).
  QHash<QWidget*, Qt::FocusPolicy> policies_;
};

// A choice chip without a check mark: tinted and bolder while selected; a tap is always reported.
class Choice final : public platform::ui::Chip {
 public:
  Choice(LocalText label, std::function<void()> onTap, const QString& icon = {}) : Chip(QString()) {
    setCheckable(true);
    if (!icon.isEmpty()) setLeadingIcon(platform::ui::Icon(icon, 16));
    core::bindText(this, std::move(label));
    // As with the shuffle button, Qt's own flip is undone before the tap is reported. A tap on the
    // chip that is already selected is reported too, which the draw chip needs: with a custom
    // shape selected, a tap on it has to start a new drawing.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
      setChecked(selected_);  // the page shows what is stored
      if (onTap) onTap();
    });
    core::onThemeChange(this, [this] { restyle(); });
    restyle();
  }
  // The only way to change the selection. It emits no clicked signal, so writing the stored state
  // does not come back as a tap.
  void setSelected(bool selected) {
    selected_ = selected;
    setChecked(selected);
    restyle();
  }
  bool selected() const { return selected_; }

 private:
  void restyle() {
    setColours(controlColours(this));
    QFont f = font();
    f.setWeight(selected_ ? QFont::Bold : QFont::Normal);
    setFont(f);
  }
  // The selection as stored; a click restores the checked state from it.
  bool selected_ = false;
};

// The label, then "1" | "2" with exactly one selected.
class OneTwoRow final : public QWidget {
 public:
  OneTwoRow(const QString& name, LocalText label, std::function<void(int)> onChanged) {
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(textLabel(std::move(label)), 1);
    buttons_ = new platform::ui::SegmentedButtons;
    buttons_->setObjectName(name + QStringLiteral("Buttons"));
    buttons_->setSegments({{QStringLiteral("1")}, {QStringLiteral("2")}});
    buttons_->setFixedWidth(112);
    row->addWidget(buttons_);
    // Segment indexes start at 0 and the values at 1, so index 1 reports 2. value_ is not changed
    // here: it waits for setValue(), which brings the stored number.
    connect(buttons_, &platform::ui::SegmentedButtons::selectionChanged, this,
            [this, onChanged = std::move(onChanged)](const QSet<int>& selection) {
              // Two cases must not be reported: an empty selection, which has no element to read,
              // and a change made by setValue() itself, which would send the stored value back as
              // an edit.
              if (selection.isEmpty() || applying_) return;
              const int chosen = *selection.begin() + 1;
              if (chosen != value_ && onChanged) onChanged(chosen);
            });
    core::onThemeChange(this, [this] { buttons_->setColours(controlColours(this)); });
  }
  void setValue(int value) {
    // value_ is set before the selection changes, so the handler compares with the new number. Any
    // value other than 2 is shown as "1".
    value_ = value;
    applying_ = true;
    buttons_->setSelection({value == 2 ? 1 : 0});
    applying_ = false;
  }
  platform::ui::SegmentedButtons* buttons() const { return buttons_; }

 private:
  platform::ui::SegmentedButtons* buttons_;
  int value_ = 1;
  // True only while setValue() changes the selection, to tell this from a tap by the user.
  bool applying_ = false;
};

// The label in a 130-wide column, then a continuous slider.
class LabeledSlider final : public QWidget {
 public:
  // max must be greater than min, since setValue() divides by their difference. onChanged receives
  // values in the caller's own unit, not slider steps.
  LabeledSlider(const QString& name, double min, double max, std::function<void(double)> onChanged)
      : min_(min), max_(max) {
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel;
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFixedWidth(130);
    paintText(label_, 13, QFont::Normal, false, true);
    row->addWidget(label_);
    slider_ = new platform::ui::Slider;
    slider_->setObjectName(name + QStringLiteral("Slider"));
    slider_->setRange(0, kSliderScale);
    row->addWidget(slider_, 1);
    // Maps a step back to the range: for 0.08 to 0.8, step 500 gives 0.08 + 0.72 * 500 / 1000 =
    // 0.44. The product is a double before the division, so nothing is cut off.
    connect(slider_, &QAbstractSlider::valueChanged, this, [this, onChanged = std::move(onChanged)](int v) {
      if (onChanged) onChanged(min_ + (max_ - min_) * v / kSliderScale);
    });
    core::onThemeChange(this, [this] { slider_->setColours(controlColours(this)); });
  }
  // Bound once; the texts follow the language.
  void setLabel(LocalText text) { core::bindText(label_, std::move(text)); }
  // A label whose text also follows the value.
  void setLabelText(const QString& text) { label_->setText(text); }
  void setValue(double value) {
    // The inverse of the mapping in the handler: 50 in the range 10 to 90 gives 0.5 and so step
    // 500. A value outside the range is shown at the nearer end.
    const double t = (std::clamp(value, min_, max_) - min_) / (max_ - min_);
    // Signals are blocked because a stored value rarely falls exactly on a step. Without this,
    // merely showing it would report the rounded value as an edit.
    const QSignalBlocker block(slider_);
    // While the user holds the handle it is left alone; a refresh caused by the drag would
    // otherwise move it under the pointer.
    if (!slider_->isSliderDown()) slider_->setValue(int(std::lround(t * kSliderScale)));
  }
  platform::ui::Slider* slider() const { return slider_; }

 private:
  double min_;
  double max_;
  QLabel* label_;
  platform::ui::Slider* slider_;
};

// Listens to clicked and not to toggled, so setChecked() in apply() is not reported. Unlike the
// shuffle button, the switch keeps its flipped state after a click until the next apply() writes
// the stored one. onToggled is called without a test and must not be empty.
platform::ui::Switch* trailingSwitch(const QString& name, std::function<void(bool)> onToggled) {
  auto* sw = new platform::ui::Switch;
  sw->setObjectName(name);
  sw->setCheckable(true);
  QObject::connect(sw, &QAbstractButton::clicked, sw, [onToggled = std::move(onToggled)](bool on) { onToggled(on); });
  core::onThemeChange(sw, [sw] {
    const core::AppColors c = core::AppColorsX::col(sw);
    platform::ui::Switch::Colours colours;
    colours.thumbOn = c.accent;
    // The track is the accent colour at an alpha of 77 out of 255, about 30 percent, so the thumb
    // in full accent stands out from it.
    colours.trackOn = QColor(c.accent.red(), c.accent.green(), c.accent.blue(), 77);
    colours.focus = c.accent;
    colours.thumbOff = c.textSecondary;
    colours.trackOff = c.border;
    sw->setColours(colours);
  });
  return sw;
}

// The amber BETA badge beside a note.
QWidget* betaNote(LocalText note) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* badge = new QLabel;
  badge->setObjectName(QStringLiteral("genOptBeta"));
  badge->setTextFormat(Qt::PlainText);
  core::bindText(badge, [](const AppLocalizations& l) { return l.optBeta(); });
  badge->setAlignment(Qt::AlignCenter);
  badge->setContentsMargins(8, 2, 8, 2);
  // Both colours are constants of the generator's style and not of the theme, so the badge needs
  // no theme callback.
  badge->setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; font-size: 11px; font-weight: 800; }")
          .arg(generatorColourName(kGeneratorTopYellow), generatorColourName(kGeneratorInkOnYellow)));
  layout->addWidget(badge, 0, Qt::AlignTop);
  layout->addWidget(textLabel(std::move(note), 13, QFont::Normal, true), 1);
  return row;
}

// The chips are created in this order, and apply() pairs chip i with entry i, so the two must keep
// the same order. RouteShape::custom is left out because the draw chip stands for it.
constexpr RouteShape kChipShapes[] = {RouteShape::direct, RouteShape::diagonalLeft, RouteShape::diagonalRight,
                                      RouteShape::arc,    RouteShape::reverseArc,   RouteShape::zigzag};

}  // namespace

// The pointers do not own anything; the widgets belong to their Qt parents. The section builders
// must fill all the controls before the first apply(), which uses them without a null test.
// navigator is different: open() sets it, and close() copes with its absence.
struct GeneratorOptionsScreen::Parts {
  platform::router::Navigator* navigator = nullptr;
  core::FrostedAppBar* bar = nullptr;
  routes::editor::RouteScaleToggle* scale = nullptr;
  QLabel* rangeLabel = nullptr;
  platform::ui::RangeSlider* range = nullptr;
  platform::ui::Switch* dyno = nullptr;
  platform::ui::Switch* campus = nullptr;
  platform::ui::Switch* zone = nullptr;
  Section* density = nullptr;
  DensityPreview* densityPreview = nullptr;
  platform::ui::Slider* densitySlider = nullptr;
  QLabel* densityValue = nullptr;
  Section* shape = nullptr;
  ShapePreview* shapePreview = nullptr;
  QList<Choice*> shapeChips;
  Choice* drawChip = nullptr;
  Section* band = nullptr;
  BrushPreview* brush = nullptr;
  LabeledSlider* corridor = nullptr;
  LabeledSlider* bulge = nullptr;
  Section* feetAngle = nullptr;
  TrianglePreview* triangle = nullptr;
  LabeledSlider* angle = nullptr;
  Section* start = nullptr;
  OneTwoRow* hands = nullptr;
  OneTwoRow* feetN = nullptr;
  Section* tops = nullptr;
  OneTwoRow* topCount = nullptr;
  Choice* feetAll = nullptr;
  Choice* feetTracking = nullptr;
};

GeneratorOptionsScreen::GeneratorOptionsScreen(OnChanged onChanged, QWidget* parent)
    : ConsumerWidget(parent), onChanged_(std::move(onChanged)), parts_(std::make_unique<Parts>()) {
  setObjectName(QStringLiteral("generatorOptionsScreen"));
  setAutoFillBackground(true);
  Parts& p = *parts_;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  p.bar = new core::FrostedAppBar(QString(), this);
  p.bar->setObjectName(QStringLiteral("genOptBar"));
  core::onLanguageChange(p.bar, [bar = p.bar] { bar->setTitle(core::l10nOf(bar).genSettings()); });
  auto* back = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("arrow_back"), 24));
  back->setObjectName(QStringLiteral("genOptBack"));
  core::onThemeChange(back, [back] {
    back->setIcon(platform::ui::Icon(QStringLiteral("arrow_back"), 24, core::AppColorsX::col(back).text));
  });
  core::onLanguageChange(back, [back] {
    back->setToolTip(core::l10nOf(back).optBackToRoute());
    back->setAccessibleName(back->toolTip());
  });
  // Going back carries no result and saves nothing, because each edit was already reported when it
  // was made.
  connect(back, &QAbstractButton::clicked, this, [this] { close(std::nullopt); });
  p.bar->setLeading(back);
  root->addWidget(p.bar);
  auto* scroll = new platform::ui::ScrollView(Qt::Vertical, this);
  scroll->setObjectName(QStringLiteral("genOptScroll"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 32);
  column->setSpacing(12);
  new core::SidePadding(this, column, 640);
  scroll->setWidget(content);
  root->addWidget(scroll, 1);
  core::onThemeChange(this, [this] { core::fillBackground(this, core::AppColorsX::col(this).background); });

  // The order of these calls is the order of the cards on the page. The builders also fill Parts,
  // so a section left out here would leave null pointers for apply().
  column->addWidget(gradeSection());
  column->addWidget(dynoSection());
  column->addWidget(campusSection());
  column->addWidget(densitySection());
  column->addWidget(shapeSection());
  column->addWidget(bandSection());
  column->addWidget(feetAngleSection());
  column->addWidget(startSection());
  column->addWidget(topSection());
  column->addWidget(zoneSection());
  column->addWidget(feetSection());
  // Takes up spare height below the last card, so the cards are not stretched on a tall window.
  column->addStretch(1);
}

std::function<void(bool)> GeneratorOptionsScreen::randomSwitch(RandomSetting setting) {
  // settings_ is read when the button is pressed, not when the callback is created, so the change
  // builds on the settings of that moment.
  return [this, setting](bool on) { change(settings_.withRandom(setting, on)); };
}

// Grade.
QWidget* GeneratorOptionsScreen::gradeSection() {
  Parts& p = *parts_;
  // The starting value false is only a placeholder until apply() sets the stored scale.
  p.scale = new routes::editor::RouteScaleToggle(false, [this](bool toV) { change(settings_.withScale(toV)); });
  p.scale->setVLabel([](const l10n::AppLocalizations&) { return QStringLiteral("V"); });
  p.scale->setAnimated(true);
  auto* grade = new Section(
      QStringLiteral("grade"), QStringLiteral("signal_cellular_alt"),
      [](const AppLocalizations& l) { return l.routeGrade(); },
      [](const AppLocalizations& l) { return l.optDifficultyHelp(); }, p.scale, {});
  p.rangeLabel = new QLabel;
  p.rangeLabel->setObjectName(QStringLiteral("genOptRangeLabel"));
  p.rangeLabel->setAlignment(Qt::AlignCenter);
  paintText(p.rangeLabel, 22, QFont::Bold, true);
  grade->body()->addWidget(p.rangeLabel);
  p.range = new platform::ui::RangeSlider;
  p.range->setObjectName(QStringLiteral("genOptGradeRange"));
  // The slider knows only indexes; their text comes from the current settings and so changes with
  // the scale. As the slider cannot notice this, apply() asks it to repaint.
  p.range->setLabeler([this](int i) { return settings_.labelAt(i); });
  core::onThemeChange(p.range, [r = p.range] { r->setColours(controlColours(r)); });
  connect(p.range, &platform::ui::RangeSlider::valuesChanged, this,
          [this](int lo, int hi) { change(settings_.withRange(lo, hi)); });
  grade->body()->addWidget(p.range);
  return grade;
}

// Dynamic move: switched on, it switches campus off.
QWidget* GeneratorOptionsScreen::dynoSection() {
  Parts& p = *parts_;
  p.dyno = trailingSwitch(QStringLiteral("genOptDyno"), [this](bool on) {
    // The edit is made on a copy, and both fields go out in one set(), so the listener never
    // receives an intermediate state from here with both moves on. Switching off leaves campus
    // untouched.
    GeneratorOptions o = settings_.options;
    o.dyno = on;
    if (on) o.campus = false;
    set(o);
  });
  auto* dyno = new Section(
      QStringLiteral("dyno"), QStringLiteral("bolt"), [](const AppLocalizations& l) { return l.optDynoTitle(); },
      [](const AppLocalizations& l) { return l.optDynoHelp(); }, p.dyno, {});
  dyno->body()->addWidget(betaNote([](const AppLocalizations& l) { return l.optDynoInfo(); }));
  return dyno;
}

// Campus: switched on, it switches the dynamic move off.
QWidget* GeneratorOptionsScreen::campusSection() {
  Parts& p = *parts_;
  p.campus = trailingSwitch(QStringLiteral("genOptCampus"), [this](bool on) {
    // The feet rule is left as it is, so the earlier choice is there again when campus is switched
    // off.
    GeneratorOptions o = settings_.options;
    o.campus = on;
    if (on) o.dyno = false;
    set(o);
  });
  auto* campus = new Section(
      QStringLiteral("campus"), QStringLiteral("do_not_step"),
      [](const AppLocalizations&) { return QStringLiteral("Campus"); },
      [](const AppLocalizations& l) { return l.optCampusHelp(); }, p.campus, {});
  campus->body()->addWidget(betaNote([](const AppLocalizations& l) { return l.optCampusInfo(); }));
  return campus;
}

// Number of holds.
QWidget* GeneratorOptionsScreen::densitySection() {
  Parts& p = *parts_;
  p.density = new Section(
      QStringLiteral("density"), QStringLiteral("grain"), [](const AppLocalizations& l) { return l.optDensityTitle(); },
      [](const AppLocalizations& l) { return l.optDensityHelp(); }, nullptr, randomSwitch(RandomSetting::density));
  p.densityPreview = new DensityPreview;
  p.density->body()->addWidget(p.densityPreview);
  p.densityValue = new QLabel;
  p.densityValue->setObjectName(QStringLiteral("genOptDensityLabel"));
  p.densityValue->setAlignment(Qt::AlignCenter);
  paintText(p.densityValue, 13, QFont::Bold, true);
  p.density->body()->addWidget(p.densityValue);
  auto* densityRow = new QHBoxLayout;
  densityRow->addWidget(
      textLabel([](const AppLocalizations& l) { return l.optDensityFew(); }, 13, QFont::Normal, true));
  p.densitySlider = new platform::ui::Slider;
  p.densitySlider->setObjectName(QStringLiteral("genOptDensity"));
  // Nine stops, 0 to 8, stand for a density from 0 to 1 in eighths: stop 3 reports 3 / 8.0 =
  // 0.375, and apply() turns 0.375 back into stop 3.
  p.densitySlider->setRange(0, 8);
  core::onThemeChange(p.densitySlider, [s = p.densitySlider] { s->setColours(controlColours(s)); });
  connect(p.densitySlider, &QAbstractSlider::valueChanged, this, [this](int v) {
    GeneratorOptions o = settings_.options;
    o.density = v / 8.0;
    set(o);
  });
  densityRow->addWidget(p.densitySlider, 1);
  densityRow->addWidget(
      textLabel([](const AppLocalizations& l) { return l.optDensityMore(); }, 13, QFont::Normal, true));
  p.density->body()->addLayout(densityRow);
  return p.density;
}

// Route shape.
QWidget* GeneratorOptionsScreen::shapeSection() {
  Parts& p = *parts_;
  p.shape = new Section(
      QStringLiteral("shape"), QStringLiteral("timeline"), [](const AppLocalizations& l) { return l.optShapeTitle(); },
      [this](const AppLocalizations& l) {
        // While the shape is random, the stored one is not what the help should describe, so this
        // case is tested first.
        return settings_.isRandom(RandomSetting::shape) ? l.optShapeRandomHelp()
                                                        : shapeHelp(l, settings_.options.shape);
      },
      nullptr, randomSwitch(RandomSetting::shape));
  p.shapePreview = new ShapePreview;
  p.shape->body()->addWidget(p.shapePreview);
  auto* chips = new QWidget;
  auto* flow = new platform::ui::FlowLayout(chips, 8, 8);
  for (RouteShape s : kChipShapes) {
    auto* chip = new Choice([s](const AppLocalizations& l) { return shapeLabel(l, s); },
                            [this, s] {
                              GeneratorOptions o = settings_.options;
                              o.shape = s;
                              set(o);
                            });
    chip->setObjectName(QStringLiteral("genOptShape_") + nameOf(s));
    flow->addWidget(chip);
    p.shapeChips << chip;
  }
  // This label depends on the language and on the stored shape. The function serves a change of
  // language; a change of shape is handled by apply(), which sets the text itself.
  p.drawChip = new Choice(
      [this](const AppLocalizations& l) {
        return settings_.options.shape == RouteShape::custom ? l.optDrawAgain() : l.optDrawCustom();
      },
      [this] {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        // The tap does not change the stored shape. It ends the page with the result "draw", which
        // open() returns to its caller.
        close(QStringLiteral("draw"));
      },
      QStringLiteral("gesture"));
  p.drawChip->setObjectName(QStringLiteral("genOptDraw"));
  flow->addWidget(p.drawChip);
  p.shape->body()->addWidget(chips);
  return p.shape;
}

// Band width.
QWidget* GeneratorOptionsScreen::bandSection() {
  Parts& p = *parts_;
  p.band = new Section(
      QStringLiteral("band"), QStringLiteral("brush"), [](const AppLocalizations& l) { return l.optBandTitle(); },
      [](const AppLocalizations& l) { return l.optBandHelp(); }, nullptr, randomSwitch(RandomSetting::band));
  p.brush = new BrushPreview;
  p.band->body()->addWidget(p.brush);
  // The lower end is 0.08 and not 0, so this slider cannot report a band without width, while the
  // bulge below may go down to 0.
  p.corridor = new LabeledSlider(QStringLiteral("genOptCorridor"), 0.08, 0.8, [this](double v) {
    GeneratorOptions o = settings_.options;
    o.corridor = v;
    set(o);
  });
  p.corridor->setLabel([](const AppLocalizations& l) { return l.optBandAlong(); });
  p.band->body()->addWidget(p.corridor);
  p.bulge = new LabeledSlider(QStringLiteral("genOptBulge"), 0, 0.8, [this](double v) {
    GeneratorOptions o = settings_.options;
    o.bulge = v;
    set(o);
  });
  p.bulge->setLabel([](const AppLocalizations& l) { return l.optBandBulge(); });
  p.band->body()->addWidget(p.bulge);
  return p.band;
}

// Feet below the start.
QWidget* GeneratorOptionsScreen::feetAngleSection() {
  Parts& p = *parts_;
  p.feetAngle = new Section(
      QStringLiteral("feetAngle"), QStringLiteral("change_history"),
      [](const AppLocalizations& l) { return l.optFeetTitle(); },
      [](const AppLocalizations& l) { return l.optFeetHelp(); }, nullptr, randomSwitch(RandomSetting::feetAngle));
  p.triangle = new TrianglePreview;
  p.feetAngle->body()->addWidget(p.triangle);
  p.angle = new LabeledSlider(QStringLiteral("genOptAngle"), 10, 90, [this](double v) {
    GeneratorOptions o = settings_.options;
    o.feetAngle = v;
    set(o);
  });
  // Only the text is rounded: an angle of 47.6 reads as 48, while the stored value keeps its
  // fraction. The function reads settings_, so a change of language keeps the current angle;
  // apply() renews the text when the angle changes.
  p.angle->setLabel([this](const AppLocalizations& l) { return l.optAngle(std::lround(settings_.options.feetAngle)); });
  p.feetAngle->body()->addWidget(p.angle);
  return p.feetAngle;
}

// Start.
QWidget* GeneratorOptionsScreen::startSection() {
  Parts& p = *parts_;
  p.start = new Section(
      QStringLiteral("start"), QStringLiteral("back_hand"), [](const AppLocalizations& l) { return l.holdStart(); },
      [this](const AppLocalizations& l) {
        // Without feet the row for the number of start feet is hidden by apply(), so the help
        // speaks of the hands alone.
        return settings_.options.usesFeet() ? l.optStartHelp() : l.optStartHelpHandsOnly();
      },
      nullptr, randomSwitch(RandomSetting::start));
  p.hands = new OneTwoRow(
      QStringLiteral("genOptStartHands"), [](const AppLocalizations& l) { return l.optStartHands(); },
      [this](int n) {
        GeneratorOptions o = settings_.options;
        o.startHands = n;
        set(o);
      });
  p.start->body()->addWidget(p.hands);
  p.feetN = new OneTwoRow(
      QStringLiteral("genOptStartFeet"), [](const AppLocalizations& l) { return l.optStartFeet(); },
      [this](int n) {
        GeneratorOptions o = settings_.options;
        o.startFeet = n;
        set(o);
      });
  p.start->body()->addWidget(p.feetN);
  return p.start;
}

// Top.
QWidget* GeneratorOptionsScreen::topSection() {
  Parts& p = *parts_;
  p.tops = new Section(
      QStringLiteral("tops"), QStringLiteral("flag"), [](const AppLocalizations& l) { return l.holdTop(); },
      [](const AppLocalizations& l) { return l.optTopHelp(); }, nullptr, randomSwitch(RandomSetting::tops));
  p.topCount = new OneTwoRow(
      QStringLiteral("genOptTops"), [](const AppLocalizations& l) { return l.optTopCount(); },
      [this](int n) {
        GeneratorOptions o = settings_.options;
        o.tops = n;
        set(o);
      });
  p.tops->body()->addWidget(p.topCount);
  return p.tops;
}

// Zone.
QWidget* GeneratorOptionsScreen::zoneSection() {
  Parts& p = *parts_;
  p.zone = trailingSwitch(QStringLiteral("genOptZone"), [this](bool on) {
    GeneratorOptions o = settings_.options;
    o.zone = on;
    set(o);
  });
  // body() is not called, so this card consists of its header with the switch. It has no shuffle
  // button either.
  return new Section(
      QStringLiteral("zone"), QStringLiteral("track_changes"),
      [](const AppLocalizations& l) { return l.holdTypeZone(); },
      [](const AppLocalizations& l) { return l.optZoneHelp(); }, p.zone, {});
}

// Feet: either chip sets its rule and switches campus off.
QWidget* GeneratorOptionsScreen::feetSection() {
  Parts& p = *parts_;
  auto* feet = new Section(
      QStringLiteral("feet"), QStringLiteral("directions_walk"), [](const AppLocalizations& l) { return l.holdFeet(); },
      [this](const AppLocalizations& l) {
        // Campus is tested first because the feet rule stays stored while campus is on and would
        // otherwise select a text that does not apply.
        if (settings_.options.campus) return l.optFeetCampusHelp();
        return settings_.options.feet == FeetRule::allFeet ? l.optFeetAllHelp() : l.optFeetTrackingHelp();
      },
      nullptr, {});
  // Makes the tap handler for one rule. The rule and the end of campus go out together, so with
  // campus on, a tap on the rule that is already stored still has an effect: it brings the feet
  // back.
  auto feetChip = [this](FeetRule rule) {
    return [this, rule] {
      GeneratorOptions o = settings_.options;
      o.feet = rule;
      o.campus = false;
      set(o);
    };
  };
  auto* feetChips = new QWidget;
  auto* feetFlow = new platform::ui::FlowLayout(feetChips, 8, 8);
  p.feetAll = new Choice([](const AppLocalizations& l) { return l.optFeetChoiceAll(); }, feetChip(FeetRule::allFeet));
  p.feetAll->setObjectName(QStringLiteral("genOptFeet_allFeet"));
  p.feetTracking =
      new Choice([](const AppLocalizations& l) { return l.optFeetChoiceTracking(); }, feetChip(FeetRule::tracking));
  p.feetTracking->setObjectName(QStringLiteral("genOptFeet_tracking"));
  feetFlow->addWidget(p.feetAll);
  feetFlow->addWidget(p.feetTracking);
  feet->body()->addWidget(feetChips);
  return feet;
}

// Defined here because Parts is complete only in this file, and deleting it needs the complete
// type.
GeneratorOptionsScreen::~GeneratorOptionsScreen() = default;

platform::async::Task<std::optional<QString>> GeneratorOptionsScreen::open(QWidget* context, OnChanged onChanged) {
  platform::router::Router* router = platform::router::Router::of(context);
  // Without a root navigator the page cannot be shown; the caller gets the same empty result as
  // after going back.
  if (!router || !router->rootNavigator()) co_return std::nullopt;
  auto* page = new GeneratorOptionsScreen(std::move(onChanged));
  // Has to be set before the page is pushed, since close() does nothing without a navigator.
  // context is used only before the wait, so it need not outlive the page.
  page->parts_->navigator = router->rootNavigator();
  platform::async::Task<std::optional<QString>> waiting =
      core::pushPageForResult<QString>(router->rootNavigator(), page);
  co_return co_await waiting;
}

void GeneratorOptionsScreen::close(std::optional<QString> result) {
  platform::router::Navigator* navigator = parts_->navigator;
  QWidget* top = navigator ? navigator->topPage() : nullptr;
  // Pops only while this page is the top one or lies inside it. A second tap after the page has
  // gone, or one while another page covers it, would otherwise close the wrong page.
  if (!top || (top != this && !top->isAncestorOf(this))) return;
  // The value is wrapped as a QString to match the type that open() waits for; an empty any stands
  // for no result.
  navigator->forcePop(result ? std::any(*result) : std::any());
}

void GeneratorOptionsScreen::refresh(platform::state::WidgetRef& ref) {
  // Watching, unlike a single read, brings refresh() back after each change of the provider.
  // settings_ is replaced before apply(), because the slider's labels and several texts read the
  // member.
  settings_ = ref.watch(generatorSettingsProvider);
  apply();
}

void GeneratorOptionsScreen::set(const GeneratorOptions& options) { change(settings_.withOptions(options)); }

// Only reports; settings_ is not touched. For an edit to show on the page, the listener must store
// it where generatorSettingsProvider picks it up. Without a listener the edit is dropped.
void GeneratorOptionsScreen::change(const GeneratorSettings& next) {
  if (onChanged_) onChanged_(next);
}

// Writes the settings into all the controls, whichever part has changed, so it must be harmless to
// repeat. It runs after the user's own edits too, and for that reason the sliders are guarded
// against being moved during a drag.
void GeneratorOptionsScreen::apply() {
  Parts& p = *parts_;
  const GeneratorSettings& s = settings_;
  const GeneratorOptions& o = s.options;
  const AppLocalizations& l = core::l10nOf(this);

  p.scale->setUseV(s.useV);
  p.rangeLabel->setText(s.rangeLabel());
  // The highest index depends on the scale, 15 with V and 19 without. The bounds come before the
  // values, since the indexes set next belong to the new scale.
  p.range->setBounds(0, s.useV ? 15 : 19);
  p.range->setValues(s.lowIndex(), s.highIndex());
  // Needed when only the scale changed: the labels then differ although the indexes may be the
  // same.
  p.range->update();

  p.dyno->setChecked(o.dyno);
  p.campus->setChecked(o.campus);
  p.zone->setChecked(o.zone);

  QList<std::pair<QString, double>> rows = {{s.labelAt(s.lowIndex()), s.levelAt(s.lowIndex()) / 15}};
  // The second row is added only when the range spans more than one grade; with equal ends the
  // same grade would appear twice.
  if (s.highIndex() != s.lowIndex()) rows.append({s.labelAt(s.highIndex()), s.levelAt(s.highIndex()) / 15});
  p.densityPreview->setValues(o.density, rows);
  {
    // Keeps the display from altering the setting. A stored density of 0.4 gives 3.2 and is shown
    // at stop 3; without the blocker that would be reported as 0.375.
    const QSignalBlocker block(p.densitySlider);
    if (!p.densitySlider->isSliderDown())
      p.densitySlider->setValue(int(std::lround(std::clamp(o.density, 0.0, 1.0) * 8)));
  }
  p.densityValue->setText(_densityLabel(l, o.density));
  p.density->setRandom(s.isRandom(RandomSetting::density));

  const bool randomShape = s.isRandom(RandomSetting::shape);
  p.shapePreview->setShape(o.shape);
  // The preview is hidden for a custom shape and while the shape is random, though it still
  // receives the shape above.
  p.shapePreview->setVisible(o.shape != RouteShape::custom && !randomShape);
  // With a custom shape none of these match, so they are all unselected and the draw chip is the
  // selected one.
  for (int i = 0; i < p.shapeChips.size(); ++i) p.shapeChips[i]->setSelected(o.shape == kChipShapes[i]);
  p.drawChip->setSelected(o.shape == RouteShape::custom);
  p.drawChip->setText(o.shape == RouteShape::custom ? l.optDrawAgain() : l.optDrawCustom());
  // The draw chip lies in the same body as the others, so it takes no taps either while the shape
  // is random.
  p.shape->setRandom(randomShape);

  // The preview gets the stored numbers as they are, while the sliders below clamp them to their
  // own ranges.
  p.brush->setValues(o.corridor, o.bulge);
  p.corridor->setValue(o.corridor);
  p.bulge->setValue(o.bulge);
  p.band->setRandom(s.isRandom(RandomSetting::band));

  // The card is only hidden when no feet are used. Its controls are still updated, so they are
  // right when it appears again.
  p.feetAngle->setVisible(o.usesFeet());
  p.triangle->setAngle(o.feetAngle);
  p.angle->setValue(o.feetAngle);
  p.angle->setLabelText(l.optAngle(std::lround(o.feetAngle)));
  p.feetAngle->setRandom(s.isRandom(RandomSetting::feetAngle));

  p.hands->setValue(o.startHands);
  p.feetN->setValue(o.startFeet);
  p.feetN->setVisible(o.usesFeet());
  p.start->setRandom(s.isRandom(RandomSetting::start));
  p.topCount->setValue(o.tops);
  p.tops->setRandom(s.isRandom(RandomSetting::tops));

  // With campus on neither chip is selected, although o.feet still holds a rule; this shows that
  // the rule is not in use.
  p.feetAll->setSelected(!o.campus && o.feet == FeetRule::allFeet);
  p.feetTracking->setSelected(!o.campus && o.feet == FeetRule::tracking);
}

}  // namespace dorv::generator

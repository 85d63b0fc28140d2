/*
 * Builds the photo look panel, the overlay layer that places and fades it, and the buttons drawn
 * over or beside photos. User input goes from a control to the notifier found by notifierOf(),
 * never straight to another control. The new look comes back through refresh(), which writes it
 * into the title, ticks, sliders and switch. Those writes make the controls emit their change
 * signals again, so updating_ marks them and the handlers ignore them. Only the unfolded state of
 * the views section lives in the panel itself.
 */
#include "core/photo_look/photo_look_panel.h"

#include "core/photo_look/photo_look_notifier.h"
#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/interaction.h"
#include "l10n/app_localizations.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace dorv::core {

namespace ui = platform::ui;

QString photoLookValueText(int value) {
  if (value == 0) return QStringLiteral("0");
  // Only the plus is added here, because QString::number() already writes the minus: 30 gives "+30
  // %" and -40 gives "-40 %".
  return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value) + QStringLiteral(" %");
}

namespace {

QToolButton* iconButton(const QString& icon, const QString& tooltip, const QString& name, QColor colour,
                        QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(tooltip);
  button->setIcon(ui::Icon(icon, 20, colour).toQIcon());
  return button;
}

// A circle, ticked when `on`.
class TickMark final : public QWidget {
 public:
  explicit TickMark(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }
  void setOn(bool on) {
    on_ = on;
    update();
  }
  bool isOn() const { return on_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme theme = AppTheme::at(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a 19 px circle in the 22 px widget, so the 1.5 px outline, which reaches
    // 0.75 px beyond the circle, is not cut off at the edge.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (on_) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme.colors.accent);
      p.drawEllipse(r);
      ui::Icon(QStringLiteral("check"), 16, Qt::white).paint(p, r.adjusted(2, 2, -2, -2));
    } else {
      p.setPen(QPen(theme.colors.textMuted, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(r);
    }
  }

 private:
  bool on_ = false;
};

// Looks the notifier up at the time of use. The result is null when the widget has no provider
// container, so callers check it and then do nothing.
PhotoLookNotifier* notifierOf(QWidget* w) {
  auto* c = platform::state::ProviderScope::containerOf(w);
  return c ? &c->notifier(photoLookProvider) : nullptr;
}

}  // namespace

// The build steps run in the order the parts appear from top to bottom. They create the controls
// and fill the member pointers and row lists without reading the look; refresh() relies on those
// pointers and supplies the values.
PhotoLookPanel::PhotoLookPanel(bool cycleMode, QWidget* parent) : ConsumerWidget(parent), cycleMode_(cycleMode) {
  setObjectName(QStringLiteral("photoLookPanel"));
  const AppTheme theme = AppTheme::at(this);
  const auto& l10n = l10nOf(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 12, 14);
  layout->setSpacing(8);

  layout->addLayout(buildHeader(theme, l10n));
  buildViewsSection(layout, theme, l10n);
  buildSliders(layout, theme, l10n);
  layout->addLayout(buildFocusRow(theme, l10n));
}

// The title with the reset and close buttons.
QHBoxLayout* PhotoLookPanel::buildHeader(const AppTheme& theme, const l10n::AppLocalizations& l10n) {
  auto* header = new QHBoxLayout;
  header->addWidget(new ui::IconView(ui::Icon(QStringLiteral("tune"), 20, theme.colors.accent), this));
  auto* title = new ui::TextView(l10n.photoLookTooltip(), this);
  theme.titleMedium.withWeight(700).withColour(theme.colors.text).applyTo(title);
  header->addWidget(title, 1);
  auto* reset = iconButton(QStringLiteral("restart_alt"), l10n.photoLookNormal(), QStringLiteral("photoLookReset"),
                           theme.colors.textSecondary, this);
  connect(reset, &QToolButton::clicked, this, [this] {
    if (auto* n = notifierOf(this)) n->resetToNormal();
  });
  header->addWidget(reset);
  auto* close = iconButton(QStringLiteral("close"), l10n.commonClose(), QStringLiteral("photoLookClose"),
                           theme.colors.textSecondary, this);
  connect(close, &QToolButton::clicked, this, [this] { ui::closeOverlay(this); });
  header->addWidget(close);
  return header;
}

// The collapsible section of views.
void PhotoLookPanel::buildViewsSection(QVBoxLayout* layout, const AppTheme& theme, const l10n::AppLocalizations& l10n) {
  auto* sectionHead = new QWidget(this);
  auto* headRow = new QHBoxLayout(sectionHead);
  headRow->setContentsMargins(0, 4, 0, 4);
  sectionTitle_ = new ui::TextView(QString(), sectionHead);
  theme.labelLarge.withWeight(600).withColour(theme.colors.text).applyTo(sectionTitle_);
  headRow->addWidget(sectionTitle_, 1);
  auto* arrow = new ui::IconView(ui::Icon(QStringLiteral("expand_more"), 20, theme.colors.textMuted), sectionHead);
  sectionArrow_ = arrow;
  headRow->addWidget(arrow);
  auto* headTap = new KeyTapDetector(
      sectionHead, [this] { toggleSection(); }, this);
  headTap->setObjectName(QStringLiteral("photoLookSection"));
  layout->addWidget(headTap);

  entries_ = new QWidget(this);
  auto* entryList = new QVBoxLayout(entries_);
  entryList->setContentsMargins(4, 0, 0, 4);
  entryList->setSpacing(2);
  QList<PhotoView> views =
      cycleMode_ ? PhotoViewX::all()
                 : QList<PhotoView>{PhotoView::route, PhotoView::dim25, PhotoView::dim50, PhotoView::dim75};
  for (PhotoView view : views) {
    QString text;
    if (view == PhotoView::route)
      text = cycleMode_ ? l10n.photoLookClassic() : l10n.photoLookNone();
    else if (view == PhotoView::plain)
      text = l10n.photoLookPlain();
    else
      text = l10n.photoLookDim(PhotoViewX::dimPercent(view));
    auto* row = new QWidget;
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 4, 0, 4);
    auto* tick = new TickMark(row);
    r->addWidget(tick);
    auto* label = new ui::TextView(text, row);
    theme.bodyMedium.withColour(theme.colors.text).applyTo(label);
    r->addWidget(label, 1);
    auto* tap = new KeyTapDetector(
        row, [this, view] { onEntry(view); }, entries_);
    tap->setObjectName(QStringLiteral("photoLookEntry_") + PhotoViewX::name(view));
    // The empty action replaces the one passed to the detector above. toggleInCycle() ignores
    // route as well, so the rule does not depend on this row alone.
    if (cycleMode_ && view == PhotoView::route) {
      // Always in the cycle: shown faded and not tappable.
      tap->setOnTap({});
      auto* faded = new QGraphicsOpacityEffect(row);
      faded->setOpacity(0.45);
      row->setGraphicsEffect(faded);
    }
    entryList->addWidget(tap);
    // Remembered so that refresh() can set the tick without rebuilding the row. The list holds
    // plain pointers; the widgets belong to their Qt parents.
    entryRows_.append({view, tap, tick});
  }
  // Starts folded, in step with expanded_ being false and the "expand_more" arrow. toggleSection()
  // must keep these three together.
  entries_->setVisible(false);
  layout->addWidget(entries_);
}

// The four sliders, each with its label and value.
void PhotoLookPanel::buildSliders(QVBoxLayout* layout, const AppTheme& theme, const l10n::AppLocalizations& l10n) {
  // Describes one slider. The member pointer names the look field it edits, which lets one loop
  // build the four rows and refresh() read the value back with look.*field. The lower end is in
  // slider steps, not in percent.
  struct SliderSpec {
    QString label;
    int PhotoLook::*field;
    int low;
    const char* name;
  };
  const SliderSpec specs[] = {{l10n.photoLookBrighten(), &PhotoLook::brightness, -10, "photoLookBrightness"},
                              {l10n.photoLookShadows(), &PhotoLook::shadows, -10, "photoLookShadows"},
                              {l10n.photoLookSaturation(), &PhotoLook::saturation, -10, "photoLookSaturation"},
                              {l10n.photoLookSharpness(), &PhotoLook::sharpness, 0, "photoLookSharpness"}};
  for (const SliderSpec& spec : specs) {
    auto* row = new QWidget(this);
    auto* r = new QVBoxLayout(row);
    r->setContentsMargins(0, 2, 0, 0);
    r->setSpacing(0);
    auto* top = new QHBoxLayout;
    auto* label = new ui::TextView(spec.label, row);
    theme.bodyMedium.withColour(theme.colors.text).applyTo(label);
    top->addWidget(label, 1);
    auto* value = new ui::TextView(QStringLiteral("0"), nullptr);
    theme.labelMedium.withColour(theme.colors.textSecondary).applyTo(value);
    value->setTabularFigures(true);
    // The value text doubles as a reset button. It has no action yet; refresh() gives it one while
    // the value is not 0.
    auto* valueTap = new KeyTapDetector(value, {}, row);
    valueTap->setObjectName(QString::fromLatin1(spec.name) + QStringLiteral("Value"));
    top->addWidget(valueTap);
    r->addLayout(top);
    auto* slider = new ui::Slider(row);
    slider->setObjectName(QString::fromLatin1(spec.name));
    // A look value is the step times 10, so -10..10 covers -100..100, and sharpness with a low end
    // of 0 covers 0..100.
    slider->setRange(spec.low, 10);  // steps of 10
    slider->setColours(theme.controlColours());
    r->addWidget(slider);
    layout->addWidget(row);
    // Copied out of the local table because the handler below outlives it; the lambda must capture
    // this copy by value and not a reference to spec.
    const auto field = spec.field;
    connect(slider, &QAbstractSlider::valueChanged, this, [this, field](int steps) {
      // Skips changes made by refresh(). Without this, a look value of 34 would put the slider on
      // step 3, and the handler would store 30 in its place.
      if (updating_) return;
      PhotoLookNotifier* n = notifierOf(this);
      if (!n) return;
      // Turns steps back into percent, so step -4 becomes -40. The notifier has one setter for
      // each field, hence the comparison of member pointers; a new slider needs its own branch
      // here and in refresh(), since the last branch takes whatever is left as sharpness.
      const int v = steps * 10;
      if (field == &PhotoLook::brightness)
        n->setBrightness(v);
      else if (field == &PhotoLook::shadows)
        n->setShadows(v);
      else if (field == &PhotoLook::saturation)
        n->setSaturation(v);
      else
        n->setSharpness(v);
    });
    sliders_.append({label, slider, value, valueTap, field});
  }
}

// The focus switch with its explanation.
QHBoxLayout* PhotoLookPanel::buildFocusRow(const AppTheme& theme, const l10n::AppLocalizations& l10n) {
  auto* focusRow = new QHBoxLayout;
  auto* focusLabel = new ui::TextView(l10n.photoLookFocus(), this);
  theme.bodyMedium.withColour(theme.colors.text).applyTo(focusLabel);
  focusRow->addWidget(focusLabel);
  auto* info = iconButton(QStringLiteral("info_outline"), l10n.photoLookFocus(), QStringLiteral("photoLookFocusInfo"),
                          theme.colors.textMuted, this);
  connect(info, &QToolButton::clicked, this,
          [this] { showExplanation(this, l10nOf(this).photoLookFocus(), l10nOf(this).photoLookFocusInfo()); });
  focusRow->addWidget(info);
  focusRow->addStretch(1);
  focus_ = new ui::Switch(this);
  focus_->setObjectName(QStringLiteral("photoLookFocusSwitch"));
  connect(focus_, &QAbstractButton::toggled, this, [this](bool on) {
    // toggled is emitted for setChecked() too, so the call in refresh() has to be ignored here
    // just like the slider updates.
    if (updating_) return;
    if (auto* n = notifierOf(this)) n->setFocus(on);
  });
  focusRow->addWidget(focus_);
  return focusRow;
}

// Changes only this panel and stores nothing, so a newly opened panel is folded again.
void PhotoLookPanel::toggleSection() {
  expanded_ = !expanded_;
  entries_->setVisible(expanded_);
  // The member is declared as a plain QWidget, but buildViewsSection() always assigns an IconView,
  // which the cast relies on.
  static_cast<ui::IconView*>(sectionArrow_)
      ->setIcon(ui::Icon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                         AppColorsX::col(this).textMuted));
  // The height the panel wants has changed. The layer watches the panel for layout requests and
  // then sizes it again in layoutPanel().
  updateGeometry();
}

// The same rows serve both modes: in cycle mode a tap edits the list of views and leaves the shown
// view alone unless that view was removed; otherwise it changes the shown view itself.
void PhotoLookPanel::onEntry(PhotoView view) {
  PhotoLookNotifier* n = notifierOf(this);
  if (!n) return;
  if (cycleMode_)
    n->toggleInCycle(view);
  else
    n->setView(view);
}

void PhotoLookPanel::refresh(platform::state::WidgetRef& ref) {
  const PhotoLook look = ref.watch(photoLookProvider);
  const auto& l10n = l10nOf(this);
  const AppTheme theme = AppTheme::at(this);
  // Set before the first control is touched and cleared after the last. The signals of setValue()
  // and setChecked() arrive during the call, so a plain flag is enough, but an early return in
  // between would leave the controls dead.
  updating_ = true;
  if (cycleMode_) {
    sectionTitle_->setText(l10n.photoLookCycleTitle() + QStringLiteral(" · ") + QString::number(look.cycle.size()));
  } else {
    const QString choice =
        look.view == PhotoView::route ? l10n.photoLookNone() : l10n.photoLookDim(PhotoViewX::dimPercent(look.view));
    sectionTitle_->setText(l10n.photoLookDimTitle() + QStringLiteral(" · ") + choice);
  }
  for (const Entry& e : entryRows_) {
    // In cycle mode several rows can be ticked, one for each view in the list; otherwise at most
    // the row of the current view is.
    const bool on = cycleMode_ ? look.cycle.contains(e.view) : look.view == e.view;
    static_cast<TickMark*>(e.tick)->setOn(on);
  }
  for (const SliderRow& row : sliders_) {
    const int value = look.*(row.field);
    // Dividing by 10.0 keeps the fraction for rounding: 37 gives 3.7 and step 4, where integer
    // division would give 3. The text beside it still shows the exact value.
    row.slider->setValue(int(std::lround(value / 10.0)));
    row.value->setText(photoLookValueText(value));
    // Bold means "not 0", not "changed from the default": the default look has saturation 10 and
    // sharpness 30, so these two labels are bold from the start.
    row.label->setWeight(value != 0 ? QFont::Bold : QFont::Normal);
    const auto field = row.field;
    if (value != 0) {
      // The action is set anew on each refresh and captures the field by value, as the row
      // reference ends with the loop. It changes only the notifier; the slider and text follow
      // through the next refresh.
      row.valueTap->setOnTap([this, field] {
        PhotoLookNotifier* n = notifierOf(this);
        if (!n) return;
        if (field == &PhotoLook::brightness)
          n->setBrightness(0);
        else if (field == &PhotoLook::shadows)
          n->setShadows(0);
        else if (field == &PhotoLook::saturation)
          n->setSaturation(0);
        else
          n->setSharpness(0);  // to 0, not to the default
      });
    } else {
      // At 0 there is nothing to reset, so the action is taken away.
      row.valueTap->setOnTap({});
    }
  }
  focus_->setChecked(look.focus);
  updating_ = false;
  Q_UNUSED(theme);
}

void PhotoLookPanel::paintEvent(QPaintEvent*) {
  const AppTheme theme = AppTheme::at(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(theme.colors.border, 1));
  p.setBrush(theme.colors.card);
  // The half pixel inset centres the 1 px border on whole pixels, which keeps its straight sides
  // sharp and inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// The panel and its event filter are set up before open(), because layoutPanel() and panelRect()
// use panel_ without checking it.
PhotoLookPanelLayer::PhotoLookPanelLayer(QWidget* anyWidget, bool cycleMode) : OverlayLayer(anyWidget, kDurationMs) {
  setObjectName(QStringLiteral("photoLookPanelLayer"));
  setScrimColour(Qt::transparent);
  panel_ = new PhotoLookPanel(cycleMode, this);
  panel_->installEventFilter(this);
  open();
}

void PhotoLookPanelLayer::layoutPanel() {
  // Keeps 12 px free on both sides: a layer 320 wide gives 296, one 800 wide gives the maximum of
  // 340. The outer limit stops a very narrow layer from producing a negative width.
  const int w = std::max(0, std::min(kMaxWidth, width() - 2 * kRight));
  // heightForWidth() is negative when the layout has no height that depends on the width; the size
  // hint is used then. The result is capped so that 52 px above and 12 px below stay free, for
  // example at 536 in a layer 600 high.
  const int h = std::min(panel_->heightForWidth(w) > 0 ? panel_->heightForWidth(w) : panel_->sizeHint().height(),
                         std::max(0, height() - kTop - kRight));
  // Slides down from 4 % above while it fades in.
  const int lift = int(std::lround((1 - progress()) * 0.04 * h));
  // With a height of 400 the lift starts at 16, so the top edge moves from 36 to 52 as progress
  // goes from 0 to 1.
  panel_->setGeometry(width() - kRight - w, kTop - lift, w, h);
  // One effect is reused for the steps of the fade. It is removed at full progress, since an
  // opacity effect draws the panel through an extra pixmap; setGraphicsEffect(nullptr) also
  // deletes it.
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(panel_->graphicsEffect());
  if (progress() < 1) {
    if (!fade) {
      fade = new QGraphicsOpacityEffect(panel_);
      panel_->setGraphicsEffect(fade);
    }
    fade->setOpacity(progress());
  } else if (fade) {
    panel_->setGraphicsEffect(nullptr);
  }
}

QRect PhotoLookPanelLayer::panelRect() const { return panel_->geometry(); }

bool PhotoLookPanelLayer::eventFilter(QObject* watched, QEvent* event) {
  // A layout request reaches the panel when its content changes size, such as when the views
  // section unfolds. The event still goes on to the base class afterwards.
  if (watched == panel_ && event->type() == QEvent::LayoutRequest) layoutPanel();
  return OverlayLayer::eventFilter(watched, event);
}

ui::CompletionPtr showPhotoLookPanel(QWidget* context, bool cycleMode) {
  // The layer opens itself in its constructor, so only its result is left to hand out.
  auto* layer = new PhotoLookPanelLayer(context, cycleMode);
  return layer->result();
}

PhotoLookButton::PhotoLookButton(int size, bool overPhoto, bool cycleMode, QWidget* parent)
    : QWidget(parent), size_(size), overPhoto_(overPhoto) {
  setObjectName(QStringLiteral("photoLookButton"));
  setFixedSize(size, size);
  setToolTip(l10nOf(this).photoLookTooltip());
  setCursor(Qt::PointingHandCursor);
  // The detector wraps no child and is laid over the whole button instead. The button has a fixed
  // size, so setting the geometry once is enough. The ring radius matches the corner radius in
  // paintEvent().
  auto* tap = new KeyTapDetector(
      nullptr, [this, cycleMode] { showPhotoLookPanel(this, cycleMode); }, this);
  tap->setObjectName(QStringLiteral("photoLookButtonTap"));
  tap->setRingRadius(size / 4.0);
  tap->setGeometry(rect());
}

void PhotoLookButton::paintEvent(QPaintEvent*) {
  const AppTheme theme = AppTheme::at(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = size_ / 4.0;
  // Over a photo the colours are fixed, translucent black with a white icon, as the background is
  // the picture and not the theme. Elsewhere the theme's card, border and text colours apply.
  if (overPhoto_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 115));
  } else {
    p.setPen(QPen(theme.colors.border, 1));
    p.setBrush(withOpacity(theme.colors.card, 0.85));
  }
  p.drawRoundedRect(box, radius, radius);
  // Cut down to whole pixels and centred: a size of 36 gives an icon of 19 with 8.5 px around it.
  const int icon = int(size_ * 0.55);
  ui::Icon(QStringLiteral("tune"), icon, overPhoto_ ? QColor(Qt::white) : theme.colors.text)
      .paint(p, QRectF((size_ - icon) / 2.0, (size_ - icon) / 2.0, icon, icon));
}

PhotoOverlayButton::PhotoOverlayButton(const QString& icon, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), icon_(icon) {
  setFixedSize(36, 36);
  setCursor(Qt::PointingHandCursor);
  // The action may be empty, which is the default. The ring radius of 10 matches the corners drawn
  // below.
  auto* tap = new KeyTapDetector(nullptr, std::move(onTap), this);
  tap->setRingRadius(10);
  tap->setGeometry(rect());
}

void PhotoOverlayButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 215));
  p.drawRoundedRect(QRectF(rect()), 10, 10);
  // The 20 px icon sits centred in the fixed tile: 8 + 20 + 8 = 36.
  ui::Icon(icon_, 20, QColor(0x16, 0x20, 0x3A)).paint(p, QRectF(8, 8, 20, 20));
}

}  // namespace dorv::core

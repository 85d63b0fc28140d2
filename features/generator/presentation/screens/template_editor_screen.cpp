#include "features/generator/presentation/screens/template_editor_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/io/photo_picker.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/badges.h"
#include "core/widgets/buttons.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/gallery_source_sheet.h"
#include "core/widgets/interaction.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "core/utils/text_cut.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/generator_style.h"
#include "features/generator/presentation/generator_texts.h"
#include "features/generator/presentation/widgets/template_overlay_painter.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/device/haptics.h"
#include "platform/device/image_picker.h"
#include "platform/router/router.h"
#include "platform/storage/storage.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/scroll_view.h"

namespace dorv::generator {

using l10n::AppLocalizations;
using platform::async::AliveToken;
using platform::async::Task;

QString TemplateStepX::labelOf(TemplateStep step, const AppLocalizations& l) {
  switch (step) {
    case TemplateStep::info:
      return l.tedStepInfo();
    case TemplateStep::photo:
      return l.tedStepPhoto();
    case TemplateStep::sections:
      return l.tedStepSections();
    case TemplateStep::reach:
      return l.tedStepReach();
    case TemplateStep::holds:
      return l.tedStepHolds();
    case TemplateStep::zones:
      return l.tedStepZones();
    case TemplateStep::easyHolds:
      return l.tedStepEasy();
    case TemplateStep::hardHolds:
      return l.tedStepHard();
  }
  return {};
}

namespace {

// A slider in the theme's colours (its inactive track the theme's border), now and after a change
// of theme.
void themeSlider(platform::ui::Slider* slider) {
  const auto apply = [slider] { slider->setColours(generatorControlColours(core::AppColorsX::col(slider))); };
  apply();
  core::onThemeChange(slider, apply);
}

constexpr QRgb kAccent = core::kBrandBlue;
constexpr QRgb kDone = kTemplateDone;
constexpr QRgb kError = core::kErrorRed;
constexpr QRgb kBannerAmber = kGeneratorAmber;
constexpr QRgb kStatusAmberOnLight = kGeneratorAmberOnLight;
constexpr double kBannerOpacity = 0.14;
constexpr double kPanelMaxShare = 0.42;
constexpr int kInfoMaxWidth = 640;
constexpr int kChipScrollMs = 220;
constexpr int kLensDefault = 18;
constexpr int kNameMaxCodePoints = 60;

QFont fontOf(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont f;
  f.setPixelSize(pixels);
  f.setWeight(weight);
  return f;
}

void colourText(QWidget* w, QColor colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, colour);
  pal.setColor(QPalette::Text, colour);
  pal.setColor(QPalette::ButtonText, colour);
  w->setPalette(pal);
}

QLabel* label(const QString& name, const QString& text, int pixels, QFont::Weight weight, QColor colour) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  l->setFont(fontOf(pixels, weight));
  l->setWordWrap(true);
  colourText(l, colour);
  return l;
}

// The hint style of the panels: 13 px, line height 1.35, the secondary text colour.
QLabel* hint(const QString& name, const QString& text, const core::AppColors& c) {
  QLabel* l = label(name, text, 13, QFont::Normal, c.textSecondary);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QLabel* iconLabel(const QString& icon, int size, QColor colour) {
  auto* l = new QLabel;
  l->setPixmap(platform::ui::Icon(icon, size, colour).pixmap(2));
  l->setFixedSize(size, size);
  l->setScaledContents(true);
  return l;
}

// A filled accent button with an optional icon before or after its label, cut with an ellipsis.
class FilledButton final : public QAbstractButton {
 public:
  FilledButton(const QString& name, const QString& text, const QString& icon, bool iconAfter, QWidget* parent = nullptr)
      : QAbstractButton(parent), icon_(icon), after_(iconAfter) {
    setObjectName(name);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFont(fontOf(15, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 40 + 26, 46}; }
  QSize minimumSizeHint() const override { return {80, 46}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(kAccent);
    if (!isEnabled()) fill = QColor(0x9A, 0xA4, 0xB2);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? fill.darker(115) : fill);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.drawRoundedRect(r, 14, 14);
    const int iconSize = icon_.isEmpty() ? 0 : 20;
    const int room = std::max(0, width() - 32 - (iconSize ? iconSize + 6 : 0));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room);
    const int tw = fontMetrics().horizontalAdvance(shown);
    const double total = tw + (iconSize ? iconSize + 6 : 0);
    double x = (width() - total) / 2.0;
    const QColor fg = isEnabled() ? QColor(Qt::white) : QColor(0x2B, 0x30, 0x38);
    auto drawIcon = [&](double at) {
      if (iconSize) platform::ui::Icon(icon_, iconSize, fg).paint(p, QRectF(at, (height() - iconSize) / 2.0, 20, 20));
    };
    if (!after_ && iconSize) {
      drawIcon(x);
      x += iconSize + 6;
    }
    p.setPen(fg);
    p.setFont(font());
    p.drawText(QRectF(x, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (after_ && iconSize) drawIcon(x + tw + 6);
    if (hasFocus()) core::paintFilledFocusRing(p, r, 14, fg);
  }

 private:
  QString icon_;
  bool after_;
};

// A text button with a leading icon in the accent colour.
class TextButton final : public QAbstractButton {
 public:
  TextButton(const QString& name, const QString& text, const QString& icon, QWidget* parent = nullptr)
      : QAbstractButton(parent), icon_(icon) {
    setObjectName(name);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFont(fontOf(15, QFont::DemiBold));
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 20 + 26, 46}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = core::AppColorsX::col(this).accent;
    platform::ui::Icon(icon_, 20, fg).paint(p, QRectF(6, (height() - 20) / 2.0, 20, 20));
    p.setPen(fg);
    p.setFont(font());
    p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) platform::ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 10, fg);
  }

 private:
  QString icon_;
};

// One chip of the step bar: "N. Title", selected in the accent, a green check once done.
class StepChip final : public QAbstractButton {
 public:
  explicit StepChip(int index, QWidget* parent = nullptr) : QAbstractButton(parent), index_(index) {
    setObjectName(QStringLiteral("tedStepChip_%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    setFont(fontOf(13, QFont::Medium));
  }
  void set(const QString& text, bool selected, bool done) {
    setText(text);
    setAccessibleName(text);
    selected_ = selected;
    done_ = done;
    QFont f = font();
    f.setWeight(selected ? QFont::Bold : QFont::Medium);
    setFont(f);
    updateGeometry();
    update();
  }
  bool selected() const { return selected_; }
  bool done() const { return done_; }
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(text()) + 28 + (done_ && !selected_ ? 22 : 0), 34};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(kAccent));
    } else {
      p.setPen(QPen(c.border, 1));
      p.setBrush(c.card);
    }
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    double x = 14;
    if (done_ && !selected_) {
      platform::ui::Icon(QStringLiteral("check_circle"), 18, QColor::fromRgba(kDone))
          .paint(p, QRectF(x - 2, (height() - 18) / 2.0, 18, 18));
      x += 20;
    }
    p.setPen(selected_ ? QColor(Qt::white) : c.text);
    p.setFont(font());
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) platform::ui::paintFocusRing(p, r, r.height() / 2, c.accent);
  }

 private:
  int index_;
  bool selected_ = false;
  bool done_ = false;
};

// The save state chip of the app bar: nothing while idle, else an icon and a short text.
class SaveIndicator final : public QAbstractButton {
 public:
  explicit SaveIndicator(QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("tedSaveIndicator"));
    setFont(fontOf(13, QFont::DemiBold));
    hide();
  }
  void set(TemplateSaveState state, const AppLocalizations& l) {
    state_ = state;
    switch (state) {
      case TemplateSaveState::idle:
        setText({});
        break;
      case TemplateSaveState::pending:
      case TemplateSaveState::saving:
        setText(l.commonSaving());
        break;
      case TemplateSaveState::saved:
        setText(l.commonSaved());
        break;
      case TemplateSaveState::error:
        setText(l.tedNotSaved());
        break;
    }
    setAccessibleName(text());
    setCursor(state == TemplateSaveState::error ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setVisible(state != TemplateSaveState::idle);
    updateGeometry();
    update();
  }
  TemplateSaveState state() const { return state_; }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 48, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour = core::AppColorsX::col(this).textSecondary;
    QString icon = QStringLiteral("cloud_upload");
    if (state_ == TemplateSaveState::saved) {
      colour = QColor::fromRgba(kDone);
      icon = QStringLiteral("cloud_done");
    } else if (state_ == TemplateSaveState::error) {
      colour = QColor::fromRgba(kError);
      icon = QStringLiteral("cloud_off");
    }
    platform::ui::Icon(icon, 18, colour).paint(p, QRectF(4, (height() - 18) / 2.0, 18, 18));
    p.setPen(colour);
    p.setFont(font());
    p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  TemplateSaveState state_ = TemplateSaveState::idle;
};

// A check box whose box is drawn in the text colour (the accent with a white check when on), so
// that it stands out on the panel in both themes, also under a sheet's veil.
class ThemedCheckBox final : public QCheckBox {
 public:
  explicit ThemedCheckBox(const QString& text, QWidget* parent = nullptr) : QCheckBox(text, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF box =
        QRectF(style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this)).adjusted(1, 1, -1, -1);
    const QRect text = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    QColor ink = c.text;
    if (!isEnabled()) ink.setAlphaF(0.6);
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(kAccent));
      p.drawRoundedRect(box, 3, 3);
      platform::ui::Icon(QStringLiteral("check"), int(box.width()), Qt::white).paint(p, box);
    } else {
      p.setPen(QPen(ink, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, this->text());
    if (hasFocus()) platform::ui::paintFocusRing(p, box.adjusted(-2, -2, 2, 2), 4, c.accent);
  }
};

// A sheet with rounded top corners in the card colour.
// A round 38 px button showing a dot size: the primary colour at 14 % with a 2 px ring when
// selected, else a 1 px ring in the divider colour; in its centre a 2 px circle of 8, 14 or 22 px.
class TemplateDotSizeButton final : public QAbstractButton {
 public:
  TemplateDotSizeButton(int sizeIndex, bool selected, QWidget* parent = nullptr)
      : QAbstractButton(parent), size_(sizeIndex), selected_(selected) {
    setObjectName(QStringLiteral("tedDotSize%1").arg(sizeIndex));
    setFixedSize(38, 38);
    setCursor(Qt::PointingHandCursor);
    setCheckable(false);
    setAccessibleName(QString::number(sizeIndex + 1));
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    static constexpr double kDiameters[] = {8, 14, 22};
    const core::AppColors c = core::AppColorsX::col(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (selected_) {
      QColor tint = c.accent;
      tint.setAlphaF(0.14f);
      p.setBrush(tint);
      p.setPen(QPen(c.accent, 2));
    } else {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c.divider, 1));
    }
    p.drawEllipse(box);
    const double d = kDiameters[std::clamp(size_, 0, 2)];
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.accent, 2));
    p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
  }

 private:
  int size_;
  bool selected_;
};

// What the template still lacks, for telling when the zones status is built again.
QString gapsKey(const WallTemplate& t) {
  QString key = QStringLiteral("|");
  for (const TemplateGap gap : t.missing()) key += QString::number(int(gap));
  return key;
}

// What the sections and reach panels show, for telling when to build them again.
QString profileKey(const WallTemplate& t) {
  QString key;
  for (const double b : t.bounds) key += QString::number(b) + QLatin1Char(',');
  for (const WallSection& s : t.sections)
    key += QString::number(s.length) + QLatin1Char('@') + QString::number(s.angleDeg) + QLatin1Char(';');
  return key + QString::number(t.reach.r);
}

// The value of a stepper: bold text that a click or Enter/Space opens for typing (when it has an
// action).
class TappableValue final : public QLabel {
 public:
  explicit TappableValue(std::function<void()> tap, QWidget* parent = nullptr) : QLabel(parent), tap_(std::move(tap)) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    if (tap_) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
    }
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (tap_ && e->button() == Qt::LeftButton) {
      pressed_ = true;
      e->accept();
      return;
    }
    QLabel::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click && tap_) {
      e->accept();
      tap_();
      return;
    }
    QLabel::mouseReleaseEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (tap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
      e->accept();
      tap_();
      return;
    }
    QLabel::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent* e) override {
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    platform::ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 8, core::AppColorsX::col(this).accent);
  }

 private:
  std::function<void()> tap_;
  bool pressed_ = false;
};

// The unit shown at the right inside a number field.
void addSuffix(core::DorvTextField* field, const QString& suffix) {
  auto* unit = new QLabel(suffix, field);
  unit->setObjectName(QStringLiteral("tedNumberSuffix"));
  unit->setAttribute(Qt::WA_TransparentForMouseEvents);
  unit->setFont(field->font());
  // In the theme's secondary text colour, also after a change of theme while it is shown.
  core::setThemedStyleSheet(unit, [](const core::AppTheme& t) {
    return QStringLiteral("color: %1; background: transparent;").arg(t.colors.textSecondary.name(QColor::HexArgb));
  });
  unit->adjustSize();
  const int room = unit->width() + 14;
  QMargins margins = field->textMargins();
  margins.setRight(margins.right() + room);
  field->setTextMargins(margins);
  // Kept at the right edge, centred on the field's height, whatever size the dialog gives it.
  class Pin final : public QObject {
   public:
    Pin(QLabel* unit, QWidget* field) : QObject(field), unit_(unit) { field->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        auto* field = static_cast<QWidget*>(watched);
        unit_->move(field->width() - unit_->width() - 14, (field->height() - unit_->height()) / 2);
      }
      return false;
    }

   private:
    QLabel* unit_;
  };
  new Pin(unit, field);
}

class PanelSheet final : public QWidget {
 public:
  explicit PanelSheet(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("tedPanel")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    QPainterPath path;
    const QRectF r(rect());
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + 20);
    path.quadTo(r.topLeft(), QPointF(r.left() + 20, r.top()));
    path.lineTo(r.right() - 20, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + 20));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    p.fillPath(path, c.card);
    p.setPen(QPen(c.divider, 1));
    p.drawPath(path);
  }
};

// A numbered instruction line: the number in white bold inside a small accent circle.
QWidget* bullet(const QString& number, const QString& text, const core::AppColors& c) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedBullet") + number);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  QLabel* n = label(QStringLiteral("tedBulletNumber"), number, 12, QFont::Bold, Qt::white);
  n->setAlignment(Qt::AlignCenter);
  n->setFixedSize(22, 22);
  n->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(QColor::fromRgba(kAccent).name()));
  h->addWidget(n, 0, Qt::AlignTop);
  h->addWidget(label(QStringLiteral("tedBulletText"), text, 14, QFont::Normal, c.text), 1);
  return row;
}

// A bold title with an info dot that explains it.
QWidget* titleWithInfo(const QString& name, const QString& title, const QString& help, const core::AppColors& c) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  h->addWidget(label(name, title, 16, QFont::Bold, c.text), 1);
  auto* dot = new core::InfoDot(help, title);
  dot->setObjectName(name + QStringLiteral("Info"));
  h->addWidget(dot, 0, Qt::AlignTop);
  return row;
}

QWidget* scroller(QWidget* content) {
  auto* scroll = new platform::ui::ScrollView(Qt::Vertical);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace

// ---- The screen ----

TemplateEditorScreen::TemplateEditorScreen(QString wallId, std::optional<QString> templateId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)), templateId_(std::move(templateId)) {
  setObjectName(QStringLiteral("templateEditorScreen"));
  setAutoFillBackground(true);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  bar_ = new core::FrostedAppBar(QString(), this);
  bar_->setObjectName(QStringLiteral("tedBar"));
  bar_->setBackFallback(core::wallGeneratorLocation(wallId_));
  // Ctrl+Z presses the holds' undo button where it is shown.
  core::addPageShortcut(this, QKeySequence::Undo, [this] {
    auto* undo = findChild<QAbstractButton*>(QStringLiteral("tedUndo"));
    if (undo && undo->isVisible() && undo->isEnabled()) undo->click();
  });
  auto* indicator = new SaveIndicator;
  saveIndicator_ = indicator;
  connect(indicator, &QAbstractButton::clicked, this, [this] { retry(); });
  bar_->setActions({indicator});
  root_->addWidget(bar_);
  core::onLanguageOrThemeChange(this, [this] {
    core::fillBackground(this, core::AppColorsX::col(this).background);
    if (editor_) {
      // Rebuilt in the new language and colours.
      delete editor_;
      editor_ = nullptr;
      body_ = nullptr;
      if (model_ && model_->loaded()) buildEditor();
    }
    panelKey_.clear();
    scheduleRefresh();
  });
}

TemplateEditorScreen::~TemplateEditorScreen() {
  lifetime_.end();
  if (model_) model_->close();
}

void TemplateEditorScreen::start(platform::state::WidgetRef& ref) {
  container_ = ref.container();
  platform::state::ProviderContainer* c = container_;
  const std::shared_ptr<WallTemplateRepository> repo = ref.read(wallTemplateRepositoryProvider);
  const QString wallId = wallId_;
  TemplateEditorModel::Services s;
  s.newId = [repo] { return repo->newId(); };
  s.save = [repo](WallTemplate tpl, bool isNew) { return repo->save(std::move(tpl), isNew); };
  s.uploadPhoto = [repo](QString wall, QByteArray jpeg) { return repo->uploadPhoto(std::move(wall), std::move(jpeg)); };
  const AliveToken alive = lifetime_.token();
  s.pickPhoto = [this, alive]() -> Task<std::optional<QByteArray>> {
    if (!alive) co_return std::nullopt;
    const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(this);
    // The untouched file: its camera data must survive.
    Task<std::optional<platform::device::PickedImage>> picking = picker->pickImage({});
    const std::optional<platform::device::PickedImage> picked = co_await picking;
    if (!picked) co_return std::nullopt;
    QFile file(picked->path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the picked file cannot be read");
    co_return file.readAll();
  };
  s.preparePhoto = [](QByteArray file) { return prepareTemplatePhoto(std::move(file)); };
  s.downloadPhoto = [c](QString url) -> Task<QByteArray> {
    platform::storage::Storage* storage = c->read(core::storageProvider);
    if (!storage)
      throw platform::storage::StorageException(QStringLiteral("unavailable"), QStringLiteral("no storage"));
    // Only our own storage's photos are downloaded; any other address fails "invalid-url".
    const platform::storage::Reference ref = storage->refFromURL(url);
    Task<QByteArray> reading = ref.getData();
    co_return co_await reading;
  };
  s.chooseCrop = [this, alive](QByteArray photo) -> Task<std::optional<routes::CropRect>> {
    if (!alive) co_return std::nullopt;
    routes::editor::PhotoCropRequest request;
    request.photo = std::move(photo);
    Task<std::optional<routes::CropRect>> choosing = routes::editor::openPhotoCrop(this, std::move(request));
    co_return co_await choosing;
  };
  s.cropJpeg = [](QByteArray photo, routes::CropRect rect) {
    return routes::editor::cropPhotoJpeg(std::move(photo), rect, TemplateEditorModel::kCropMaxSide,
                                         TemplateEditorModel::kCropQuality);
  };
  s.measure = [](QByteArray photo) { return routes::editor::photoSize(std::move(photo)); };
  s.wallMapUrl = [c, wallId]() -> std::optional<QString> {
    const auto value = c->read(walls::wallByIdProvider(wallId));
    const std::optional<walls::WallEntity>* wall = value.valueOrNull();
    if (!wall || !*wall) return std::nullopt;
    return (*wall)->mapImageUrl.value_or(QString());
  };
  s.errorText = [this, alive](std::exception_ptr e) { return alive ? core::userErrorText(this, e) : QString(); };
  // Hold detection as the session binds it: the module's model, the detector and its page.
  s.detectModelPath = [c]() -> Task<std::optional<QString>> {
    const routes::editor::HoldDetection detection = c->read(routes::editor::holdDetectionProvider);
    if (!detection.modelPath) co_return std::nullopt;
    Task<std::optional<QString>> asking = detection.modelPath(*c);
    co_return co_await asking;
  };
  s.detectHolds = [c](QString modelPath,
                      TemplateEditorModel::DetectImage image) -> Task<QList<holddetect::ScannedHold>> {
    const routes::editor::HoldDetection detection = c->read(routes::editor::holdDetectionProvider);
    if (!detection.run) throw std::runtime_error("no hold detector");
    Task<QList<holddetect::ScannedHold>> running = detection.run(std::move(modelPath), std::move(image), {});
    co_return co_await running;
  };
  s.openHoldModule = [this, alive, c] {
    if (!alive) return;
    const routes::editor::HoldDetection detection = c->read(routes::editor::holdDetectionProvider);
    if (detection.openModuleInfo) detection.openModuleInfo(this);
  };
  s.networkImage = [this, alive](QString url) -> TemplateEditorModel::DetectImage {
    const std::shared_ptr<core::ImageLoader> loader = alive ? core::imageLoaderOf(this) : nullptr;
    return [loader, url]() -> Task<QImage> {
      if (!loader) throw std::runtime_error("no image loader");
      return loader->load(QUrl(url), 0);
    };
  };
  model_ = std::make_unique<TemplateEditorModel>(wallId_, templateId_, std::move(s));
  model_->resetZoom = [this] {
    if (canvas_) canvas_->resetZoom();
  };
  model_->note = [this](TemplateEditorModel::NoteKind kind) { showNote(kind); };
  connect(model_.get(), &TemplateEditorModel::updated, this, [this] { refreshView(); });
}

void TemplateEditorScreen::refresh(platform::state::WidgetRef& ref) {
  if (!model_) start(ref);
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const auto wall = ref.watch(walls::wallByIdProvider(wallId_));
  const std::optional<walls::WallEntity>* wallValue = wall.valueOrNull();
  wallMap_ =
      wallValue && *wallValue ? std::optional<QString>((*wallValue)->mapImageUrl.value_or(QString())) : std::nullopt;
  const QString id = model_->templateId();
  // An id the editor drew names no document yet: nobody waits for the server to say so.
  editable_ = model_->openedAsNew() ? user.has_value() : ref.watch(canEditTemplateProvider(id));
  model_->setEditable(editable_);

  if (!model_->loaded()) {
    if (model_->openedAsNew()) {
      if (user) model_->load(std::nullopt, {user->uid, user->displayName});
    } else {
      const auto value = ref.watch(wallTemplateProvider(id));
      const std::optional<WallTemplate>* stored = value.valueOrNull();
      if (!stored && value.hasError() && !value.isLoading()) {
        phase_ = Phase::failed;
      } else if (stored && user) {
        model_->load(*stored, {user->uid, user->displayName});
      }
    }
  }
  if (model_->loaded()) {
    phase_ = Phase::editing;
    if (!editor_) buildEditor();
  } else if (!body_ || body_->objectName() != (phase_ == Phase::failed ? "tedLoadFailed" : "tedLoading")) {
    delete body_;
    const core::AppColors c = core::AppColorsX::col(this);
    if (phase_ == Phase::failed) {
      QLabel* failed =
          label(QStringLiteral("tedLoadFailed"), core::l10nOf(this).tedLoadFailed(), 15, QFont::Normal, c.text);
      failed->setAlignment(Qt::AlignCenter);
      failed->setContentsMargins(28, 28, 28, 28);
      body_ = failed;
    } else {
      auto* box = new QWidget;
      box->setObjectName(QStringLiteral("tedLoading"));
      auto* col = new QVBoxLayout(box);
      col->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
      body_ = box;
    }
    root_->addWidget(body_, 1);
  }
  refreshView();
}

void TemplateEditorScreen::buildEditor() {
  delete body_;
  body_ = nullptr;
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  editor_ = new QWidget;
  editor_->setObjectName(QStringLiteral("tedEditor"));
  body_ = editor_;
  auto* col = new QVBoxLayout(editor_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // The read-only banner.
  banner_ = label(QStringLiteral("tedReadOnlyBanner"), QString(), 13, QFont::Medium, c.text);
  banner_->setContentsMargins(16, 10, 16, 10);
  banner_->setAutoFillBackground(true);
  {
    QColor amber = QColor::fromRgba(kBannerAmber);
    amber.setAlphaF(kBannerOpacity);
    QColor behind = c.background;
    // The strip's colour over the page, so that the text reads against what is really there.
    const QColor mixed = QColor::fromRgbF(behind.redF() * (1 - kBannerOpacity) + amber.redF() * kBannerOpacity,
                                          behind.greenF() * (1 - kBannerOpacity) + amber.greenF() * kBannerOpacity,
                                          behind.blueF() * (1 - kBannerOpacity) + amber.blueF() * kBannerOpacity);
    QPalette pal = banner_->palette();
    pal.setColor(QPalette::Window, mixed);
    banner_->setPalette(pal);
  }
  col->addWidget(banner_);

  // The step bar: one row of chips that scrolls sideways.
  auto* chipsBox = new QWidget;
  auto* chipsRow = new QHBoxLayout(chipsBox);
  chipsRow->setContentsMargins(12, 8, 12, 8);
  chipsRow->setSpacing(8);
  chips_.clear();
  for (int i = 0; i < kTemplateStepCount; ++i) {
    auto* chip = new StepChip(i);
    connect(chip, &QAbstractButton::clicked, this, [this, i] { goStep(TemplateStep(i)); });
    chips_.append(chip);
    chipsRow->addWidget(chip);
  }
  chipsRow->addStretch(1);
  auto* bar = new platform::ui::ScrollView(Qt::Horizontal);
  bar->setObjectName(QStringLiteral("tedStepBar"));
  chipsBox->setAutoFillBackground(false);
  bar->setWidget(chipsBox);
  bar->setFixedHeight(50);
  stepBar_ = bar;
  col->addWidget(bar);

  // The zones card, above the canvas in the zones step.
  zonesTop_ = new QWidget;
  zonesTop_->setObjectName(QStringLiteral("tedZonesTop"));
  auto* zonesColumn = new QVBoxLayout(zonesTop_);
  zonesColumn->setContentsMargins(12, 0, 12, 4);
  zonesColumn->setSpacing(0);
  zonesKey_.clear();
  col->addWidget(zonesTop_);

  // The canvas area: the info step, the photo introduction or the canvas.
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("tedCanvasArea"));
  area_ = new QStackedLayout(area);

  // Info step.
  {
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
    nameField_->setText(model_->current().name);
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& typed) {
      // At most 60 code points: an emoji or a letter outside the basic plane counts once, and
      // no pair of it is ever split.
      const QString kept = core::cutAtCodePoint(typed, kNameMaxCodePoints);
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
    mapImage_ =
        new routes::editor::RouteMapPositionImage(QString(), std::nullopt, std::nullopt, [this](double x, double y) {
          if (!editable_ || !model_ || !model_->loaded()) return;
          model_->changed(model_->current().copyWith({.mapX = x, .mapY = y}));
        });
    mapImage_->setObjectName(QStringLiteral("tedMapImage"));
    mapImage_->setCornerRadii(12, 12);
    mapImage_->setAspectLimits(0.4, 3);
    mv->addWidget(mapImage_);
    auto* mapCard = new core::DorvCard(mapBox);
    mapCard->setObjectName(QStringLiteral("tedMapCard"));
    mapCard->setPadding(QMargins(18, 16, 18, 18));
    mapCard_ = mapCard;
    v->addWidget(mapCard);
    v->addStretch(1);
    outer->addStretch(1);
    outer->addWidget(column, 100);
    outer->addStretch(1);
    infoView_ = scroller(content);
    infoView_->setObjectName(QStringLiteral("tedInfoStep"));
    area_->addWidget(infoView_);
  }

  // The photo introduction.
  {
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
    head->addWidget(iconLabel(QStringLiteral("add_a_photo"), 26, QColor::fromRgba(kAccent)), 0, Qt::AlignTop);
    head->addWidget(label(QStringLiteral("tedHowToTitle"), l.tedHowToTitle(), 16, QFont::Bold, c.text), 1);
    hv->addLayout(head);
    hv->addWidget(bullet(QStringLiteral("1"), l.tedHow1(), c));
    hv->addWidget(bullet(QStringLiteral("2"), l.tedHow2(), c));
    hv->addWidget(bullet(QStringLiteral("3"), l.tedHow3(), c));
    hv->addWidget(hint(QStringLiteral("tedHowExif"), l.tedHowExif(), c));
    auto* how = new core::DorvCard(howBox);
    how->setObjectName(QStringLiteral("tedHowCard"));
    QColor tint = c.card;
    const QColor accent = QColor::fromRgba(kAccent);
    tint = QColor::fromRgbF(tint.redF() * 0.94 + accent.redF() * 0.06, tint.greenF() * 0.94 + accent.greenF() * 0.06,
                            tint.blueF() * 0.94 + accent.blueF() * 0.06);
    how->setColour(tint);
    how->setPadding(QMargins(18, 16, 18, 18));
    v->addWidget(how);
    introError_ = label(QStringLiteral("tedPhotoError"), QString(), 14, QFont::Medium, QColor::fromRgba(kError));
    v->addWidget(introError_);
    auto* busy = new QWidget;
    busy->setObjectName(QStringLiteral("tedPreparing"));
    auto* bv = new QVBoxLayout(busy);
    bv->setSpacing(10);
    bv->addWidget(new core::CircularProgressIndicator(28, 3), 0, Qt::AlignHCenter);
    QLabel* preparing = label(QStringLiteral("tedPreparingText"), l.tedPreparing(), 14, QFont::Normal, c.textSecondary);
    preparing->setAlignment(Qt::AlignCenter);
    bv->addWidget(preparing);
    introBusy_ = busy;
    v->addWidget(busy);
    auto* pick = new core::DorvSoftButton(l.tedPickPhoto(), QStringLiteral("photo_library"));
    pick->setObjectName(QStringLiteral("tedPickPhoto"));
    pick->setOnPressed([this] {
      if (model_) platform::async::detach(model_->pickPhoto());
    });
    introPick_ = pick;
    v->addWidget(pick);
    v->addStretch(1);
    intro_ = scroller(content);
    intro_->setObjectName(QStringLiteral("tedPhotoIntro"));
    area_->addWidget(intro_);
  }

  // The canvas.
  canvas_ = new TemplateCanvas;
  canvas_->onTogglePhotoOnly = [this] {
    hideHolds_ = !canvas_->photoOnly();
    refreshView();
  };
  // The step's layer is kept by the canvas until something it shows changes, a change of a few
  // holds repainted into it; the stroke and the grabbed hold are painted over it on every frame.
  auto overlayOf = [this](const PhotoMapping& mapping) {
    return TemplateOverlayPainter{.tpl = &model_->current(),
                                  .step = model_->step(),
                                  .mapping = mapping,
                                  .catalogue = &core::l10nOf(this),
                                  .grabbed = model_->grabbed(),
                                  .grabbedApart = true,
                                  .zone = model_->zone(),
                                  .stroke = canvas_->stroke(),
                                  .photoOnly = canvas_->photoOnly()};
  };
  CanvasOverlayParts overlay;
  overlay.layer = [this, overlayOf](QPainter& painter, const PhotoMapping& mapping, QSize size) {
    if (model_ && model_->loaded()) overlayOf(mapping).paintLayer(painter, QSizeF(size));
  };
  overlay.live = [this, overlayOf](QPainter& painter, const PhotoMapping& mapping, QSize size) {
    if (!model_ || !model_->loaded()) return;
    const TemplateOverlayPainter live = overlayOf(mapping);
    if (model_->grabbed()) live.paintGrabbed(painter, QSizeF(size));
    if (canvas_->stroke()) live.paintStroke(painter, QSizeF(size));
  };
  overlay.layerKey = [this] { return QString::number(model_ ? int(model_->zone()) : 0); };
  overlay.loose = [this] { return model_ ? model_->grabbed() : std::nullopt; };
  overlay.patch = [this, overlayOf](QPainter& painter, const PhotoMapping& mapping, QSize size,
                                    const WallTemplate& before, std::optional<int> looseBefore) {
    return model_ && model_->loaded() &&
           overlayOf(mapping).paintHoldChanges(painter, QSizeF(size), before, looseBefore);
  };
  canvas_->setOverlay(std::move(overlay));
  CanvasOperations ops;
  ops.tap = [this](CanvasGestures::Tap kind, QPointF p) { canvasTap(kind, p); };
  ops.grab = [this](QPointF p) {
    if (model_ && model_->grabHold(p, canvas_->photoRect().size(), canvas_->mapping().scale()))
      core::hapticsOf(this)->perform(platform::device::HapticCue::mediumImpact);
  };
  ops.moveGrabbed = [this](QPointF p) {
    if (model_) model_->moveHold(p, canvas_->photoRect().size());
  };
  // A cancelled press ends here too: the moved hold is kept and saved.
  ops.drop = [this] {
    if (model_) model_->dropHold();
  };
  ops.strokeDone = [this](const Polygon& stroke) {
    if (!model_) return;
    if (model_->step() == TemplateStep::zones)
      model_->areaStroke(stroke);
    else
      holdEdited(model_->strokeToHold(stroke));
  };
  canvas_->setOperations(std::move(ops));
  // The area's size handle keeps its distance on screen from the move handle at any zoom.
  connect(canvas_->view(), &platform::ui::ZoomPanView::transformChanged, this, [this] { updateHandles(); });
  canvas_->onPhotoRectChanged = [this] { updateHandles(); };
  area_->addWidget(canvas_);
  col->addWidget(area, 1);

  panel_ = new PanelSheet;
  auto* pv = new QVBoxLayout(panel_);
  pv->setContentsMargins(16, 14, 16, 12);
  pv->setSpacing(10);
  col->addWidget(panel_);
  panelKey_.clear();

  root_->addWidget(editor_, 1);
  editor_->show();
}

void TemplateEditorScreen::resizeEvent(QResizeEvent* e) {
  ConsumerWidget::resizeEvent(e);
  if (panel_) panel_->setMaximumHeight(int(height() * kPanelMaxShare));
}

void TemplateEditorScreen::refreshView() {
  updateBar();
  if (!model_ || !model_->loaded() || !editor_) return;
  const AppLocalizations& l = core::l10nOf(this);
  const WallTemplate& t = model_->current();
  banner_->setVisible(!editable_);
  if (!editable_) {
    const QString who = t.authorName.isEmpty() ? l.genItsAuthor() : l.tedItsAuthorNamed(t.authorName);
    banner_->setText(l.tedReadOnlyBanner(who));
  }
  updateStepBar();
  const TemplateStep step = model_->step();
  if (step == TemplateStep::info) {
    area_->setCurrentWidget(infoView_);
    updateInfo();
  } else if (!t.hasPhoto()) {
    area_->setCurrentWidget(intro_);
    updateIntro();
  } else {
    area_->setCurrentWidget(canvas_);
    TemplateCanvas::Inputs in;
    in.tpl = &t;
    in.photoBytes = model_->photoBytes(t.photoUrl);
    in.step = step;
    in.editable = editable_;
    in.hideHolds = hideHolds_;
    in.tool = tool_;
    in.busy = model_->busy();
    in.areaDrawing = step == TemplateStep::zones && model_->areaDrawing();
    canvas_->set(in);
  }
  updateHandles();
  updateZonesTop();
  updatePanel();
  if (panel_) panel_->setMaximumHeight(int(height() * kPanelMaxShare));
}

void TemplateEditorScreen::updateBar() {
  const AppLocalizations& l = core::l10nOf(this);
  const bool named = model_ && model_->loaded() && !model_->current().name.isEmpty();
  bar_->setTitle(named ? model_->current().name : l.genNewTemplate());
  static_cast<SaveIndicator*>(saveIndicator_)->set(model_ ? model_->saveState() : TemplateSaveState::idle, l);
}

void TemplateEditorScreen::updateStepBar() {
  const AppLocalizations& l = core::l10nOf(this);
  for (int i = 0; i < chips_.size(); ++i) {
    const auto step = TemplateStep(i);
    static_cast<StepChip*>(chips_[i])->set(
        QString::number(i + 1) + QStringLiteral(". ") + TemplateStepX::labelOf(step, l), model_->step() == step,
        model_->stepDone(step));
  }
}

void TemplateEditorScreen::updateInfo() {
  const WallTemplate& t = model_->current();
  nameField_->setEnabled(editable_);
  const bool hasMap = wallMap_ && !wallMap_->isEmpty();
  mapCard_->setVisible(hasMap);
  if (hasMap) {
    mapImage_->setImageUrl(*wallMap_);
    mapImage_->setPosition(t.mapX && t.mapY ? t.mapX : std::nullopt, t.mapX && t.mapY ? t.mapY : std::nullopt);
    mapImage_->setAttribute(Qt::WA_TransparentForMouseEvents, !editable_);
  }
}

void TemplateEditorScreen::updateIntro() {
  const AppLocalizations& l = core::l10nOf(this);
  const auto error = model_->photoError();
  introError_->setVisible(error != TemplateEditorModel::PhotoError::none);
  if (error == TemplateEditorModel::PhotoError::openFailed)
    introError_->setText(l.tedPhotoOpenFailed(model_->photoErrorReason()));
  else if (error == TemplateEditorModel::PhotoError::uploadFailed)
    introError_->setText(l.tedPhotoUploadFailed());
  introBusy_->setVisible(model_->busy());
  introPick_->setVisible(!model_->busy() && editable_);
}

void TemplateEditorScreen::updatePanel() {
  const WallTemplate& t = model_->current();
  const TemplateStep step = model_->step();
  // The panel's content depends on these only; it is built again when one of them changes.
  const QString key =
      QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
          .arg(int(step))
          .arg(t.hasPhoto())
          .arg(editable_)
          .arg(model_->busy())
          .arg(int(model_->photoError()))
          .arg(t.name.isEmpty())
          .arg(model_->needsMap())
          .arg(model_->canGenerate())
          .arg(profileKey(t) + QString::number(t.holds.size()) + QString::number(model_->undoDepth() > 0) +
               QString::number(t.countWhere([](const TemplateHold& h) { return h.grip == HoldGrip::easy; })) +
               QString::number(t.countWhere([](const TemplateHold& h) { return h.grip == HoldGrip::hard; })) +
               QString::number(int(tool_)) + QString::number(dotSize_) + t.photoUrl + QString::number(t.wideLens) +
               QString::number(t.focal35.value_or(0)) + QString::number(t.focalMm.value_or(0)) +
               t.camMake.value_or(QString()) + t.camModel.value_or(QString()) + gapsKey(t) +
               QStringLiteral("|d%1/%2/%3/%4")
                   .arg(model_->detecting())
                   .arg(model_->detecting() ? model_->detectSeconds() : 0)
                   .arg(int(model_->detectNote()))
                   .arg(model_->detectedCount()));
  if (key == panelKey_) return;
  panelKey_ = key;
  auto* layout = static_cast<QVBoxLayout*>(panel_->layout());
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (step == TemplateStep::info) {
    panel_->show();
    QWidget* nav = infoNav();
    layout->addWidget(nav);
    nav->show();
    return;
  }
  if (!t.hasPhoto()) {
    panel_->hide();
    return;
  }
  panel_->show();
  if (step == TemplateStep::photo) {
    QWidget* content = scroller(photoPanel());
    content->setObjectName(QStringLiteral("tedPanelContent"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(content, 1);
    content->show();
  } else if (step == TemplateStep::sections || step == TemplateStep::reach) {
    QWidget* content = scroller(step == TemplateStep::sections ? sectionsPanel() : reachPanel());
    content->setObjectName(QStringLiteral("tedPanelContent"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(content, 1);
    content->show();
  } else if (step == TemplateStep::zones) {
    QWidget* content = scroller(zonesStatus(false));
    content->setObjectName(QStringLiteral("tedPanelContent"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(content, 1);
    content->show();
  } else if (step == TemplateStep::holds || step == TemplateStep::easyHolds || step == TemplateStep::hardHolds) {
    QWidget* content = scroller(step == TemplateStep::holds       ? holdsPanel()
                                : step == TemplateStep::easyHolds ? gripPanel(HoldGrip::easy)
                                                                  : gripPanel(HoldGrip::hard));
    content->setObjectName(QStringLiteral("tedPanelContent"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(content, 1);
    content->show();
  }
  QWidget* buttons = buttonRow();
  layout->addWidget(buttons);
  buttons->show();
}

QWidget* TemplateEditorScreen::infoNav() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedInfoNav"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  const bool ready = model_->infoReady();
  const QString status = ready ? l.tedInfoDone() : !t.name.isEmpty() ? l.tedInfoNeedMap() : l.tedInfoNeedName();
  h->addWidget(hint(QStringLiteral("tedInfoStatus"), status, c), 1);
  auto* next = new FilledButton(QStringLiteral("tedInfoNext"), l.tedStepPhoto(), QStringLiteral("chevron_right"), true);
  next->setEnabled(ready);
  connect(next, &QAbstractButton::clicked, this, [this] { goStep(TemplateStep::photo); });
  h->addWidget(next);
  return row;
}

QWidget* TemplateEditorScreen::buttonRow() {
  const AppLocalizations& l = core::l10nOf(this);
  const TemplateStep step = model_->step();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("tedButtons"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  if (step != TemplateStep::info) {
    auto* back = new TextButton(QStringLiteral("tedBack"), l.genBack(), QStringLiteral("chevron_left"));
    connect(back, &QAbstractButton::clicked, this, [this] { goStep(TemplateStep(int(model_->step()) - 1)); });
    h->addWidget(back);
  }
  h->addStretch(1);
  FilledButton* next;
  if (step == TemplateStep::hardHolds) {
    next =
        new FilledButton(QStringLiteral("tedGenerate"), l.tedGenerateRoutes(), QStringLiteral("auto_awesome"), false);
    next->setEnabled(model_->canGenerate());
    connect(next, &QAbstractButton::clicked, this, [this] { finish(); });
  } else {
    const auto following = TemplateStep(int(step) + 1);
    next = new FilledButton(QStringLiteral("tedNext"), TemplateStepX::labelOf(following, l),
                            QStringLiteral("chevron_right"), true);
    connect(next, &QAbstractButton::clicked, this, [this, following] { goStep(following); });
  }
  h->addWidget(next, 4);
  return row;
}

void TemplateEditorScreen::canvasTap(CanvasGestures::Tap kind, QPointF p) {
  if (!model_ || !model_->loaded()) return;
  const QSizeF size = canvas_->photoRect().size();
  const double zoom = canvas_->mapping().scale();
  switch (kind) {
    case CanvasGestures::Tap::hold:
      holdEdited(model_->tapHold(p, size, zoom, dotSize_));
      break;
    case CanvasGestures::Tap::erase:
      holdEdited(model_->tapErase(p, size, zoom));
      break;
    case CanvasGestures::Tap::easyGrip:
      holdEdited(model_->tapGrip(p, size, zoom, HoldGrip::easy));
      break;
    case CanvasGestures::Tap::hardGrip:
      holdEdited(model_->tapGrip(p, size, zoom, HoldGrip::hard));
      break;
    case CanvasGestures::Tap::none:
      break;
  }
}

void TemplateEditorScreen::holdEdited(TemplateEditorModel::HoldEdit edit) {
  if (edit == TemplateEditorModel::HoldEdit::changed)
    core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
  else if (edit == TemplateEditorModel::HoldEdit::limit)
    snack(core::l10nOf(this).tedMaxHolds(TemplateEditorModel::kMaxHolds));
}

QWidget* TemplateEditorScreen::countRow(const QString& title, const QString& help) {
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
    auto* undo = new TextButton(QStringLiteral("tedUndo"), core::l10nOf(this).tedUndo(), QStringLiteral("undo"));
    undo->setEnabled(model_->undoDepth() > 0);
    connect(undo, &QAbstractButton::clicked, this, [this] {
      if (model_) model_->undoHolds();
    });
    h->addWidget(undo);
  }
  return row;
}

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
  if (!easy) v->addWidget(zonesStatus(true));
  return box;
}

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
  const QColor amber = QColor::fromRgba(core::AppColorsX::isDark(this) ? kBannerAmber : kStatusAmberOnLight);
  QLabel* text;
  if (t.missing().isEmpty() && model_->needsMap()) {
    text = label(QStringLiteral("tedStatusText"), l.tedNeedMapPlace(), 14, QFont::Bold, amber);
  } else if (!t.missing().isEmpty()) {
    text = label(QStringLiteral("tedStatusText"), l.tedStillMissing(GeneratorTexts::genMissingList(l, t)), 14,
                 QFont::Bold, amber);
  } else {
    h->addWidget(iconLabel(QStringLiteral("check_circle"), 20, QColor::fromRgba(kDone)), 0, Qt::AlignTop);
    text =
        label(QStringLiteral("tedStatusText"), last ? l.tedTemplateReady() : l.tedZonesDone(), 14, QFont::Bold, c.text);
  }
  h->addWidget(text, 1);
  return row;
}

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
  connect(less, &QAbstractButton::clicked, this, [minus] { minus(); });
  auto* value = new TappableValue(editable_ ? std::move(tap) : std::function<void()>());
  value->setObjectName(name + QStringLiteral("Value"));
  value->setText(text);
  value->setFont(fontOf(15, QFont::Bold));
  colourText(value, c.text);
  value->setAlignment(Qt::AlignCenter);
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

QWidget* TemplateEditorScreen::sectionsPanel() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const WallTemplate& t = model_->current();
  const WallGeometry geometry(t);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("tedSectionsPanel"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* totalRow = new QHBoxLayout;
  totalRow->setSpacing(6);
  totalRow->addWidget(label(QStringLiteral("tedTotalTitle"), l.tedTotalHeight(), 15, QFont::Bold, c.text), 1);
  const double total = t.totalLengthM();
  totalRow->addWidget(stepper(
      QStringLiteral("tedTotal"), meters(total), [this, total] { model_->setTotal(total - 0.1); },
      [this, total] { model_->setTotal(total + 0.1); },
      [this, total] {
        askThen([](const AppLocalizations& t) { return t.tedTotalHeightAlong(); }, total,
                [this](double metres) { model_->setTotal(metres); });
      }));
  totalRow->addWidget(new core::InfoDot(l.tedSectionsHelp(), l.tedStepSections()));
  v->addLayout(totalRow);
  v->addWidget(hint(QStringLiteral("tedFromGround"), l.tedFromGround(meters(geometry.totalHeight())), c));
  if (!geometry.camSolved()) {
    QLabel* warn = hint(QStringLiteral("tedGeometryWarn"), l.tedGeometryWarn(), c);
    colourText(warn, QColor::fromRgba(core::AppColorsX::isDark(this) ? kBannerAmber : kStatusAmberOnLight));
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
  for (int i = count - 1; i >= 0; --i) {
    const WallSection s = t.sections[i];
    const QString where = count == 1       ? l.tedWhereWhole()
                          : i == 0         ? l.tedWhereFloor()
                          : i == count - 1 ? l.tedWhereCeiling()
                                           : l.tedWhereMiddle();
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(
        label(QStringLiteral("tedSectionTitle%1").arg(i), l.tedSectionTitle(i + 1, where), 14, QFont::Bold, c.text), 1);
    first->addWidget(stepper(
        QStringLiteral("tedSection%1").arg(i), meters(s.length),
        [this, i, s] { model_->setSection(i, s.length - 0.1, std::nullopt); },
        [this, i, s] { model_->setSection(i, s.length + 0.1, std::nullopt); },
        [this, i, s] {
          askThen([i](const AppLocalizations& t) { return t.tedSectionLength(i + 1); }, s.length,
                  [this, i](double metres) { model_->setSection(i, metres, std::nullopt); });
        }));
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
    angle->setFixedWidth(150);
    second->addWidget(angle);
    auto* slider = new platform::ui::Slider;
    slider->setObjectName(QStringLiteral("tedSectionSlider%1").arg(i));
    themeSlider(slider);
    // 21 divisions of 5 degrees from -30 to 75.
    slider->setRange(0, 21);
    slider->setValue(int(std::lround(
        (std::clamp(s.angleDeg, TemplateEditorModel::kMinAngle, TemplateEditorModel::kMaxAngle) + 30) / 5)));
    slider->setEnabled(editable_);
    // Committed when let go: the panel is built again after each change.
    auto commit = [this, i, slider] { model_->setSection(i, std::nullopt, -30.0 + 5.0 * slider->value()); };
    connect(slider, &QAbstractSlider::sliderReleased, this, commit);
    connect(slider, &QAbstractSlider::valueChanged, this, [slider, commit](int) {
      if (!slider->isSliderDown()) commit();
    });
    second->addWidget(slider, 1);
    v->addLayout(second);
  }
  if (editable_ && count < TemplateEditorModel::kMaxSections) {
    auto* add = new TextButton(QStringLiteral("tedAddSection"), l.tedAddSlope(), QStringLiteral("add"));
    connect(add, &QAbstractButton::clicked, this, [this] { model_->addSection(); });
    v->addWidget(add, 0, Qt::AlignLeft);
  }
  return box;
}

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
  title->addWidget(iconLabel(QStringLiteral("accessibility_new"), 22, QColor::fromRgba(kTemplateReach)));
  title->addWidget(label(QStringLiteral("tedReachTitle"), l.tedStepReach(), 15, QFont::Bold, c.text), 1);
  title->addWidget(new core::InfoDot(l.tedReachHelp(), l.tedStepReach()));
  v->addLayout(title);
  auto* slider = new platform::ui::Slider;
  slider->setObjectName(QStringLiteral("tedReachSlider"));
  themeSlider(slider);
  // Thousandths of the photo width from 0.05 to 0.75.
  slider->setRange(50, 750);
  slider->setValue(
      int(std::lround(std::clamp(t.reach.r, TemplateEditorModel::kMinReach, TemplateEditorModel::kMaxReach) * 1000)));
  slider->setEnabled(editable_);
  auto commit = [this, slider] { model_->setReach(slider->value() / 1000.0); };
  connect(slider, &QAbstractSlider::sliderReleased, this, commit);
  connect(slider, &QAbstractSlider::valueChanged, this, [slider, commit](int) {
    if (!slider->isSliderDown()) commit();
  });
  v->addWidget(slider);
  if (editable_) {
    auto* fit = new TextButton(QStringLiteral("tedReachDefault"), l.tedReachDefault(), QStringLiteral("restart_alt"));
    connect(fit, &QAbstractButton::clicked, this, [this] {
      const WallTemplate& now = model_->current();
      model_->setReach(WallGeometry(now).radiusForMeters(now.reach.x, now.reach.y));
    });
    v->addWidget(fit, 0, Qt::AlignLeft);
  }
  return box;
}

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
  tools->setSegments({{l.tedToolDot(), platform::ui::Icon(QStringLiteral("radio_button_unchecked"), 18)},
                      {l.tedToolDraw(), platform::ui::Icon(QStringLiteral("gesture"), 18)},
                      {l.tedToolErase(), platform::ui::Icon(QStringLiteral("backspace"), 18)}});
  tools->setSelection({int(tool_)});
  connect(tools, &platform::ui::SegmentedButtons::selectionChanged, this, [this](const QSet<int>& selection) {
    if (selection.isEmpty()) return;
    const auto next = HoldTool(*selection.begin());
    if (next == tool_) return;
    tool_ = next;
    canvas_->resetStroke();
    refreshView();
  });
  h->addWidget(tools);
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
  camera->addWidget(iconLabel(QStringLiteral("photo_camera"), 20, c.textSecondary));
  QString cameraText = l.tedNoLens();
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
  const QString lens =
      lensKnown ? l.tedLensKnown(qint64(std::lround(WallGeometry(t).focal35()))) : l.tedLensDefault(kLensDefault);
  v->addWidget(hint(QStringLiteral("tedLensLine"), lens, c));

  // The wide-lens switch.
  if (editable_ || t.wideLens) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* check = new ThemedCheckBox(l.tedWideLensTitle());
    check->setObjectName(QStringLiteral("tedWideLens"));
    check->setFont(fontOf(14, QFont::Medium));
    colourText(check, c.text);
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
  if (error != TemplateEditorModel::PhotoError::none) {
    v->addWidget(label(QStringLiteral("tedPhotoError"),
                       error == TemplateEditorModel::PhotoError::openFailed
                           ? l.tedPhotoOpenFailed(model_->photoErrorReason())
                           : l.tedPhotoUploadFailed(),
                       14, QFont::Medium, QColor::fromRgba(kError)));
  }

  if (editable_) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* replace = new core::DorvSoftButton(l.tedReplacePhoto(), QStringLiteral("flip_camera_ios"));
    replace->setObjectName(QStringLiteral("tedReplacePhoto"));
    if (!model_->busy()) replace->setOnPressed([this] { photoSheet(); });
    row->addWidget(replace, 1);
    auto* crop = new core::DorvSoftButton(l.tedCropPhoto(), QStringLiteral("crop"));
    crop->setObjectName(QStringLiteral("tedCropPhoto"));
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

void TemplateEditorScreen::setName(const QString& text) {
  if (!model_ || !model_->loaded() || !editable_) return;
  const QString cleaned = WallTemplate::cleanName(text);
  if (cleaned == model_->current().name) return;
  model_->changed(model_->current().copyWith({.name = cleaned}));
}

void TemplateEditorScreen::goStep(TemplateStep step) {
  if (!model_ || !model_->loaded()) return;
  const AppLocalizations& l = core::l10nOf(this);
  switch (model_->goStep(step)) {
    case StepRefusal::name:
      snack(l.tedFirstName());
      return;
    case StepRefusal::map:
      snack(l.tedFirstMap());
      return;
    case StepRefusal::photo:
      snack(l.tedFirstPhoto());
      return;
    case StepRefusal::none:
      break;
  }
  scrollChipIntoView(step);
}

void TemplateEditorScreen::scrollChipIntoView(TemplateStep step) {
  const platform::async::AliveToken alive = lifetime_.token();
  platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [this, alive, step] {
    if (!alive || !stepBar_ || int(step) >= chips_.size()) return;
    static_cast<platform::ui::ScrollView*>(stepBar_)->ensureVisible(chips_[int(step)], 0.5, kChipScrollMs);
  });
}

void TemplateEditorScreen::snack(const QString& text) {
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(this);
  if (!host) return;
  host->dismiss();
  host->show(core::dorvNote(this, text));
}

void TemplateEditorScreen::showNote(TemplateEditorModel::NoteKind kind) {
  const AppLocalizations& l = core::l10nOf(this);
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(this);
  if (!host) return;
  core::DorvNoteOptions options;
  options.error = kind == TemplateEditorModel::NoteKind::cropFailed;
  const QString text = options.error ? l.cropFailed() : l.cropTemplateHolds();
  host->dismiss();
  host->show(core::dorvNote(this, text, options));
}

void TemplateEditorScreen::retry() {
  if (!model_ || model_->saveState() != TemplateSaveState::error) return;
  auto run = [](TemplateEditorScreen* screen, AliveToken alive, TemplateEditorModel* model) -> Task<void> {
    Task<bool> retrying = model->retrySave();
    const bool failed = co_await retrying;
    if (!alive || !failed) co_return;
    const AppLocalizations& l = core::l10nOf(screen);
    screen->snack(l.errorGeneric() + QStringLiteral(" (") + model->saveError() + QLatin1Char(')'));
  };
  platform::async::detach(run(this, lifetime_.token(), model_.get()));
}

void TemplateEditorScreen::finish() {
  if (!model_) return;
  auto run = [](TemplateEditorScreen* screen, AliveToken alive, TemplateEditorModel* model) -> Task<void> {
    Task<FinishOutcome> finishing = model->finish();
    const FinishOutcome outcome = co_await finishing;
    if (!alive || outcome == FinishOutcome::stay) co_return;
    const QString location = core::templateLocation(model->wallId(), model->templateId());
    if (outcome == FinishOutcome::replace) {
      if (auto* router = platform::router::Router::of(screen)) router->pushReplacement(location);
    } else {
      core::SafeNavigation::popOrGo(screen, location);
    }
  };
  platform::async::detach(run(this, lifetime_.token(), model_.get()));
}

void TemplateEditorScreen::photoSheet() {
  auto run = [](TemplateEditorScreen* screen, AliveToken alive) -> Task<void> {
    core::GallerySourceSheet sheet;
    sheet.objectName = QStringLiteral("tedPhotoSheet");
    Task<bool> choosing = core::chooseGallerySource(screen, sheet);
    const bool chosen = co_await choosing;
    if (!chosen || !alive || !screen->model_) co_return;
    Task<void> picking = screen->model_->pickPhoto();
    co_await picking;
  };
  platform::async::detach(run(this, lifetime_.token()));
}

Task<std::optional<double>> TemplateEditorScreen::askNumber(core::LocalText title, double value) {
  QBoxLayout* layout = nullptr;
  QWidget* column = core::dialogColumn(this, &layout);
  column->setObjectName(QStringLiteral("tedNumberDialog"));
  // Its texts follow a change of language while it is open.
  layout->addWidget(core::dialogTitle(this, std::move(title)));
  layout->addSpacing(16);
  // One decimal with a decimal comma, in every language.
  auto* field = new core::DorvTextField(QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
  field->setObjectName(QStringLiteral("tedNumberField"));
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
  addSuffix(field, QStringLiteral("m"));
  layout->addWidget(field);
  layout->addSpacing(16);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  buttons->addWidget(core::dialogTextButton([](const AppLocalizations& t) { return t.commonCancel(); }, QVariant(),
                                            QStringLiteral("tedNumberCancel")));
  auto* ok = new core::DorvFilledButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("tedNumberOk"));
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  // The typed number, or none for text that is not one.
  auto submit = [field] {
    const std::optional<double> typed = TemplateEditorModel::parseMetres(field->text());
    platform::ui::closeOverlay(field, typed ? std::optional<QVariant>(*typed) : std::nullopt);
  };
  connect(ok, &QPushButton::clicked, field, submit);
  connect(field, &QLineEdit::returnPressed, field, submit);
  platform::ui::CompletionPtr shown = core::showAppDialog(this, column, true, 420);
  // Focused once it is on screen, ready for typing.
  field->setFocus();
  const std::optional<QVariant> answer = co_await core::awaitCompletion(std::move(shown));
  if (!answer || answer->typeId() != QMetaType::Double) co_return std::nullopt;
  co_return answer->toDouble();
}

void TemplateEditorScreen::askThen(core::LocalText title, double value, std::function<void(double)> apply) {
  if (!editable_) return;
  auto run = [](TemplateEditorScreen* screen, AliveToken alive, core::LocalText title, double value,
                std::function<void(double)> apply) -> Task<void> {
    Task<std::optional<double>> asking = screen->askNumber(std::move(title), value);
    const std::optional<double> typed = co_await asking;
    if (!alive || !typed || !screen->model_) co_return;
    apply(*typed);
  };
  platform::async::detach(run(this, lifetime_.token(), std::move(title), value, std::move(apply)));
}

void TemplateEditorScreen::detectAll() {
  if (model_) platform::async::detach(model_->detectAll());
}

}  // namespace dorv::generator

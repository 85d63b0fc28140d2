/*
 * Two widgets built on the same still, rounded map picture. The form field keeps an optional
 * position and draws itself again through rebuild() when its value, error state, language or theme
 * changes; a click on its preview or button runs the picker as a detached task, whose result comes
 * back through setValue(). The card takes a new position from outside, swaps in a fresh map for it
 * and keeps its chip above that map. A click or an activating key on the card pushes the wall's
 * map location on the router.
 */
#include "features/map/presentation/location_widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QPushButton>

#include "core/router/locations.h"
#include "platform/ui/icon.h"
#include <QVBoxLayout>

#include "core/widgets/retire_widget.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/text_styles.h"
#include "features/map/presentation/dorv_map.h"
#include "features/map/presentation/pick_location_screen.h"
#include "l10n/app_localizations.h"
#include "platform/async/task.h"
#include "platform/router/router.h"

namespace dorv::map {

namespace {

constexpr double kPreviewZoom = 14;

// A still map of one position with one pin, in a box with rounded corners; clicks go to the parent.
class StillMap final : public QWidget {
 public:
  // The map is centred on the position, so the pin's tip stands in the middle of the box. The
  // mouse attribute passes presses to the widget underneath, which is what makes the preview
  // button and the card clickable.
  StillMap(LatLng position, int radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    map_ = new DorvMap({position, kPreviewZoom, false}, this);
    map_->setMarkers({dorvPin(position)});
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  // The mask clips the child map too, which a rounded border on this widget alone would not do. It
  // depends on the size, so it is computed again on each resize.
  void resizeEvent(QResizeEvent*) override {
    map_->setGeometry(rect());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }

 private:
  DorvMap* map_;
  int radius_;
};

}  // namespace

// An initial value fills the field without setting changed_, so hasChanged() stays false until
// setValue() runs. The preview gets a nested layout of its own, which holds its place between
// label and button while rebuild() replaces the widget inside.
LocationFormField::LocationFormField(std::function<void(LatLng)> onPicked, bool required,
                                     std::optional<LatLng> initialValue, QWidget* parent)
    : QWidget(parent), onPicked_(std::move(onPicked)), required_(required), value_(initialValue) {
  setObjectName(QStringLiteral("locationFormField"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  label_->setObjectName(QStringLiteral("locationFieldLabel"));
  column->addWidget(label_);
  previewSlot_ = new QVBoxLayout;
  previewSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(previewSlot_);
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("locationFieldButton"));
  button_->setCursor(Qt::PointingHandCursor);
  button_->setMinimumHeight(44);
  column->addWidget(button_);
  errorText_ = new QLabel(this);
  errorText_->setTextFormat(Qt::PlainText);
  errorText_->setObjectName(QStringLiteral("locationFieldError"));
  errorText_->setWordWrap(true);
  errorText_->hide();
  column->addWidget(errorText_);
  connect(button_, &QPushButton::clicked, this, [this] { openPicker(); });
  core::onLanguageChange(this, [this] { rebuild(); });
  core::onThemeChange(this, [this] { rebuild(); });
  rebuild();
}

// An optional field passes with or without a value; a required one fails only while value_ is
// empty. The result goes into error_ before rebuild() draws from it, so a passing check also
// removes an earlier error.
bool LocationFormField::validate() {
  error_ = required_ && !value_;
  rebuild();
  return !error_;
}

// Counts as a change even when the position equals the old one. The callback runs last, so the
// owner already sees the new value(), hasChanged() and the cleared error.
void LocationFormField::setValue(LatLng position) {
  value_ = position;
  changed_ = true;
  error_ = false;
  rebuild();
  if (onPicked_) onPicked_(position);
}

void LocationFormField::openPicker() {
  // The lambda captures nothing: its arguments are copied into the coroutine's frame and survive
  // suspension, while captures would die with the temporary lambda.
  platform::async::detach([](LocationFormField* self, platform::async::AliveToken alive,
                             std::optional<LatLng> start) -> platform::async::Task<void> {
    platform::async::Task<std::optional<LatLng>> picking = PickLocationScreen::open(self, start);
    const std::optional<LatLng> picked = co_await picking;
    // The field may be destroyed while the picker is open, so the token is tested before self is
    // touched. An empty result keeps the old value.
    if (alive && picked) self->setValue(*picked);
  }(this, lifetime_.token(), value_));
}

void LocationFormField::rebuild() {
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors colors = core::AppColorsX::col(this);
  label_->setText(t.mapLocationLabel());
  const core::TextStyle style = core::fieldLabelStyle(this);
  label_->setFont(style.font());
  label_->setStyleSheet(QStringLiteral("color:%1;").arg(style.colour.name()));
  core::retireWidget(preview_);
  // Cleared at once, because without a value nothing below assigns it again and it would keep
  // pointing at the retired widget.
  preview_ = nullptr;
  if (value_) {
    auto* preview = new StillMap(*value_, 20, nullptr);
    // The button supplies the click and keyboard handling that the still map lacks.
    auto* holder = new QPushButton;
    holder->setObjectName(QStringLiteral("locationFieldPreview"));
    holder->setFlat(true);
    holder->setCursor(Qt::PointingHandCursor);
    holder->setFixedHeight(kPreviewHeight);
    holder->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:0;}"));
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(preview);
    connect(holder, &QPushButton::clicked, this, [this] { openPicker(); });
    preview_ = holder;
    previewSlot_->addWidget(holder);
  }
  const QString icon = value_ ? QStringLiteral("edit_location_alt") : QStringLiteral("add_location_alt");
  button_->setIcon(platform::ui::Icon(icon, 20, colors.accent).toQIcon());
  button_->setIconSize(QSize(20, 20));
  button_->setText(value_ ? t.mapChangeLocation() : t.mapSetLocation());
  // error_ alone decides both signs of a failed check, the red border here and the visible message
  // below.
  const QColor border = error_ ? QColor::fromRgba(core::kErrorRed) : colors.border;
  button_->setStyleSheet(
      QStringLiteral("QPushButton{border:1.5px solid %1;border-radius:14px;color:%2;background:transparent;"
                     "font-weight:600;padding:8px 14px;}")
          .arg(border.name(), colors.accent.name()));
  errorText_->setText(t.mapLocationRequired());
  errorText_->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(core::kErrorRed).name()));
  errorText_->setVisible(error_);
}

// Map and chip overlap, so no layout manages them; setPosition() and resizeEvent() place them by
// hand. Strong focus lets the card receive the keys handled in keyPressEvent().
WallLocationCard::WallLocationCard(QString wallId, LatLng position, int height, QWidget* parent)
    : QWidget(parent), wallId_(std::move(wallId)), position_(position) {
  setObjectName(QStringLiteral("wallLocationCard"));
  setFixedHeight(height);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The chip: a map icon and "Open map" on the card colour.
  chip_ = new QWidget(this);
  chip_->setObjectName(QStringLiteral("wallLocationChip"));
  chip_->setAttribute(Qt::WA_StyledBackground);
  auto* chipRow = new QHBoxLayout(chip_);
  chipRow->setContentsMargins(8, 4, 10, 4);
  chipRow->setSpacing(4);
  auto* chipIcon = new QLabel(chip_);
  chipIcon->setTextFormat(Qt::PlainText);
  chipRow->addWidget(chipIcon);
  chipText_ = new QLabel(chip_);
  chipText_->setTextFormat(Qt::PlainText);
  chipText_->setObjectName(QStringLiteral("wallLocationOpenMap"));
  chipRow->addWidget(chipText_);
  // Has to follow the creation of chip_, which setPosition() raises.
  setPosition(position);
  core::onLanguageChange(this, [this] {
    chipText_->setText(core::l10nOf(this).mapOpenMap());
    // The chip is in no layout of the card, so it must be fitted to its new text explicitly.
    chip_->adjustSize();
  });
  core::onThemeChange(this, [this, chipIcon] {
    const core::AppColors colors = core::AppColorsX::col(this);
    chipIcon->setPixmap(platform::ui::Icon(QStringLiteral("map"), 16, colors.accent).pixmap(devicePixelRatioF()));
    chip_->setStyleSheet(
        QStringLiteral("#wallLocationChip{background:%1;border-radius:12px;}").arg(colors.card.name(QColor::HexArgb)));
    chipText_->setStyleSheet(
        QStringLiteral("QLabel{color:%1;font-weight:700;background:transparent;}").arg(colors.accent.name()));
    chip_->adjustSize();
  });
}

void WallLocationCard::setPosition(LatLng position) {
  position_ = position;
  core::retireWidget(map_);
  map_ = new StillMap(position, 16, this);
  map_->setGeometry(rect());
  // A child added to a parent already on screen stays hidden until shown, and it is stacked above
  // its older siblings, so the chip has to be raised again.
  map_->show();
  chip_->raise();
}

void WallLocationCard::resizeEvent(QResizeEvent*) {
  if (map_) map_->setGeometry(rect());
  chip_->move(10, 10);
  chip_->raise();
}

void WallLocationCard::open() {
  if (platform::router::Router* router = platform::router::Router::of(this))
    router->push(core::wallsMapLocation(wallId_));
}

// Acts on release and only inside the card, so dragging off before letting go cancels the click.
void WallLocationCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

void WallLocationCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) return open();
  // Other keys go to the base class, so that Qt can offer them to the parent.
  QWidget::keyPressEvent(event);
}

}  // namespace dorv::map

/*
 * Lets the user choose a position by moving a map under a fixed pin, directly or by searching for
 * a place and picking a hit. Drags, taps and hits all move the map's camera, whose callback copies
 * the new centre and zoom into centre_ and zoom_; the confirm button emits that centre while
 * canConfirm() holds. A search runs as a detached task and leaves its outcome in hits_ and
 * message_, from which showResults() draws the panel. open() pushes the screen on the root
 * navigator and turns the confirmed signal into the awaited result.
 */
#include "features/map/presentation/pick_location_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/widgets/await_completion.h"
#include "core/widgets/retire_widget.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/map/presentation/dorv_map.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/ui_settings.h"

namespace dorv::map {

namespace {

// Must equal the default PinOptions::size: FixedPin takes a default pin, and BodyLayout works out
// where its tip lies from this number.
constexpr int kPinSize = 44;
constexpr int kPanelMaxHeight = 260;

// The fixed pin over the map's centre; touches go through to the map.
class FixedPin final : public QWidget {
 public:
  explicit FixedPin(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the marker's widget is used, so the position does not matter. Setting the parent makes
    // this box the widget's owner.
    MapMarker pin = dorvPin({}, {});
    pin.widget->setParent(this);
    setFixedSize(kPinSize, kPinSize);
  }
};

// The map fills the body; the pin's tip sits on its centre; the search box lies over the top.
class BodyLayout final : public QObject {
 public:
  // Parented to the body, so it lives as long as the widget it filters and nobody else has to keep
  // it.
  BodyLayout(QWidget* body, DorvMap* map, QWidget* pin, QWidget* top) : QObject(body), map_(map), pin_(pin), top_(top) {
    body->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Besides real resizes this reacts to the LayoutRequest that showResults() posts when the
    // panel grows or shrinks.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
      auto* body = static_cast<QWidget*>(watched);
      map_->setGeometry(body->rect());
      // In a body of 400 by 600 the pin goes to x = 200 - 22 = 178 and y = 300 - 44 = 256, so its
      // bottom centre lands on (200, 300), the middle of the map and thus the position that will
      // be confirmed.
      pin_->move(body->width() / 2 - kPinSize / 2, body->height() / 2 - kPinSize);
      top_->setGeometry(0, 0, body->width(), top_->sizeHint().height());
      pin_->raise();
      top_->raise();
    }
    // The body still has to process the event itself, so it is not consumed.
    return false;
  }

 private:
  DorvMap* map_;
  QWidget* pin_;
  QWidget* top_;
};

}  // namespace

// centre_ and zoom_ are set here as well as in the map, so that canConfirm() has an answer before
// the camera first reports. A given start opens at zoom 15, otherwise the default view is shown.
PickLocationScreen::PickLocationScreen(std::optional<LatLng> start, QWidget* parent)
    : QWidget(parent), centre_(start.value_or(kDefaultCentre)), zoom_(start ? 15 : kDefaultZoom) {
  setObjectName(QStringLiteral("pickLocationScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("pickLocationBar"));
  root->addWidget(bar);

  auto* body = new QWidget(this);
  root->addWidget(body, 1);
  map_ = new DorvMap({centre_, zoom_, true}, body);
  auto* pin = new FixedPin(body);
  map_->setOnTap([this](LatLng at) { goTo(at, 15); });
  map_->setOnCameraChanged([this](LatLng centre, double zoom, bool) {
    // Has to be read before zoom_ is overwritten; afterwards both sides of the comparison would be
    // equal.
    const bool couldConfirm = canConfirm();
    centre_ = centre;
    zoom_ = zoom;
    // Only crossing the accepting zoom changes what the screen shows.
    if (couldConfirm != canConfirm()) applyTexts();
  });

  // The search box over the top of the map, and the panel of hits or a message below it.
  QWidget* top = buildSearchBox(body);
  // The cast relies on buildSearchBox() having put a QScrollArea into panel_. The content widget
  // is needed below, where the theme handler fills it with the card colour.
  QWidget* panelContent = static_cast<QScrollArea*>(panel_)->widget();
  // The bottom bar: the hint and the confirm button.
  QWidget* bottom = buildBottomBar();
  root->addWidget(bottom);
  new BodyLayout(body, map_, pin, top);

  core::onLanguageChange(this, [this, bar] {
    bar->setTitle(core::l10nOf(this).mapPickTitle());
    applyTexts();
    showResults();
  });
  core::followTextColour(hint_, &core::AppColors::textSecondary);
  core::onThemeChange(this, [this, bottom, panelContent] {
    const core::AppColors colors = core::AppColorsX::col(this);
    core::fillBackground(this, colors.background);
    core::fillBackground(bottom, colors.card);
    core::fillBackground(panelContent, colors.card);
    // The arrow ends the raised field: it stands on the field's own surface, not on the map.
    static_cast<QPushButton*>(go_)->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:22px;background:%1;color:%2;}")
            .arg(colors.card.name(), colors.accent.name()));
    // Hit rows take the accent colour for their icon when they are built, so a new theme means
    // building them again.
    showResults();
  });
  applyTexts();
}

// Creates field_, busy_, go_, panel_ and panelRows_, so it must run before applyTexts() or
// showResults(). The returned box is in no layout of the body; BodyLayout gives it its place and
// height.
QWidget* PickLocationScreen::buildSearchBox(QWidget* body) {
  auto* top = new QWidget(body);
  top->setObjectName(QStringLiteral("pickLocationSearchBox"));
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(12, 12, 12, 0);
  topLayout->setSpacing(6);
  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(0);
  field_ = new core::DorvTextField(top);
  field_->setObjectName(QStringLiteral("pickLocationSearchField"));
  fieldRow->addWidget(field_, 1);
  // Shares the place at the end of the row with the arrow: search() shows one and hides the other.
  busy_ = new core::CircularProgressIndicator(18, 2, QColor(), top);
  busy_->hide();
  auto* goButton = new QPushButton(top);
  goButton->setObjectName(QStringLiteral("pickLocationSearchGo"));
  goButton->setFont(core::materialIconFont(20));
  goButton->setText(QStringLiteral("arrow_forward"));
  goButton->setCursor(Qt::PointingHandCursor);
  goButton->setFixedSize(44, 44);
  go_ = goButton;
  fieldRow->addWidget(busy_);
  fieldRow->addWidget(goButton);
  topLayout->addLayout(fieldRow);
  connect(field_, &QLineEdit::returnPressed, this, [this] { search(); });
  connect(goButton, &QPushButton::clicked, this, [this] { search(); });

  auto* panelScroll = new QScrollArea(top);
  panelScroll->setObjectName(QStringLiteral("pickLocationResults"));
  panelScroll->setWidgetResizable(true);
  panelScroll->setFrameShape(QFrame::NoFrame);
  panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Longer lists scroll inside the panel, so the hits cannot cover the whole map.
  panelScroll->setMaximumHeight(kPanelMaxHeight);
  auto* panelContent = new QWidget;
  panelRows_ = new QVBoxLayout(panelContent);
  panelRows_->setContentsMargins(6, 6, 6, 6);
  panelRows_->setSpacing(2);
  panelScroll->setWidget(panelContent);
  panel_ = panelScroll;
  panel_->hide();
  topLayout->addWidget(panel_);
  return top;
}

QWidget* PickLocationScreen::buildBottomBar() {
  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("pickLocationBottom"));
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(16, 12, 16, 16);
  bottomLayout->setSpacing(10);
  hint_ = new QLabel(bottom);
  hint_->setTextFormat(Qt::PlainText);
  hint_->setObjectName(QStringLiteral("pickLocationHint"));
  hint_->setWordWrap(true);
  bottomLayout->addWidget(hint_);
  confirm_ = new core::GradientButton(QString(), bottom);
  confirm_->setObjectName(QStringLiteral("pickLocationConfirm"));
  confirm_->setIconName(QStringLiteral("check"));
  bottomLayout->addWidget(confirm_);
  return bottom;
}

void PickLocationScreen::applyTexts() {
  const l10n::AppLocalizations& t = core::l10nOf(this);
  field_->setPlaceholderText(t.mapSearchHint());
  core::onLanguageChange(go_, [this] { go_->setToolTip(core::l10nOf(this).search()); });
  hint_->setText(canConfirm() ? t.mapPickHint() : t.mapPickZoomHint());
  confirm_->setText(t.mapPickConfirm());
  // The handler reads centre_ at the moment of the press, so panning needs no new one. While the
  // zoom is not accepted an empty handler is set, and a press emits nothing.
  if (canConfirm())
    confirm_->setOnPressed([this] { emit confirmed(centre_.lat, centre_.lng); });
  else
    confirm_->setOnPressed({});
}

// Does not set centre_ or zoom_ itself: moveTo() reports the new camera, and the callback from the
// constructor stores it.
void PickLocationScreen::goTo(LatLng position, double zoom) {
  hits_.clear();
  showResults();
  map_->moveTo(position, zoom);
}

void PickLocationScreen::search() {
  const QString text = field_->text().trimmed();
  // Spaces do not count: " a " is trimmed to one character and ignored. searching_ allows one
  // request at a time, so a second Return while waiting does nothing.
  if (text.size() < 2 || searching_) return;
  field_->clearFocus();
  searching_ = true;
  message_ = Message::none;
  hits_.clear();
  busy_->show();
  go_->hide();
  // With message_ and hits_ just cleared, this hides the panel until the answer arrives.
  showResults();
  platform::async::detach(
      [](PickLocationScreen* self, platform::async::AliveToken alive, QString text) -> platform::async::Task<void> {
        QList<PlaceHit> hits;
        bool failed = false;
        try {
          platform::async::Task<QList<PlaceHit>> asking = PlaceSearch::search(text);
          hits = co_await asking;
        } catch (...) {
          failed = true;
        }
        // The screen may be closed during the request, so self must not be touched before this
        // test.
        if (!alive) co_return;
        self->searching_ = false;
        self->busy_->hide();
        self->go_->show();
        self->hits_ = hits;
        // Failure is tested first, because a failed request also leaves hits empty and would
        // otherwise read as a search without results.
        self->message_ = failed ? Message::failed : hits.isEmpty() ? Message::nothing : Message::none;
        self->showResults();
      }(this, lifetime_.token(), text));
}

// Builds the panel from scratch: a message if there is one, else a row per hit, and with neither
// the panel is hidden. Safe to call repeatedly, since it first empties the layout.
void PickLocationScreen::showResults() {
  while (QLayoutItem* item = panelRows_->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so the two are disposed of separately.
    // The widget may be the very row whose click led here through goTo(), hence retireWidget() and
    // not a plain delete.
    core::retireWidget(item->widget());
    delete item;
  }
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors colors = core::AppColorsX::col(this);
  if (message_ != Message::none) {
    auto* label = new QLabel(message_ == Message::failed ? t.mapSearchFailed() : t.mapSearchNothing());
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("pickLocationMessage"));
    label->setWordWrap(true);
    label->setContentsMargins(8, 8, 8, 8);
    core::followTextColour(label, &core::AppColors::textSecondary);
    panelRows_->addWidget(label);
  } else {
    for (int i = 0; i < hits_.size(); ++i) {
      // Copied for the click handler, because hits_ is cleared or replaced while rows may still
      // exist.
      const PlaceHit hit = hits_[i];
      auto* row = new QPushButton;
      row->setObjectName(QStringLiteral("pickLocationHit_%1").arg(i));
      row->setCursor(Qt::PointingHandCursor);
      row->setFlat(true);
      auto* l = new QHBoxLayout(row);
      l->setContentsMargins(8, 6, 8, 6);
      l->addWidget(new core::MaterialIcon(QStringLiteral("place"), 20, colors.accent));
      auto* name = new QLabel(hit.displayName);
      name->setTextFormat(Qt::PlainText);
      name->setWordWrap(true);
      // Room for two lines and a little slack: a line spacing of 18 gives 38 pixels, and longer
      // names are cut off.
      name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
      core::followTextColour(name, &core::AppColors::text);
      l->addWidget(name, 1);
      row->setMinimumHeight(44);
      connect(row, &QPushButton::clicked, this, [this, hit] { goTo(hit.position, 14); });
      panelRows_->addWidget(row);
    }
  }
  panel_->setVisible(message_ != Message::none || !hits_.isEmpty());
  if (QWidget* top = panel_->parentWidget()) {
    top->adjustSize();
    // The body has no layout to notice the new height, so BodyLayout is told by event. Posting
    // makes it run after the current call, and Qt takes ownership of the event.
    if (QWidget* body = top->parentWidget()) QCoreApplication::postEvent(body, new QEvent(QEvent::LayoutRequest));
  }
}

// Gives an empty result at once when there is no router or root navigator, and otherwise suspends
// until the pushed page ends.
platform::async::Task<std::optional<LatLng>> PickLocationScreen::open(QWidget* context, std::optional<LatLng> start) {
  platform::router::Router* router = platform::router::Router::of(context);
  if (!router || !router->rootNavigator()) co_return std::nullopt;
  auto* picker = new PickLocationScreen(start);
  platform::router::Navigator* navigator = router->rootNavigator();
  // Connected before the push, with the picker as context, so the connection ends with the screen.
  // The coordinates are packed as a LatLng, the same type that pushPageForResult() is asked for
  // below.
  QObject::connect(picker, &PickLocationScreen::confirmed, picker, [navigator](double lat, double lng) {
    navigator->forcePop(std::any(LatLng{lat, lng}));
  });
  platform::async::Task<std::optional<LatLng>> waiting = core::pushPageForResult<LatLng>(navigator, picker);
  co_return co_await waiting;
}

}  // namespace dorv::map

/*
 * Shows a full-page scanner and turns the first usable code into a navigation inside the
 * application. Detections arrive from the scanner's stream in onDetected, which either opens the
 * in-app path and closes the page, or shows the raw text and keeps scanning. Two flags carry the
 * state: running_ says whether the camera has been asked to run, and handled_ ends detection for
 * good once a path was accepted. The camera also follows the application's state and the router's
 * location, so it stops when the application leaves the foreground or the route moves to a place
 * where the scanner may not stay.
 */
#include "features/walls/presentation/screens/qr_scanner_screen.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/material_icon.h"
#include "features/walls/domain/wall_info_rules.h"
#include "l10n/app_localizations.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/task.h"
#include "platform/device/qr_code.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/ui_settings.h"

namespace dorv::walls {

namespace {

// The camera picture (black while no camera delivers one) with the guide frame in its middle.
class CameraArea final : public QWidget {
 public:
  explicit CameraArea(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("qrCameraArea")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = QrScannerScreen::kFrameSide;
    // The square is centred from the current size at each paint, so a resize needs no extra work:
    // an area of 400 x 700 puts the 240 frame at x = 200 - 120 = 80 and y = 350 - 120 = 230.
    const QRectF frame(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    p.setPen(QPen(QColor::fromRgba(core::kBrandBlue), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 16, 16);
  }
};

}  // namespace

// Without a scanner an UnsupportedQrScanner takes its place, so the stream can be listened to
// below without a null check.
QrScannerScreen::QrScannerScreen(std::shared_ptr<platform::device::QrScanner> scanner, QWidget* parent)
    : QWidget(parent),
      scanner_(scanner ? std::move(scanner) : std::make_shared<platform::device::UnsupportedQrScanner>()) {
  setObjectName(QStringLiteral("qrScannerScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("qrScannerBar"));
  bar_->setAutoFillBackground(true);
  bar_->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(4, 0, 16, 0);
  row->setSpacing(8);
  closeButton_ = new QToolButton(bar_);
  closeButton_->setObjectName(QStringLiteral("qrScannerClose"));
  closeButton_->setText(QStringLiteral("close"));
  closeButton_->setFont(core::materialIconFont(24));
  closeButton_->setAutoRaise(true);
  closeButton_->setFixedSize(48, 48);
  closeButton_->setCursor(Qt::PointingHandCursor);
  connect(closeButton_, &QToolButton::clicked, this, [this] { closeScanner(); });
  row->addWidget(closeButton_);
  title_ = new QLabel(bar_);
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("qrScannerTitle"));
  QFont tf = title_->font();
  tf.setPixelSize(20);
  tf.setWeight(QFont::DemiBold);
  title_->setFont(tf);
  row->addWidget(title_, 1);
  root->addWidget(bar_);
  root->addWidget(new CameraArea(this), 1);
  core::onLanguageChange(this, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    title_->setText(l.scanQrCode());
    closeButton_->setToolTip(l.commonClose());
    closeButton_->setAccessibleName(l.commonClose());
  });
  core::onThemeChange(this, [this] { applyLook(); });

  // The token lets a detection that is delivered late see that the page is gone, instead of
  // calling into a destroyed object.
  const platform::async::AliveToken alive = lifetime_.token();
  detections_ = scanner_->detections().listen([this, alive](const QString& raw) {
    if (alive) onDetected(raw);
  });
  // The camera follows the application: it stops while the application is in the background.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // Coming back to the foreground starts the camera only for a visible page that has not yet
    // accepted a code; any other state, inactive included, stops it.
    if (state == Qt::ApplicationActive) {
      if (isVisible() && !handled_) startCamera();
    } else {
      stopCamera();
    }
  });
  // The handler above reports changes only, so the first start has to be made here.
  startCamera();
}

// The lifetime ends first, so that callbacks still pending find their token dead while the
// connections and the camera are taken down after it.
QrScannerScreen::~QrScannerScreen() {
  lifetime_.end();
  if (locationWatch_) disconnect(locationWatch_);
  detections_.cancel();
  stopCamera();
}

// Returns null when the context has no router or the router has no root navigator; nothing is
// created in that case.
QrScannerScreen* QrScannerScreen::open(QWidget* context, std::shared_ptr<platform::device::QrScanner> scanner) {
  platform::router::Router* router = platform::router::Router::of(context);
  if (!router || !router->rootNavigator()) return nullptr;
  auto* screen = new QrScannerScreen(std::move(scanner));
  // Router and navigator are set before the push, so showEvent finds router_ filled and does not
  // look it up or attach a second time.
  screen->router_ = router;
  screen->navigator_ = router->rootNavigator();
  screen->attachRouter();
  router->rootNavigator()->pushPage(screen,
                                    core::dorvPageTransition(platform::ui::UiSettings::instance().reduceAnimations()));
  return screen;
}

void QrScannerScreen::applyLook() {
  // Inverted bar: white with black in the dark theme, black with white in the light one.
  const bool dark = core::AppColorsX::isDark(this);
  const QColor fill = dark ? Qt::white : Qt::black;
  const QColor ink = dark ? Qt::black : Qt::white;
  QPalette bar = bar_->palette();
  bar.setColor(QPalette::Window, fill);
  bar.setColor(QPalette::WindowText, ink);
  bar.setColor(QPalette::ButtonText, ink);
  bar_->setPalette(bar);
  title_->setPalette(bar);
  closeButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(ink.name()));
  QPalette page = palette();
  page.setColor(QPalette::Window, Qt::black);
  setPalette(page);
}

void QrScannerScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A scanner that was not made through open() looks for its router when it is first shown, and
  // tries again at a later show if none was found.
  if (!router_) {
    router_ = platform::router::Router::of(this);
    attachRouter();
  }
}

void QrScannerScreen::attachRouter() {
  // Dropping the earlier connection keeps one watch at most; otherwise one location change would
  // run the handler twice.
  if (locationWatch_) disconnect(locationWatch_);
  if (router_)
    locationWatch_ =
        connect(router_, &platform::router::Router::locationChanged, this, [this] { onLocationChanged(); });
}

void QrScannerScreen::onLocationChanged() {
  if (!router_ || scannerMayStayAt(router_->location())) return;
  // The camera stops at once, but the page closes only after the frame, outside the router's own
  // change signal. The page may be destroyed in between, hence the token.
  stopCamera();
  platform::async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token()] {
    if (alive) closeScanner();
  });
}

void QrScannerScreen::startCamera() {
  if (running_ || !scanner_) return;
  // Set before the start is awaited, so a second call during a slow start does nothing.
  running_ = true;
  const platform::async::AliveToken alive = lifetime_.token();
  // The lambda captures nothing and takes its values as parameters, because a coroutine keeps its
  // parameters in its frame while captures would die with the temporary lambda. The shared pointer
  // also keeps the scanner alive until the start has finished, even if the page is gone by then.
  platform::async::detach([](std::shared_ptr<platform::device::QrScanner> scanner, platform::async::AliveToken alive,
                             QrScannerScreen* self) -> platform::async::Task<void> {
    try {
      platform::async::Task<void> starting = scanner->start();
      co_await starting;
    } catch (...) {
      // No camera here: the area stays black, and the page can still be closed.
      if (alive) self->running_ = false;
    }
  }(scanner_, alive, this));
}

void QrScannerScreen::stopCamera() {
  if (!running_) return;
  running_ = false;
  if (scanner_) scanner_->stop();
}

void QrScannerScreen::closeScanner() {
  if (!navigator_)
    navigator_ = platform::router::Router::of(this) ? platform::router::Router::of(this)->rootNavigator() : nullptr;
  // Pops only while this page is on top, so a call that comes late, or twice, cannot take away
  // another page.
  if (navigator_ && navigator_->topPage() == this && navigator_->canPop()) navigator_->forcePop();
}

void QrScannerScreen::onDetected(const QString& raw) {
  if (handled_ || raw.isEmpty()) return;
  const std::optional<QString> path = scannedInAppPath(raw);
  if (!path) {
    // Text that is no in-app link leaves handled_ false, so scanning goes on and the next code can
    // still be accepted. Only the check uses the trimmed text; the note shows the raw one.
    if (QUrl(raw.trimmed(), QUrl::TolerantMode).isValid())
      core::showDorvNote(this, raw, core::DorvNoteOptions{.durationMs = kNoteMs});
    return;
  }
  // Set before anything else happens, since the camera may report the same code again and each
  // report would push the path once more.
  handled_ = true;
  stopCamera();
  // The router is fetched before the page closes, because a closed page may no longer find one;
  // the QPointer turns null if the router itself goes away.
  QPointer<platform::router::Router> router = router_ ? router_ : QPointer(platform::router::Router::of(this));
  if (!isVisible()) return;
  closeScanner();
  if (router) router->push(*path);
}

}  // namespace dorv::walls

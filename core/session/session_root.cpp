#include "core/session/session_root.h"

#include "core/session/session_overrides.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/auth/auth_state.h"
#include "core/navigation/app_recovery.h"
#include "core/assets/assets.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/session/presence_lifecycle_bridge.h"
#include "platform/async/frame_hooks.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace dorv::core {

using namespace std::chrono_literals;
using platform::state::ProviderContainer;
using platform::state::ProviderScope;

SessionRoot::SessionRoot(Options options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      scheduler_(platform::async::defaultScheduler()),
      auth_(options_.auth ? options_.auth : &AuthSession::instance()) {
  setObjectName(QStringLiteral("sessionRoot"));
  setLayoutDirection(Qt::LeftToRight);
  // Not tied to a generation: presence keeps running across restarts.
  bridge_ = new PresenceLifecycleBridge(options_.lifecycle, this);
  buildGeneration(newContainer());
  coverWidget_ = new SessionCover(this);
  coverWidget_->setState(0.0, coverColor());

  authConnection_ = connect(auth_, &AuthSession::userChanged, this, [this] { onUid(auth_->currentUid()); });
  // A resolved state is the stream's first value, delivered as soon as one subscribes.
  if (auth_->isResolved()) onUid(auth_->currentUid());
  restartConnection_ = connect(&AppRecovery::instance(), &AppRecovery::restartsChanged, this, [this] { startOver(); });
}

SessionRoot::~SessionRoot() {
  mounted_ = false;
  disconnect(restartConnection_);
  holdTimer_.cancel();
  fadeTicker_.cancel();
  fadeDone_.cancel();
  disconnect(authConnection_);
  // The application's views go before the container they read from (the scope sees to that).
  delete scope_;
  scope_ = nullptr;
  delete bridge_;
  bridge_ = nullptr;
}

std::unique_ptr<ProviderContainer> SessionRoot::newContainer() const {
  // The first override of a provider counts: the caller's own come before the registered ones.
  std::vector<platform::state::Override> overrides = options_.overrides;
  overrides.push_back(sharedPreferencesProvider.overrideWithValue(options_.store));
  for (auto& o : SessionOverrides::collect()) overrides.push_back(std::move(o));
  return std::make_unique<ProviderContainer>(std::move(overrides));
}

ProviderContainer& SessionRoot::container() const { return scope_->container(); }

QWidget* SessionRoot::applicationView() const { return scope_ ? scope_->child() : nullptr; }

QColor SessionRoot::coverColor() const {
  const auto stored = options_.store ? options_.store->getString(QStringLiteral("dorv_theme_mode")) : std::nullopt;
  return stored && *stored == QLatin1String("dark") ? QColor(0xFF0F1120) : QColor(0xFFF7F8FC);
}

void SessionRoot::buildGeneration(std::unique_ptr<ProviderContainer> container) {
  scope_ = new ProviderScope(std::move(container), this);
  scope_->setObjectName(QStringLiteral("sessionScope%1").arg(generation_));
  scope_->setGeometry(rect());
  if (options_.child) scope_->setChild(options_.child());
  scope_->show();
  if (coverWidget_) coverWidget_->raise();
}

void SessionRoot::onUid(const std::optional<QString>& uid) {
  if (!firstUidSeen_) {
    firstUidSeen_ = true;
    lastUid_ = uid;
    return;
  }
  if (uid == lastUid_) return;
  lastUid_ = uid;
  startOver();
}

void SessionRoot::startOver() {
  if (!mounted_) return;
  // Take the old generation's views down now; its container goes only after the next frame, so
  // nothing of the old tree ever outlives the state it reads.
  ProviderScope* oldScope = scope_;
  std::shared_ptr<ProviderContainer> oldContainer = oldScope->replaceContainer(std::make_unique<ProviderContainer>());
  ++generation_;
  buildGeneration(newContainer());
  delete oldScope;
  setCover(1.0);
  platform::async::frameHooks().addPostFrameCallback([oldContainer]() mutable { oldContainer.reset(); });
  platform::async::frameHooks().scheduleFrame();

  fadeTicker_.cancel();
  fadeDone_.cancel();
  holdTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(options_.coverHold, [this] {
    if (!mounted_) return;
    fadeFrom_ = cover_;
    fadeStart_ = scheduler_.monotonic();
    fadeTicker_ = platform::async::ScopedTimer(scheduler_, scheduler_.every(16ms, [this] { tickFade(); }));
    // The last frame of the fade lands exactly at its end, whatever the tick spacing.
    fadeDone_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(options_.coverFade, [this] {
      fadeTicker_.cancel();
      setCover(0.0);
    }));
  }));
}

void SessionRoot::tickFade() {
  const auto elapsed = scheduler_.monotonic() - fadeStart_;
  const qreal t = options_.coverFade.count() <= 0 ? 1.0 : qreal(elapsed.count()) / qreal(options_.coverFade.count());
  if (t >= 1.0) {
    fadeTicker_.cancel();
    fadeDone_.cancel();
    setCover(0.0);
    return;
  }
  setCover(fadeFrom_ * (1.0 - t));
}

void SessionRoot::setCover(qreal value) {
  cover_ = value;
  coverWidget_->setState(value, coverColor());
}

void SessionRoot::resizeEvent(QResizeEvent*) {
  if (scope_) scope_->setGeometry(rect());
  coverWidget_->setGeometry(rect());
}

// ----- SessionCover -----

SessionCover::SessionCover(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sessionCover"));
  if (parent) setGeometry(parent->rect());
  hide();
}

void SessionCover::setState(qreal value, QColor color) {
  value_ = value;
  color_ = color;
  // At exactly 0 nothing is drawn and nothing is hit; below 0.5 taps go through to the application.
  setAttribute(Qt::WA_TransparentForMouseEvents, value < 0.5);
  setVisible(value > 0.0);
  if (value > 0.0) raise();
  update();
}

void SessionCover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(value_);
  painter.fillRect(rect(), color_);
  if (!logo_) logo_ = loadAssetPixmap(QStringLiteral("assets/images/logo.png"));
  if (logo_->isNull()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect box(width() / 2 - 48, height() / 2 - 48, 96, 96);
  QPainterPath clip;
  clip.addRoundedRect(box, 24, 24);
  painter.setClipPath(clip);
  painter.drawPixmap(box, *logo_);
}

void SessionCover::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SessionCover::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace dorv::core

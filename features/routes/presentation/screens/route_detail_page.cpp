/*
 * Turns the live state of one route into one of four screens in a stacked layout. Each refresh()
 * reads the document, the viewer, the admin mode and the content shield, then decides in a fixed
 * order: loading, gone, unavailable, body. show() makes the chosen widget current and records it
 * in shown_. Loader and body are kept once made, while the gone and unavailable screens share the
 * slot other_ and are rebuilt when the kind or reason changes.
 */
#include "features/routes/presentation/screens/route_detail_page.h"

#include "core/data/wall_space.h"
#include "core/router/locations.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/admin_provider.h"
#include "core/utils/time_ago.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/transitional_screens.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/screens/route_detail_body.h"
#include "l10n/app_localizations.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace dorv::routes {

// ---------------------------------------------------------------------------------------------

RouteDetailPage::RouteDetailPage(RouteKey route, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(route.wallId)), routeId_(std::move(route.routeId)) {
  setObjectName(QStringLiteral("routeDetailPage"));
  stack_ = new QStackedLayout(this);
  loader_ = new QWidget;
  loader_->setObjectName(QStringLiteral("routeDetailLoader"));
  auto* column = new QVBoxLayout(loader_);
  column->addStretch(1);
  column->addWidget(new core::ClimberLoader(56), 0, Qt::AlignHCenter);
  column->addStretch(1);
  stack_->addWidget(loader_);
  // The gone and unavailable screens carry their texts: they are made again in a new language.
  core::onLanguageChange(this, [this] {
    // A stale text screen hidden behind the body needs no work here: show() builds a new one
    // whenever shown_ has meanwhile been something else.
    if (!other_ || (shown_ != Shown::gone && shown_ != Shown::unavailable)) return;
    QWidget* old = other_;
    other_ = shown_ == Shown::gone ? goneScreen() : unavailableScreen(shownBlocked_);
    stack_->addWidget(other_);
    stack_->setCurrentWidget(other_);
    old->hide();
    old->deleteLater();
  });
}

RouteDetailPage::~RouteDetailPage() = default;

void RouteDetailPage::refresh(platform::state::WidgetRef& ref) {
  // Until there is a container the loader stays up, as the first widget added to the stack.
  if (!ref.container()) return;
  // All four providers are watched ahead of the first early return, so the watched set is the same
  // whichever screen is chosen.
  const platform::state::AsyncValue<std::optional<ClimbingRoute>> stored =
      ref.watch(routeByIdProvider({wallId_, routeId_}));
  const auto user = ref.watch(auth::currentUserProvider);
  const bool admin = ref.watch(core::adminModeEffectiveProvider);
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  // A failed read (also a missing database) shows the route as gone, as a missing document does.
  const bool failed = stored.hasError() && !stored.isLoading();
  // Two levels of absence: a null pointer means no value yet, a pointer to an empty optional means
  // the document does not exist. An error during a reload does not count as failed, so a value
  // still held stays on screen.
  const std::optional<ClimbingRoute>* found = failed ? nullptr : stored.valueOrNull();
  if (!failed && !found) {
    show(Shown::loading, loader_);
    return;
  }
  if (!found || !*found) {
    show(Shown::gone, nullptr);
    return;
  }
  ClimbingRoute route = **found;
  const std::optional<QString> viewer = user ? std::optional<QString>(user->uid) : std::nullopt;
  // A route this viewer may not see gets the same screen as a missing one.
  if (!core::isVisibleTo(route.creatorId, route.hidden, admin, viewer)) {
    show(Shown::gone, nullptr);
    return;
  }
  // Authors are exempt from the shield for their own routes; a signed-out viewer is not. Testing
  // viewer first also guards the dereference.
  if ((!viewer || *viewer != route.creatorId) && shield.hidesRoute(route.creatorId, route.id, wallId_)) {
    // Must be set before show(), which compares it with the existing screen and builds the new one
    // from it.
    shownBlocked_ = shield.hidesUser(route.creatorId);
    show(Shown::unavailable, nullptr);
    return;
  }
  // One body serves the page for life. It stays in the stack while another screen is shown, and
  // takes the next value through setRoute() instead of being rebuilt.
  if (body_) {
    body_->setRoute(std::move(route));
  } else {
    body_ = new RouteDetailBody(wallId_, std::move(route));
    stack_->addWidget(body_);
  }
  show(Shown::body, body_);
}

void RouteDetailPage::show(Shown what, QWidget* widget) {
  if (what == Shown::gone || what == Shown::unavailable) {
    // A repeated refresh with the same outcome keeps the screen. For unavailable the reason must
    // match as well, since text and second button depend on it.
    const bool same = shown_ == what && other_ &&
                      (what != Shown::unavailable || other_->property("blocked").toBool() == shownBlocked_);
    if (!same) {
      if (other_) other_->deleteLater();
      other_ = what == Shown::gone ? goneScreen() : unavailableScreen(shownBlocked_);
      stack_->addWidget(other_);
    }
    widget = other_;
  }
  // Assigned after the comparison above, which needs the previous state.
  shown_ = what;
  stack_->setCurrentWidget(widget);
}

QWidget* RouteDetailPage::goneScreen() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::GoneScreen::Options o;
  o.icon = QStringLiteral("layers_clear");
  o.title = l.goneRouteTitle();
  o.body = l.goneRouteBody();
  o.primaryLabel = l.goneToWall();
  o.onPrimary = [this] {
    // The router is looked up at the tap, and without one the button does nothing.
    if (platform::router::Router* router = platform::router::Router::of(this)) router->go(core::wallLocation(wallId_));
  };
  o.secondaryLabel = l.goneToHome();
  o.onSecondary = [this] {
    if (platform::router::Router* router = platform::router::Router::of(this)) router->go(QStringLiteral("/home"));
  };
  auto* screen = new core::GoneScreen(std::move(o));
  screen->setObjectName(QStringLiteral("routeGoneScreen"));
  return screen;
}

QWidget* RouteDetailPage::unavailableScreen(bool blocked) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::GoneScreen::Options o;
  o.icon = QStringLiteral("visibility_off");
  o.title = l.contentUnavailableTitle();
  o.body = blocked ? l.contentUnavailableBlocked() : l.contentUnavailableReported();
  o.primaryLabel = l.goneToHome();
  o.onPrimary = [this] {
    if (platform::router::Router* router = platform::router::Router::of(this)) router->go(QStringLiteral("/home"));
  };
  if (blocked) {
    o.secondaryLabel = l.blockedUsersTitle();
    o.onSecondary = [this] {
      if (platform::router::Router* router = platform::router::Router::of(this))
        router->push(QStringLiteral("/blocked-users"));
    };
  }
  auto* screen = new core::GoneScreen(std::move(o));
  screen->setObjectName(QStringLiteral("routeUnavailableScreen"));
  // Read back by show() to tell whether this screen still fits the reason.
  screen->setProperty("blocked", blocked);
  return screen;
}

}  // namespace dorv::routes

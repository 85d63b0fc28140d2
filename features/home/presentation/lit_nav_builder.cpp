/*
 * Recomputes the lit entry and calls the builder on construction, on a change of router or
 * fallback, and on each location change.
 */
#include "features/home/presentation/lit_nav_builder.h"

#include "features/home/presentation/app_nav_destinations.h"

namespace dorv::home {

LitNavBuilder::LitNavBuilder(int fallback, Builder builder, QObject* parent)
    : QObject(parent), fallback_(fallback), builder_(std::move(builder)) {
  // No router is set yet, so this first call reports the fallback.
  rebuild();
}

void LitNavBuilder::setRouter(platform::router::Router* router) {
  if (router == router_) return;
  // Dropped before the switch, or the old router would keep triggering rebuilds.
  disconnect(connection_);
  router_ = router;
  if (router_)
    connection_ = connect(router_, &platform::router::Router::locationChanged, this, &LitNavBuilder::rebuild);
  rebuild();
}

void LitNavBuilder::setFallback(int fallback) {
  if (fallback == fallback_) return;
  fallback_ = fallback;
  rebuild();
}

void LitNavBuilder::rebuild() {
  lit_ = router_ ? litNavEntry(router_->currentState().path, fallback_) : fallback_;
  if (builder_) builder_(lit_);
}

}  // namespace dorv::home

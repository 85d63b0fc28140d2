/*
 * Holds the current photo look and mirrors it to the preferences store. build() runs first: it
 * fetches the store and decodes the saved text, falling back to the default look on failure. The
 * operations build a new look from state() and hand it to apply(), which publishes it and then
 * starts the write if there is a store.
 */
#include "core/photo_look/photo_look_notifier.h"

#include "core/data/quiet_task.h"
#include "core/providers/shared_preferences_provider.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace dorv::core {

PhotoLook PhotoLookNotifier::build(platform::state::Ref& ref) {
  try {
    store_ = ref.read(sharedPreferencesProvider);
  } catch (...) {
    store_ = nullptr;
  }
  if (!store_) return {};
  try {
    const auto stored = store_->getString(kPhotoLookPreference);
    if (!stored) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) return {};
    PhotoLook look = PhotoLook::fromJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue());
    look.view = PhotoView::route;
    return look;
  } catch (...) {
    return {};
  }
}

void PhotoLookNotifier::apply(PhotoLook next) {
  setState(next);
  if (store_) core::runQuietly(store_->setString(kPhotoLookPreference, next.toJsonText()));
}

void PhotoLookNotifier::next() {
  const PhotoLook& look = state();
  const int at = look.cycle.indexOf(look.view);
  // Steps to the following view and wraps at the end. With route, dim50, plain: dim50 is at 1, so
  // plain follows; plain is at 2 and 3 < 3 fails, so route follows. A view outside the cycle gives
  // -1 and also starts at the first.
  PhotoView view = look.cycle.isEmpty() ? PhotoView::route : look.cycle.first();
  if (at >= 0 && at + 1 < look.cycle.size()) view = look.cycle.at(at + 1);
  apply(look.copyWith({.view = view}));
}

void PhotoLookNotifier::setView(PhotoView view) { apply(state().copyWith({.view = view})); }

void PhotoLookNotifier::toggleInCycle(PhotoView view) {
  if (view == PhotoView::route) return;
  const PhotoLook& look = state();
  QList<PhotoView> views = look.cycle;
  if (views.contains(view))
    views.removeAll(view);
  else
    views << view;
  const QList<PhotoView> cycle = PhotoLook::normalizedCycle(views);
  // first() needs a non-empty list, which normalizedCycle() ensures by adding route. Dropping
  // dim50 while it is shown moves the view to route.
  const PhotoView current = cycle.contains(look.view) ? look.view : cycle.first();
  apply(look.copyWith({.cycle = cycle, .view = current}));
}

void PhotoLookNotifier::setSaturation(int value) { apply(state().copyWith({.saturation = value})); }
void PhotoLookNotifier::setShadows(int value) { apply(state().copyWith({.shadows = value})); }
void PhotoLookNotifier::setBrightness(int value) { apply(state().copyWith({.brightness = value})); }
void PhotoLookNotifier::setSharpness(int value) { apply(state().copyWith({.sharpness = std::clamp(value, 0, 100)})); }
void PhotoLookNotifier::setFocus(bool value) { apply(state().copyWith({.focus = value})); }
void PhotoLookNotifier::resetToNormal() { apply(PhotoLook{}); }

const platform::state::NotifierProvider<PhotoLookNotifier> photoLookProvider;

}  // namespace dorv::core

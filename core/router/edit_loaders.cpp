/*
 * Pages that look up a wall or a route by id and then host its edit form. Each refresh asks the
 * source registered for the screen, and the state of the lookup picks the body: a waiting page,
 * the not-available page or the built screen. The body shown is remembered by kind and key, so a
 * refresh with the same result leaves it untouched.
 */
#include "core/router/edit_loaders.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/router/locations.h"
#include "core/router/screen_registry.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/transitional_screens.h"

namespace dorv::core {

namespace {
QWidget* loadingBody() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("editLoaderWaiting"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new ClimberLoader(56, page), 0, Qt::AlignCenter);
  return page;
}
}  // namespace

LoaderPage::LoaderPage(QWidget* parent) : ConsumerWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
}

void LoaderPage::show(Shown kind, const QString& key, const std::function<QWidget*()>& build) {
  // Returning early keeps the present widget, with whatever was typed into it, when a refresh
  // finds nothing new.
  if (kind == shown_ && key == key_) return;
  shown_ = kind;
  key_ = key;
  // Deleted at once, so the old body has left the layout before the new one is added; on the first
  // call it is null and nothing happens.
  delete body_;
  body_ = build();
  body_->setParent(this);
  layout_->addWidget(body_);
}

void LoaderPage::showObject(platform::state::WidgetRef& ref, const QString& screen, const QString& location,
                            const QVariantMap& arguments, const QString& idArgument) {
  const ScreenObjectSource* source = ScreenRegistry::objectSource(screen);
  if (!source || !source->watch) return show(Shown::missing, {}, [] { return new NotAvailableScaffold; });
  const ScreenObjectLookup lookup = source->watch(ref, arguments);
  if (lookup.state == ScreenObjectLookup::State::missing)
    return show(Shown::missing, {}, [] { return new NotAvailableScaffold; });
  if (lookup.state == ScreenObjectLookup::State::loading) return show(Shown::loading, {}, loadingBody);
  const ScreenObject object = lookup.object;
  // The key joins id and revision: "w1" going from revision "3" to "4" builds a new form, and the
  // state of the old one goes with it.
  show(Shown::content, object.id + QLatin1Char('\n') + object.revision,
       [screen, location, arguments, idArgument, object] {
         QVariantMap values = arguments;
         // The id of the object found replaces the one asked for; the other arguments pass through
         // as given.
         values.insert(idArgument, object.id);
         return ScreenRegistry::build(screen, {location, values, object.value});
       });
}

EditWallLoader::EditWallLoader(QString wallId, QWidget* parent) : LoaderPage(parent), wallId_(std::move(wallId)) {
  setObjectName(QStringLiteral("editWallLoader"));
}

void EditWallLoader::refresh(platform::state::WidgetRef& ref) {
  showObject(ref, QStringLiteral("EditWallScreen"), wallEditLocation(wallId_), {{"wallId", wallId_}},
             QStringLiteral("wallId"));
}

EditRouteLoader::EditRouteLoader(QString wallId, QString routeId, QWidget* parent)
    : LoaderPage(parent), wallId_(std::move(wallId)), routeId_(std::move(routeId)) {
  setObjectName(QStringLiteral("editRouteLoader"));
}

void EditRouteLoader::refresh(platform::state::WidgetRef& ref) {
  // Both ids are needed to find a route, but only routeId is replaced by that of the object found.
  showObject(ref, QStringLiteral("EditRouteScreen"), routeEditLocation({wallId_, routeId_}),
             {{"wallId", wallId_}, {"routeId", routeId_}}, QStringLiteral("routeId"));
}

}  // namespace dorv::core

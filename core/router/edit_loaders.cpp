#include "core/router/edit_loaders.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/neighbours/neighbour_services.h"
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
  if (kind == shown_ && key == key_) return;
  shown_ = kind;
  key_ = key;
  delete body_;
  body_ = build();
  body_->setParent(this);
  layout_->addWidget(body_);
}

EditWallLoader::EditWallLoader(QString wallId, QWidget* parent) : LoaderPage(parent), wallId_(std::move(wallId)) {
  setObjectName(QStringLiteral("editWallLoader"));
}

void EditWallLoader::refresh(platform::state::WidgetRef& ref) {
  const auto wall = ref.watch(wallByIdProvider(wallId_));
  if (wall.hasError() && !wall.isLoading()) return show(Shown::missing, {}, [] { return new NotAvailableScaffold; });
  const std::optional<WallEntity>* value = wall.valueOrNull();
  if (!value) return show(Shown::loading, {}, loadingBody);
  if (!*value) return show(Shown::missing, {}, [] { return new NotAvailableScaffold; });
  const WallEntity entity = **value;
  show(Shown::content, entity.id + QLatin1Char('\n') + entity.name, [this, entity] {
    return ScreenRegistry::build(QStringLiteral("EditWallScreen"),
                                 {QStringLiteral("/walls/%1/edit").arg(wallId_), {{"wallId", entity.id}}, entity});
  });
}

EditRouteLoader::EditRouteLoader(QString wallId, QString routeId, QWidget* parent)
    : LoaderPage(parent), wallId_(std::move(wallId)), routeId_(std::move(routeId)) {
  setObjectName(QStringLiteral("editRouteLoader"));
}

void EditRouteLoader::refresh(platform::state::WidgetRef& ref) {
  const auto route = ref.watch(routeByIdProvider({wallId_, routeId_}));
  if (route.hasError() && !route.isLoading()) return show(Shown::missing, {}, [] { return new NotAvailableScaffold; });
  const std::optional<ClimbingRoute>* value = route.valueOrNull();
  if (!value) return show(Shown::loading, {}, loadingBody);
  if (!*value) return show(Shown::missing, {}, [] { return new NotAvailableScaffold; });
  const ClimbingRoute entity = **value;
  show(Shown::content, entity.id + QLatin1Char('\n') + entity.name, [this, entity] {
    return ScreenRegistry::build(
        QStringLiteral("EditRouteScreen"),
        {QStringLiteral("/walls/%1/route/%2/edit").arg(wallId_, routeId_), {{"wallId", wallId_}, {"routeId", entity.id}}, entity});
  });
}

}  // namespace dorv::core

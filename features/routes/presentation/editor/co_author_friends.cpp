/*
 * Opens a modal sheet whose content is built by registered name, so this code needs no header of
 * the widget it shows.
 */
#include "features/routes/presentation/editor/co_author_friends.h"

#include "core/router/screen_registry.h"
#include "core/theme/app_colors.h"
#include "platform/router/router.h"
#include "platform/ui/modal_sheet.h"

namespace dorv::routes::editor {

void showFriendQrSheet(QWidget* context) {
  platform::router::Router* router = platform::router::Router::of(context);
  QWidget* host = router ? static_cast<QWidget*>(router->rootNavigator()) : context;
  // Checked before the content is built, so that no widget is created without a host to show it.
  if (!host) return;
  // The friends feature registers the sheet's content under this name.
  QWidget* content = core::ScreenRegistry::build(QStringLiteral("FriendQrSheet"), {});
  platform::ui::SheetOptions options;
  options.backgroundOf = [](const QWidget* sheet) { return core::AppColorsX::col(sheet).card; };
  platform::ui::showModalSheet(host, content, options);
}

}  // namespace dorv::routes::editor

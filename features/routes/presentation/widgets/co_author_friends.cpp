#include "features/routes/presentation/widgets/co_author_friends.h"

#include "core/router/screen_registry.h"
#include "core/theme/app_colors.h"
#include "platform/router/router.h"
#include "platform/ui/modal_sheet.h"

namespace dorv::routes {

using platform::async::Stream;
using platform::state::Ref;
using platform::state::StreamProvider;

// Nobody follows anybody until the friends feature exists: live lists that stay empty.
const StreamProvider<QStringList>::family<QString> followingIdsProvider =
    StreamProvider<QStringList>::family<QString>::autoDispose(
        [](Ref&, const QString&) { return Stream<QStringList>::value({}); });

const StreamProvider<QStringList>::family<QString> followerIdsProvider =
    StreamProvider<QStringList>::family<QString>::autoDispose(
        [](Ref&, const QString&) { return Stream<QStringList>::value({}); });

void showFriendQrSheet(QWidget* context) {
  platform::router::Router* router = platform::router::Router::of(context);
  QWidget* host = router ? static_cast<QWidget*>(router->rootNavigator()) : context;
  if (!host) return;
  // The friends feature registers the sheet's content under this name; until then the registry
  // gives the placeholder page that names it.
  QWidget* content = core::ScreenRegistry::build(QStringLiteral("FriendQrSheet"), {});
  platform::ui::SheetOptions options;
  options.backgroundOf = [](const QWidget* sheet) { return core::AppColorsX::col(sheet).card; };
  platform::ui::showModalSheet(host, content, options);
}

}  // namespace dorv::routes

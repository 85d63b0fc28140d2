#include "core/app/dorv_app.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

#include "core/app/first_screen.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/grade/grade_scale_provider.h"
#include "core/services/account_display_sync.h"
#include "core/upload/upload_status_overlay.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/app_strings.h"
#include "core/localization/language_change.h"
#include "core/localization/locale_notifier.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/app_router.h"
#include "core/providers/shell_nav_provider.h"
#include "core/theme/theme_mode_provider.h"
#include "core/theme/theme_transition.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/buttons.h"
#include "core/widgets/interaction.h"
#include "platform/device/image_picker.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/scope.h"

namespace dorv::core {

TapBreadcrumbs::TapBreadcrumbs(QWidget* area) : QObject(area), area_(area) { qApp->installEventFilter(this); }

TapBreadcrumbs::~TapBreadcrumbs() {
  if (qApp) qApp->removeEventFilter(this);
}

QString TapBreadcrumbs::textFor(const QPointF& position) {
  // std::lround rounds halves away from zero.
  return QStringLiteral("%1,%2").arg(std::lround(position.x())).arg(std::lround(position.y()));
}

bool TapBreadcrumbs::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !(widget == area_ || area_->isAncestorOf(widget))) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  // A press that no widget takes is delivered again to each parent; count it once.
  if (mouse->timestamp() == lastTimestamp_ && mouse->globalPosition() == lastGlobal_ && lastTimestamp_ != 0)
    return false;
  lastTimestamp_ = mouse->timestamp();
  lastGlobal_ = mouse->globalPosition();
  const QPointF local =
      widget->mapTo(area_, mouse->position().toPoint()) + (mouse->position() - mouse->position().toPoint());
  CrashReporter::instance().breadcrumb(QStringLiteral("tap"), textFor(local));
  return false;
}

DorvApp::DorvApp(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("dorvApp"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  new TapBreadcrumbs(this);
  theme_ = new ThemeTransition(this);
  frame_ = new DesktopFrame;
  // The grade scale is handed down to every page; the upload pills float above them.
  gradeScope_ = new GradeScaleScope(GradeScale::font, frame_);
  layout->addWidget(gradeScope_);
  new UploadStatusOverlay(this);
  escapeBack_ = new EscapeBack(nullptr, this);
  new EnterPressesButtons(this);
  new GlobalTapHapticListener({}, this);
}

void DorvApp::applyLanguage(const std::optional<l10n::Locale>& chosen) {
  const l10n::Locale before = AppStrings::locale();
  AppStrings::update(chosen);
  const std::shared_ptr<const l10n::AppLocalizations> catalogue = AppStrings::currentShared();
  provideLocalizations(this, catalogue);
  useToolkitTranslations(AppStrings::locale().languageCode());
  platform::device::FileDialogImagePicker::setDialogTitle(catalogue->chooseFromGallery());
  platform::device::FileDialogImagePicker::setCancelLabel(catalogue->commonCancel());
  // Widgets built before this (pages are built before they are placed) took AppStrings' language;
  // they and every open screen hear of a switch now, on the turn of the choice.
  if (!(AppStrings::locale() == before)) announceLanguageChange();
}

void DorvApp::refresh(platform::state::WidgetRef& ref) {
  const auto router = ref.watch(routerProvider);
  const auto locale = ref.watch(localeProvider);
  if (!listeningToLocale_) {
    listeningToLocale_ = true;
    // The watch above refreshes on a later turn; the screens switch language on this one.
    ref.listen(localeProvider, [this](const auto*, const std::optional<l10n::Locale>& next) { applyLanguage(next); });
    // The rail joins or leaves the frame on the turn the main shell publishes or withdraws its
    // navigation, so that the shell's first frame already stands beside the rail.
    ref.listen(shellNavProvider, [this](const auto*, const std::optional<ShellNav>& next) {
      frame_->setShellNavPresent(next.has_value());
    });
  }
  applyLanguage(locale);
  const ThemeMode mode = ref.watch(themeModeProvider);
  const GradeScale scale = ref.watch(gradeScaleProvider);
  // Watched only to keep the sync with the user's preferences document running.
  ref.watch(accountDisplaySyncProvider);
  const bool masked = ref.watch(profanityFilterProvider);

  ProfanityScope::provide(this, masked);
  theme_->setMode(mode);
  gradeScope_->setScale(scale);
  frame_->setShellNavPresent(ref.watch(shellNavProvider).has_value());

  if (navigator_ != router->rootNavigator()) {
    if (navigator_) navigator_->setParent(nullptr);
    navigator_ = router->rootNavigator();
    frame_->setChild(navigator_);
    navigator_->show();
    escapeBack_->setRouter(router.get());
    if (FirstScreen::pending()) {
      // The window opens once the router has left the splash page (the start-up sequence waits).
      platform::router::Router* raw = router.get();
      FirstScreen::noteLocation(raw->location());
      if (FirstScreen::pending())
        firstScreenWatch_ = connect(raw, &platform::router::Router::locationChanged, this, [this, raw] {
          FirstScreen::noteLocation(raw->location());
          if (!FirstScreen::pending()) disconnect(firstScreenWatch_);
        });
    }
  }
}

}  // namespace dorv::core

/*
 * Shows a dots button for content that belongs to someone else, and opens a menu whose content is
 * supplied from outside through one process-wide handler. refresh() works out from the auth state
 * whether the button takes any space at all. A click or an activation key goes through open() to
 * run(), which awaits showContentMenu() and passes a real outcome to the after-action callback.
 * Until setContentMenuHandler() has been called, opening the menu ends at once with the result
 * none.
 */
#include "core/widgets/content_menu_button.h"

#include "core/auth/auth_state.h"
#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "platform/ui/icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace dorv::core {

namespace async = platform::async;

namespace {
ContentMenuHandler& handler() {
  static ContentMenuHandler h;
  return h;
}
}  // namespace

void setContentMenuHandler(ContentMenuHandler h) { handler() = std::move(h); }

async::Task<ContentMenuResult> showContentMenu(QWidget* context, QString ownerUid, ReportTarget target,
                                               QString targetId) {
  // Calling an empty std::function throws, so a missing handler is answered here.
  if (!handler()) co_return ContentMenuResult::none;
  co_return co_await handler()(context, std::move(ownerUid), target, std::move(targetId));
}

ContentMenuButton::ContentMenuButton(ReportTarget target, QString targetId, QString ownerUid, QWidget* parent)
    : ConsumerWidget(parent), target_(target), targetId_(std::move(targetId)), ownerUid_(std::move(ownerUid)) {
  setToolTip(l10nOf(parent).contentMenuTooltip());
  setAccessibleName(toolTip());
  setCursor(Qt::PointingHandCursor);
  setFixedSize(0, 0);
}

void ContentMenuButton::setMetrics(int size, int width, int iconSize) {
  size_ = size;
  width_ = width;
  iconSize_ = iconSize;
  // A width of 0 means a square: the defaults 40 and 0 give 40 by 40. While the button is hidden
  // the metrics are just stored, and refresh() applies them when it shows the button.
  if (shown_) setFixedSize(width_ > 0 ? width_ : size_, size_);
}

void ContentMenuButton::refresh(platform::state::WidgetRef& ref) {
  std::optional<QString> uid;
  if (ref.container()) {
    const auto auth = ref.watch(authStateProvider);
    // Both levels are checked: there may be no auth value, and the value may hold no user. Either
    // way uid stays unset and the button hides.
    if (const auto* user = auth.valueOrNull(); user && *user) uid = (*user)->uid;
  }
  shown_ = uid && *uid != ownerUid_;
  setFocusPolicy(shown_ ? Qt::StrongFocus : Qt::NoFocus);
  if (shown_)
    setFixedSize(width_ > 0 ? width_ : size_, size_);
  else
    setFixedSize(0, 0);
  setVisible(shown_);
}

void ContentMenuButton::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter p(this);
  // Horizontal dots need a width above the height: 56 by 40 gets them, while a width of 0 or 40
  // keeps the vertical ones.
  const QString icon = width_ > size_ ? QStringLiteral("more_horiz") : QStringLiteral("more_vert");
  platform::ui::Icon(icon, iconSize_, colour_.isValid() ? colour_ : AppColorsX::col(this).textMuted)
      .paint(p, QRectF(rect()));
}

void ContentMenuButton::open() {
  if (shown_) async::detach(run());
}

async::Task<void> ContentMenuButton::run() {
  // Taken before the wait, because the button can be destroyed while the menu is open. Afterwards
  // the token is tested first, before after_ is read.
  const platform::async::AliveToken alive = lifetime_.token();
  const ContentMenuResult result = co_await showContentMenu(this, ownerUid_, target_, targetId_);
  if (alive && result != ContentMenuResult::none && after_) after_(result);
}

void ContentMenuButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

void ContentMenuButton::keyPressEvent(QKeyEvent* event) {
  if (platform::ui::isActivationKey(event))
    open();
  else
    ConsumerWidget::keyPressEvent(event);
}

}  // namespace dorv::core

/*
 * Turns raw mouse, touch and key input into guarded actions. TapGuard and Once drop taps that come
 * too soon or while work is running; the detector widgets decide what counts as a tap, a hold or a
 * keyboard activation. Two application-wide event filters add what no single widget can do: one
 * handles page shortcuts, Find, back and Escape, the other reports taps for haptics. Pages
 * register shortcuts as child objects and mark search fields with a property, and the first filter
 * looks these up when a key arrives. Timing comes from the default scheduler's clock.
 */
#include "core/widgets/interaction.h"

#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/dorv_note.h"
#include "platform/async/task.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/icon.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "core/providers/device_providers.h"
#include "platform/device/clipboard.h"
#include "platform/state/provider_scope.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTouchEvent>
#include <QVBoxLayout>

namespace dorv::core {

using namespace std::chrono_literals;
namespace async = platform::async;

// ---- TapGuard ----------------------------------------------------------------------------------

namespace {
// An empty lastAccepted lets the next tap through whatever the time.
struct TapGuardState {
  std::optional<std::chrono::milliseconds> lastAccepted;
  bool navigationPending = false;
};
// One state for the whole process, created on first use, so a tap on one guarded control also
// holds back all the others.
TapGuardState& tapGuardState() {
  static TapGuardState s;
  return s;
}
}  // namespace

// A rejected tap leaves lastAccepted alone, so it does not extend the wait: steady fast tapping
// still gets one tap through per gap.
bool TapGuard::accept() {
  TapGuardState& s = tapGuardState();
  const auto now = async::defaultScheduler().monotonic();
  if (s.lastAccepted) {
    const auto since = now - *s.lastAccepted;
    if (since < kMinGap) return false;
    // The longer gap holds only until navigationHappened() clears the flag; from then on kMinGap
    // alone applies.
    if (since < kNavigationGap && s.navigationPending) return false;
  }
  s.lastAccepted = now;
  // Any accepted tap might open a page, so each is treated as a pending navigation until told
  // otherwise.
  s.navigationPending = true;
  return true;
}

std::function<void()> TapGuard::wrap(std::function<void()> action) {
  return [action = std::move(action)] {
    // accept() runs first, so a tap on a wrapper with an empty action still starts the gap for
    // other controls.
    if (accept() && action) action();
  };
}

// Leaves lastAccepted as it is, so the short gap still protects the page that has just appeared.
void TapGuard::navigationHappened() { tapGuardState().navigationPending = false; }

void TapGuard::reset() { tapGuardState() = {}; }

// ---- Once --------------------------------------------------------------------------------------

std::function<void()> Once::wrap(std::function<void()> action, std::function<void()>) {
  // This wrapper reads busy_ but does not set it: it blocks its action while one started through
  // wrapAsync on the same object is running. The returned function holds a plain pointer to this
  // Once, which must outlive it.
  return [this, action = std::move(action)] {
    if (busy_ || !action) return;
    action();
  };
}

namespace {
// Waits for the action, then makes the Once available again. `busy` points into the Once, which
// may be destroyed during the wait, so it is written only after the alive token has been checked.
// The parameters are taken by value and so live in the coroutine's frame.
async::Task<void> awaitAndClear(async::Task<void> task, platform::async::AliveToken alive, bool* busy,
                                std::function<void()> onChanged) {
  try {
    co_await task;
  } catch (...) {
    // A failed action releases the flag just like a successful one; otherwise the control would
    // stay blocked after one error.
    if (alive) {
      *busy = false;
      if (onChanged) onChanged();
    }
    // Passed on once the state is restored, so the failure is not swallowed here.
    throw;
  }
  if (alive) {
    *busy = false;
    if (onChanged) onChanged();
  }
}
}  // namespace

std::function<void()> Once::wrapAsync(std::function<async::Task<void>()> action, std::function<void()> onChanged) {
  return [this, action = std::move(action), onChanged = std::move(onChanged)] {
    if (busy_ || !action) return;
    async::Task<void> task = action();
    // An action that is finished on return never sets busy_, so onChanged does not run and the
    // control does not flicker into its busy look. If action() itself throws, busy_ is likewise
    // still false.
    if (task.isReady()) {
      async::detach(std::move(task));
      return;
    }
    busy_ = true;
    if (onChanged) onChanged();
    async::detach(awaitAndClear(std::move(task), lifetime_.token(), &busy_, onChanged));
  };
}

// ---- KeyTapDetector ----------------------------------------------------------------------------

class KeyTapDetector::Ring final : public QWidget {
 public:
  explicit Ring(KeyTapDetector* owner) : QWidget(owner), owner_(owner) {
    // The ring lies over the whole detector; without this attribute it would take the presses
    // meant for the content below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppColorsX::col(this).accent, 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double r = owner_->ringRadius_ + 2;
    // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole stroke inside:
    // at the left edge it covers 0 to 2.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
  }

 private:
  KeyTapDetector* owner_;
};

KeyTapDetector::KeyTapDetector(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), ring_(new Ring(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) setChild(child);
  setOnTap(std::move(onTap));
}

// Takes ownership of the new child and deletes the old one first, so the widget passed in must not
// be the one already held.
void KeyTapDetector::setChild(QWidget* child) {
  if (child_) delete child_;
  child_ = child;
  if (child_) layout()->addWidget(child_);
  // A widget added later is stacked on top, so the ring has to be raised again to stay visible.
  ring_->raise();
}

// An empty callback makes the detector inert: it takes no focus, and presses and keys go on to the
// base class.
void KeyTapDetector::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
  if (!onTap_) {
    // Changing the policy does not take away focus already held, so it is dropped here.
    if (hasFocus()) clearFocus();
    setRing(false);
  }
}

// A child of a fixed size without a layout of its own has no size hint: its minimum size stands in.
QSize KeyTapDetector::sizeHint() const {
  // A hint of (-1, -1) with a minimum of 40 by 40 gives 40 by 40.
  return child_ ? child_->sizeHint().expandedTo(child_->minimumSize()) : QSize(0, 0);
}
QSize KeyTapDetector::minimumSizeHint() const {
  return child_ ? child_->minimumSizeHint().expandedTo(child_->minimumSize()) : QSize(0, 0);
}

void KeyTapDetector::keyPressEvent(QKeyEvent* event) {
  if (onTap_ && platform::ui::isActivationKey(event)) {
    // Accepted before the callback, and nothing is read after it, because the callback may close
    // the page this widget is on.
    event->accept();
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void KeyTapDetector::mousePressEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton) {
    // Accepting the press makes this widget the mouse grabber, so the release comes here even if
    // the pointer has left it.
    pressed_ = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void KeyTapDetector::mouseReleaseEvent(QMouseEvent* event) {
  // The flag is cleared on every release, whatever follows. Sliding off before letting go
  // therefore gives no tap, and a release without a press here gives none either.
  const bool wasPressed = std::exchange(pressed_, false);
  if (wasPressed && onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    onTap_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void KeyTapDetector::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason r = event->reason();
  // Only focus reached by keyboard shows the ring; focus from a mouse click does not.
  setRing(onTap_ && (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason));
  QWidget::focusInEvent(event);
}

void KeyTapDetector::focusOutEvent(QFocusEvent* event) {
  setRing(false);
  QWidget::focusOutEvent(event);
}

void KeyTapDetector::resizeEvent(QResizeEvent* event) {
  // The ring is not part of the layout, so its size has to follow by hand.
  ring_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void KeyTapDetector::setRing(bool shown) {
  if (shown == ringShown_) return;
  ringShown_ = shown;
  ring_->setGeometry(rect());
  ring_->setVisible(shown);
  ring_->raise();
}

// ---- HoldToPeekDetector ------------------------------------------------------------------------

HoldToPeekDetector::HoldToPeekDetector(QWidget* child, QWidget* parent) : QWidget(parent) {
  // Without this attribute Qt does not deliver touch events to event() below.
  setAttribute(Qt::WA_AcceptTouchEvents);
  if (child) setChild(child);
}

void HoldToPeekDetector::setChild(QWidget* child) {
  delete child_;
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(rect());
    // setParent hides a widget, so the child has to be shown again explicitly.
    child_->show();
  }
}

void HoldToPeekDetector::resizeEvent(QResizeEvent* event) {
  if (child_) child_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void HoldToPeekDetector::updateFocus() {
  setFocusPolicy(keyboard_ && onTap_ && enabled_ ? Qt::StrongFocus : Qt::NoFocus);
}

// Switching off in the middle of a press cancels it, so the release that follows is not taken for
// a tap.
void HoldToPeekDetector::setEnabledDetector(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  updateFocus();
  if (!enabled && primaryDown_) {
    timer_.cancel();
    cancelled_ = true;
    if (peeking_) {
      // Closed after the current frame, so a preview does not vanish mid-paint.
      auto& s = async::defaultScheduler();
      // If the release comes before this timer fires, endPointer cancels it and closes the peek
      // itself.
      timer_ = async::ScopedTimer(s, s.after(0ms, [this] { setPeek(false); }));
    }
  }
}

// Reports changes only, so callers may close a peek that is not open, and onPeek_ gets true and
// false strictly in turn.
void HoldToPeekDetector::setPeek(bool peek) {
  if (peeking_ == peek) return;
  peeking_ = peek;
  if (onPeek_) onPeek_(peek);
}

// cancelled_ stays set until the next press starts, which keeps the later release from counting as
// a tap.
void HoldToPeekDetector::cancelPress() {
  timer_.cancel();
  cancelled_ = true;
  setPeek(false);
}

void HoldToPeekDetector::mousePressEvent(QMouseEvent* event) {
  // A mouse counts only with exactly the primary button pressed.
  if (!enabled_ || event->buttons() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  ++pointersDown_;
  // The count returns to 0 only in endPointer, so a second press arriving before that turns the
  // gesture into neither a tap nor a peek.
  if (pointersDown_ > 1) {
    cancelPress();
    return;
  }
  primaryDown_ = true;
  downPos_ = event->position();
  cancelled_ = false;
  auto& s = async::defaultScheduler();
  timer_ = async::ScopedTimer(s, s.after(kHoldDelay, [this] {
    timer_ = {};
    // Checked again when the timer fires; a press that was cancelled or has ended must not open a
    // peek.
    if (!cancelled_ && primaryDown_) setPeek(true);
  }));
}

void HoldToPeekDetector::mouseMoveEvent(QMouseEvent* event) {
  if (primaryDown_ && !peeking_ && !cancelled_) {
    const QPointF d = event->position() - downPos_;
    // Moving too far before the hold completes cancels the press, so a scroll opens nothing. Once
    // the peek is open this test is skipped and the pointer may wander.
    if (std::hypot(d.x(), d.y()) > kSlop) cancelPress();
  }
  QWidget::mouseMoveEvent(event);
}

void HoldToPeekDetector::mouseReleaseEvent(QMouseEvent* event) {
  if (!primaryDown_ || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  endPointer(true, event->position());
}

// Ends both mouse and touch gestures. The old state is copied first, because setPeek(false) clears
// peeking_ and the tap decision needs to know whether a peek was open. A tap needs a real release,
// no peek, no cancellation and a distance within kSlop; its callback comes last, after all state
// is reset.
void HoldToPeekDetector::endPointer(bool isUp, QPointF pos) {
  const bool hadPeek = peeking_;
  const bool wasCancelled = cancelled_;
  timer_.cancel();
  primaryDown_ = false;
  pointersDown_ = 0;
  setPeek(false);
  const QPointF d = pos - downPos_;
  if (isUp && !hadPeek && !wasCancelled && enabled_ && std::hypot(d.x(), d.y()) <= kSlop && onTap_) onTap_();
}

bool HoldToPeekDetector::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* touch = static_cast<QTouchEvent*>(e);
      if (!enabled_) return QWidget::event(e);
      const auto& points = touch->points();
      if (e->type() == QEvent::TouchCancel) {
        // The system took the touch away: the peek closes and no tap follows.
        if (primaryDown_) endPointer(false, downPos_);
        return true;
      }
      if (points.size() > 1) {
        // A second finger spoils the gesture. The last finger to lift still reaches endPointer,
        // where cancelled_ prevents the tap.
        if (primaryDown_) cancelPress();
      } else if (!points.isEmpty()) {
        const QEventPoint& p = points.first();
        if (p.state() == QEventPoint::Pressed) {
          primaryDown_ = true;
          pointersDown_ = 1;
          downPos_ = p.position();
          cancelled_ = false;
          auto& s = async::defaultScheduler();
          timer_ = async::ScopedTimer(s, s.after(kHoldDelay, [this] {
            timer_ = {};
            if (!cancelled_ && primaryDown_) setPeek(true);
          }));
        } else if (p.state() == QEventPoint::Updated && primaryDown_ && !peeking_ && !cancelled_) {
          const QPointF d = p.position() - downPos_;
          if (std::hypot(d.x(), d.y()) > kSlop) cancelPress();
        } else if (p.state() == QEventPoint::Released && primaryDown_) {
          endPointer(true, p.position());
        }
      }
      // Accepting the touch keeps its later updates coming, and stops Qt from also sending it as
      // mouse events, which would run the mouse handlers for the same gesture.
      touch->accept();
      return true;
    }
    default:
      return QWidget::event(e);
  }
}

void HoldToPeekDetector::keyPressEvent(QKeyEvent* event) {
  if (keyboard_ && onTap_ && enabled_ && platform::ui::isActivationKey(event)) {
    event->accept();
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- HitArea -----------------------------------------------------------------------------------

HitArea::HitArea(QWidget* child, std::function<void()> onTap, const QString& label, int size, int width,
                 QWidget* parent)
    : KeyTapDetector(nullptr, std::move(onTap), parent) {
  // The child sits centred in a box that fills the fixed area, so a small icon responds to taps in
  // the empty space around it too.
  auto* box = new QWidget;
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  if (child) l->addWidget(child, 0, Qt::AlignCenter);
  setChild(box);
  // With size 44 and width 0 the area is 44 by 44; with width 80 it is 80 by 44.
  setFixedSize(width > 0 ? width : size, size);
  setToolTip(label);
  setAccessibleName(label);
  setEnabled(true);
}

// ---- ContextMenuRegion -------------------------------------------------------------------------

void installContextMenuRegion(QWidget* widget, const QList<ContextMenuAction>& actions) {
  // Without actions nothing is installed, and the widget keeps its usual right-click behaviour.
  if (actions.isEmpty()) return;
  // The list is copied into the function, so later changes to the caller's list do not reach the
  // menu.
  platform::ui::installContextMenu(widget, [actions] {
    QList<platform::ui::MenuAction> out;
    for (const ContextMenuAction& a : actions) out.append({a.label, a.action});
    return out;
  });
}

ContextMenuRegion::ContextMenuRegion(QWidget* child, QList<ContextMenuAction> actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (child) l->addWidget(child);
  installContextMenuRegion(this, actions_);
}

// ---- EscapeBack --------------------------------------------------------------------------------

EscapeBack::EscapeBack(platform::router::Router* router, QObject* parent) : QObject(parent), router_(router) {
  // Installed on the application, the filter sees events before the widgets they are meant for.
  // Returning true from it keeps an event from its widget.
  if (qApp) qApp->installEventFilter(this);
}

EscapeBack::~EscapeBack() {
  if (qApp) qApp->removeEventFilter(this);
}

// Closes the topmost overlay itself, unlike the event filter below, which leaves Escape to the
// overlay. The result tells whether there was anything to leave.
bool EscapeBack::handleEscape(QWidget* window) {
  if (platform::ui::OverlayLayer* top = window ? platform::ui::OverlayLayer::topmost(window) : nullptr) {
    top->close();
    return true;
  }
  if (router_ && router_->canPop()) {
    router_->pop();
    return true;
  }
  return false;
}

namespace {
constexpr char kFindTarget[] = "dorvFindTarget";
}  // namespace

bool isBackRequest(const QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress)
    return static_cast<const QMouseEvent*>(event)->button() == Qt::BackButton;
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  if (key->key() == Qt::Key_Back) return true;
  // Arrow keys can carry the keypad modifier, so it is masked out. Alt must then be the only one
  // left: Ctrl+Alt+Left is not a back request.
  return key->key() == Qt::Key_Left && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

namespace {

// A shortcut is a child object of its page, so it is deleted with the page and needs no
// unregistering. The object name is how runPageShortcut finds it.
class PageShortcut final : public QObject {
 public:
  PageShortcut(QWidget* page, std::function<bool(const QKeyEvent*)> matches, bool plainKeys,
               std::function<void()> action)
      : QObject(page), matches(std::move(matches)), plainKeys(plainKeys), action(std::move(action)) {
    setObjectName(QStringLiteral("dorvPageShortcut"));
  }
  QWidget* page() const { return static_cast<QWidget*>(parent()); }
  const std::function<bool(const QKeyEvent*)> matches;
  const bool plainKeys;  // keys without a modifier, which a focused control may use itself
  const std::function<void()> action;
};

bool editsText(const QObject* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// Runs the shortcut of the key press among `area`'s shown widgets; false when there is none.
bool runPageShortcut(QWidget* area, const QKeyEvent* key, const QObject* focus) {
  if (!area) return false;
  // A slider keeps its arrow and page keys.
  const bool focusUsesPlainKeys = qobject_cast<const QAbstractSlider*>(focus) != nullptr;
  // The search covers the whole tree below the area, and the first match on a visible page wins.
  // Hidden pages may therefore register the same key without getting in the way.
  for (QObject* child : area->findChildren<QObject*>(QStringLiteral("dorvPageShortcut"))) {
    auto* shortcut = dynamic_cast<PageShortcut*>(child);
    if (!shortcut) continue;
    if (shortcut->plainKeys && focusUsesPlainKeys) continue;
    if (!shortcut->matches(key) || !shortcut->page()->isVisible()) continue;
    // Copied because the action may close the page, which would delete the shortcut and its
    // function while that function is running.
    const std::function<void()> action = shortcut->action;
    action();
    return true;
  }
  return false;
}

}  // namespace

void addPageShortcut(QWidget* page, QKeySequence::StandardKey key, std::function<void()> action) {
  if (!page || !action) return;
  // Owned by the page through the parent pointer. It is not marked as plain keys, so it also runs
  // while a slider has the focus.
  new PageShortcut(
      page, [key](const QKeyEvent* event) { return event->matches(key); }, false, std::move(action));
}

void addPageKeys(QWidget* page, QList<Qt::Key> keys, std::function<void()> action) {
  if (!page || !action) return;
  new PageShortcut(
      page,
      [keys](const QKeyEvent* event) {
        // A digit on the keypad counts like the one in the main row, while the same key with Ctrl
        // or Shift does not match.
        return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && keys.contains(Qt::Key(event->key()));
      },
      true, std::move(action));
}

void markAsFindTarget(QWidget* field) {
  if (field) field->setProperty(kFindTarget, true);
}

// Hidden and disabled fields are passed over, so a marked field on a page that is not showing
// never takes the focus.
QWidget* findTargetIn(QWidget* area) {
  if (!area) return nullptr;
  for (QWidget* w : area->findChildren<QWidget*>())
    if (w->property(kFindTarget).toBool() && w->isVisible() && w->isEnabled()) return w;
  return nullptr;
}

// Tries page shortcuts, then Find, then back, then Escape, so a page shortcut wins over the
// built-in meaning of its key. Text inputs keep their keys in the first step only. Each step acts
// just for widgets in the router's own window.
bool EscapeBack::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && !editsText(watched) && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
    // The application filter also sees events sent to objects that are not widgets, such as the
    // native window; the cast gives null for these and they pass through.
    auto* widget = qobject_cast<QWidget*>(watched);
    platform::router::Navigator* root = router_ ? router_->rootNavigator() : nullptr;
    if (widget && root && widget->window() == root->window()) {
      platform::router::Navigator* navigator = router_->currentNavigator();
      platform::ui::OverlayLayer* overlay = platform::ui::OverlayLayer::topmost(widget);
      // An open overlay replaces the page as the search area, so shortcuts of the page behind it
      // do not run.
      QWidget* area = overlay ? static_cast<QWidget*>(overlay) : navigator ? navigator->topPage() : nullptr;
      if (runPageShortcut(area, static_cast<QKeyEvent*>(event), watched)) return true;
    }
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Find)) {
    auto* widget = qobject_cast<QWidget*>(watched);
    platform::router::Navigator* root = router_ ? router_->rootNavigator() : nullptr;
    if (!widget || !root || widget->window() != root->window()) return false;
    platform::router::Navigator* navigator = router_->currentNavigator();
    QWidget* page = navigator ? navigator->topPage() : nullptr;
    platform::ui::OverlayLayer* overlay = platform::ui::OverlayLayer::topmost(widget);
    QWidget* field = findTargetIn(overlay ? static_cast<QWidget*>(overlay) : page);
    if (field) {
      field->setFocus(Qt::ShortcutFocusReason);
      // With the old text selected, typing replaces it.
      if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
    } else if (!overlay) {
      // Only a page without a marked field asks the listeners to search. With an overlay open the
      // key is consumed and nothing else happens, so a search does not start behind it.
      MacActions::instance().requestFind();
    }
    return true;
  }
  if (isBackRequest(event)) {
    // The mouse's back button (and Alt+Left) is the system's back request. Inside the main shell
    // the shell takes it first (it walks the tab history); this covers every page outside it. With
    // a sheet or dialog open it is left to that overlay, as in the shell.
    auto* widget = qobject_cast<QWidget*>(watched);
    platform::router::Navigator* root = router_ ? router_->rootNavigator() : nullptr;
    if (!widget || !root || widget->window() != root->window()) return false;
    if (platform::ui::OverlayLayer::topmost(widget)) return false;
    event->accept();
    try {
      router_->maybePop();
    } catch (...) {
      // Qt does not support exceptions leaving an event handler, so a failure is reported here
      // instead of travelling on.
      platform::async::reportUncaughtError(std::current_exception());
    }
    return true;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Auto-repeat is ignored, so holding Escape leaves one page and not a whole stack of them.
  if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  // Escape in another window (a file dialog, a tool window) is that window's own.
  platform::router::Navigator* root = router_ ? router_->rootNavigator() : nullptr;
  if (!root || widget->window() != root->window()) return false;
  // Overlays handle Escape themselves (with their own dismiss rules).
  if (platform::ui::OverlayLayer::topmost(widget)) return false;
  if (router_ && router_->canPop()) {
    router_->pop();
    return true;
  }
  return false;
}

// ---- GlobalTapHapticListener -------------------------------------------------------------------

GlobalTapHapticListener::GlobalTapHapticListener(std::function<void()> perform, QObject* parent)
    : QObject(parent), perform_(std::move(perform)) {
  if (qApp) qApp->installEventFilter(this);
}

GlobalTapHapticListener::~GlobalTapHapticListener() {
  if (qApp) qApp->removeEventFilter(this);
}

bool GlobalTapHapticListener::eventFilter(QObject* watched, QEvent* event) {
  // A press reaches the native window before the widget; looking at widgets only keeps it from
  // being handled for both.
  if (!watched->isWidgetType()) return false;
  const auto now = async::defaultScheduler().monotonic();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      down_ = true;
      moved_ = false;
      // Global coordinates stay comparable when the press and the moves go to different widgets.
      downPos_ = static_cast<QMouseEvent*>(event)->globalPosition();
      downAt_ = now;
      break;
    }
    case QEvent::MouseMove: {
      if (!down_) break;
      const QPointF d = static_cast<QMouseEvent*>(event)->globalPosition() - downPos_;
      // A shift of 9 by 9 is about 12.7 and counts as a drag. The flag stays set even if the
      // pointer returns to where it started.
      if (std::hypot(d.x(), d.y()) > 12) moved_ = true;
      break;
    }
    case QEvent::MouseButtonRelease: {
      if (!down_) break;
      // A release the widget ignores goes on to its parents and passes here again; with the flag
      // already cleared it counts once.
      down_ = false;
      // A press held for 600 ms gives no haptic, and two taps released 30 ms apart give only one.
      if (!moved_ && now - downAt_ <= 550ms && now - lastHaptic_ >= 35ms) {
        lastHaptic_ = now;
        if (perform_) perform_();
      }
      break;
    }
    default:
      break;
  }
  // The filter only watches: no event is withheld from its widget.
  return false;
}

// ---- copy notice, mac stand-ins ----------------------------------------------------------------

void copyLinkWithNotice(QWidget* context, const QString& link) {
  clipboardOf(context ? platform::state::ProviderScope::containerOf(context) : nullptr)->writeText(link);
  // Without a context the link has still been written to the clipboard; just the notice is left
  // out.
  if (!context) return;
  platform::ui::Note note = dorvNote(context, l10nOf(context).commonLinkCopied());
  note.durationMs = 2000;
  platform::ui::NoteHost::of(context)->show(std::move(note));
}

MacDragArea::MacDragArea(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (child) l->addWidget(child);
}

MacActions& MacActions::instance() {
  static MacActions a;
  return a;
}

// The counter goes up before it is sent, so two requests in a row carry different values and
// listeners can tell them apart.
void MacActions::requestFind() { emit findChanged(++find_); }

}  // namespace dorv::core

// Shared input building blocks: a keyboard-capable tap target with a focus ring, press-and-hold
// preview, the process-wide double-tap guard, a once-at-a-time guard for asynchronous actions, an
// enlarged labelled tap area, a right-click menu, Escape as a back action, the tap haptic and the
// copy-link notice.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/router/navigation_observer.h"
#include "platform/router/router.h"
#include "platform/ui/popup_menu.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace dorv::core {

// Drops taps that come too soon after the last accepted one: within 450 ms always, within 1.8 s
// while the navigation that tap started has not been observed yet. Process-wide: two different
// cards tapped in quick succession count as one double tap.
class TapGuard {
 public:
  static constexpr std::chrono::milliseconds kMinGap{450};
  static constexpr std::chrono::milliseconds kNavigationGap{1800};

  // A new action that runs `action` only when the guard lets the tap through.
  static std::function<void()> wrap(std::function<void()> action);
  // Whether a tap now would be accepted (and, if so, records it).
  static bool accept();
  // Clears the navigation-pending flag (the navigator observer calls it).
  static void navigationHappened();
  // Forgets every tap (tests).
  static void reset();
};

// The navigator observer that tells TapGuard of every push, pop or replacement; the router
// registers it.
class TapGuardObserver final : public platform::router::NavigationObserver {
 public:
  void didPush(const platform::router::PageInfo&, const platform::router::PageInfo*) override {
    TapGuard::navigationHappened();
  }
  void didPop(const platform::router::PageInfo&, const platform::router::PageInfo*) override {
    TapGuard::navigationHappened();
  }
  void didReplace(const platform::router::PageInfo&, const platform::router::PageInfo&) override {
    TapGuard::navigationHappened();
  }
};

// Ignores calls while an earlier asynchronous run is still going; a synchronous action never makes
// it busy. `onChanged` runs when busy begins and when it ends (buttons redraw at half opacity).
class Once {
 public:
  Once() = default;
  ~Once() { lifetime_.end(); }
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  bool busy() const { return busy_; }
  std::function<void()> wrap(std::function<void()> action, std::function<void()> onChanged = {});
  std::function<void()> wrapAsync(std::function<platform::async::Task<void>()> action,
                                  std::function<void()> onChanged = {});

 private:
  bool busy_ = false;
  platform::async::LifetimeGuard lifetime_;
};

// A tap target that also works from the keyboard: focusable only with a tap action, Enter, numpad
// Enter or Space run it, and a 2 px ring in the accent shows while it has keyboard focus.
class KeyTapDetector : public QWidget {
  Q_OBJECT
 public:
  explicit KeyTapDetector(QWidget* child = nullptr, std::function<void()> onTap = {}, QWidget* parent = nullptr);
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  void setOnTap(std::function<void()> onTap);
  void setRingRadius(double radius) {
    ringRadius_ = radius;
    update();
  }
  bool isRingShown() const { return ringShown_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Ring;
  void setRing(bool shown);
  QWidget* child_ = nullptr;
  Ring* ring_;
  std::function<void()> onTap_;
  double ringRadius_ = 12;
  bool ringShown_ = false;
  bool pressed_ = false;
};

// Press and hold shows a preview (after 250 ms, while the pointer stays within 12 px); a short press
// is a tap. A right-button press does nothing; a second pointer cancels.
class HoldToPeekDetector : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kHoldDelay{250};
  static constexpr double kSlop = 12;

  explicit HoldToPeekDetector(QWidget* child = nullptr, QWidget* parent = nullptr);
  void setChild(QWidget* child);
  void setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    updateFocus();
  }
  // Called with true when the preview starts and false when it ends.
  void setOnPeekChanged(std::function<void(bool)> onPeek) { onPeek_ = std::move(onPeek); }
  void setEnabledDetector(bool enabled);
  void setKeyboard(bool keyboard) {
    keyboard_ = keyboard;
    updateFocus();
  }
  bool isPeeking() const { return peeking_; }

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void cancelPress();
  void setPeek(bool peek);
  void endPointer(bool isUp, QPointF pos);
  void updateFocus();

  QWidget* child_ = nullptr;
  std::function<void()> onTap_;
  std::function<void(bool)> onPeek_;
  bool enabled_ = true;
  bool keyboard_ = false;
  bool primaryDown_ = false;
  int pointersDown_ = 0;
  QPointF downPos_;
  bool cancelled_ = false;
  bool peeking_ = false;
  platform::async::ScopedTimer timer_;
};

// A box of the given width (or the size) by the size, the child centred, tappable over its whole
// area and described to assistive technology as one button with the label.
class HitArea : public KeyTapDetector {
  Q_OBJECT
 public:
  HitArea(QWidget* child, std::function<void()> onTap, const QString& label, int size, int width = 0,
          QWidget* parent = nullptr);
};

// One entry of a right-click menu.
struct ContextMenuAction {
  QString label;
  std::function<void()> action;
};

// Installs a right-click menu on the widget; with no actions nothing is installed.
void installContextMenuRegion(QWidget* widget, const QList<ContextMenuAction>& actions);

// A child with a right-click menu at the pointer (one 48 px entry per action); with no actions it
// is just the child. There is no long-press trigger.
class ContextMenuRegion : public QWidget {
  Q_OBJECT
 public:
  ContextMenuRegion(QWidget* child, QList<ContextMenuAction> actions, QWidget* parent = nullptr);
  bool hasMenu() const { return !actions_.isEmpty(); }

 private:
  QList<ContextMenuAction> actions_;
};

// Escape as a back action for the whole window: pops the topmost dialog or sheet first, else the
// router; with nothing to pop the key passes on. The mouse's back button and Alt+Left ask the
// router to go back on pages outside the main shell (which handles them itself). Ctrl+F (the
// platform's Find) focuses the search field of the topmost sheet or page (see markAsFindTarget),
// or asks the page to show its search (MacActions::requestFind).
class EscapeBack final : public QObject {
  Q_OBJECT
 public:
  // Installed on the application; `router` may be null (then only overlays are closed).
  explicit EscapeBack(platform::router::Router* router, QObject* parent = nullptr);
  ~EscapeBack() override;
  void setRouter(platform::router::Router* router) { router_ = router; }
  // The back action for a key press in `window`; true when something was popped.
  bool handleEscape(QWidget* window);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<platform::router::Router> router_;
};

// A light selection haptic on taps anywhere: a press released within 550 ms and 12 px, at most one
// haptic per 35 ms. The desktop has no haptics, so `perform` is empty unless a test sets one.
class GlobalTapHapticListener final : public QObject {
  Q_OBJECT
 public:
  explicit GlobalTapHapticListener(std::function<void()> perform = {}, QObject* parent = nullptr);
  ~GlobalTapHapticListener() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> perform_;
  bool down_ = false;
  bool moved_ = false;
  QPointF downPos_;
  std::chrono::milliseconds downAt_{0};
  std::chrono::milliseconds lastHaptic_{-100000};
};

// Puts the link on the clipboard and shows the "link copied" note for 2 s.
void copyLinkWithNotice(QWidget* context, const QString& link);

// The macOS build's window-drag area; here it only shows its child.
class MacDragArea final : public QWidget {
 public:
  explicit MacDragArea(QWidget* child = nullptr, QWidget* parent = nullptr);
};

// Whether a key press or a mouse press is a back request: the mouse's back button, the Back key
// and Alt+Left (the platform's Back shortcut).
bool isBackRequest(const QEvent* event);
// A standard shortcut of a page (Undo, Redo, ...): runs `action` while `page` is shown on the top
// page (or in the topmost sheet or dialog, when it is in one) and no other sheet or dialog is open
// over it; a focused text field keeps the keys it edits with. Window keys (EscapeBack) run it.
void addPageShortcut(QWidget* page, QKeySequence::StandardKey key, std::function<void()> action);
// Keys pressed without a modifier (arrows, Page Up / Down) for the page in the same way; a focused
// slider keeps them.
void addPageKeys(QWidget* page, QList<Qt::Key> keys, std::function<void()> action);

// Marks a search field as the one Ctrl+F focuses on its page or sheet.
void markAsFindTarget(QWidget* field);
// The visible search field marked in `area` (its overlay's, when a sheet or dialog is open over
// it), or null.
QWidget* findTargetIn(QWidget* area);

// Asks the walls list and wall detail to focus their search (a menu command on macOS; raised
// here by Ctrl+F on a page whose search field is not shown).
class MacActions final : public QObject {
  Q_OBJECT
 public:
  static MacActions& instance();
  int find() const { return find_; }
  void requestFind();
 signals:
  void findChanged(int value);

 private:
  int find_ = 0;
};

}  // namespace dorv::core

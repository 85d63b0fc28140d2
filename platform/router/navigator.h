// A stack of pages in one widget: the top page is shown (and, below see-through pages, the ones
// under it behind their barriers); pushes and pops are painted as page transitions, with shared
// elements flying between the two pages. The router drives one root navigator and one per tab.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/router/page_transition.h"
#include "platform/router/route_state.h"

namespace dorv::platform::router {

class NavigationObserver;
class PopScope;
class TransitionControl;
class TransitionOverlay;
class TimedTransition;
struct PageInfo;

class Navigator : public QWidget {
  Q_OBJECT
 public:
  // Told the result a page was popped with; an empty result when it went away otherwise.
  using ResultCallback = std::function<void(const std::any& result)>;

  struct Page {
    int id = 0;
    QPointer<QWidget> widget;
    PageTransition transition;
    std::optional<RouteState> state;  // absent for a page pushed without a location
    int routeNode = -1;               // the router's route the page was built for
    ResultCallback onResult;
    QPointer<QWidget> lastFocus;  // focus inside the page when it was covered, given back on return
  };

  explicit Navigator(const QString& name, TransitionControl* control = nullptr, QWidget* parent = nullptr);
  ~Navigator() override;

  const QString& name() const { return name_; }
  int depth() const { return static_cast<int>(pages_.size()); }
  bool canPop() const { return depth() > 1; }
  const std::vector<Page>& pages() const { return pages_; }
  QWidget* topPage() const;
  QWidget* pageAt(int index) const;
  const Page* topEntry() const { return pages_.empty() ? nullptr : &pages_.back(); }

  // Pushes a page that has no location of its own (a progress screen, a full-page dialog). The
  // navigator takes the widget. Returns the page's id.
  int pushPage(QWidget* page, const PageTransition& transition, ResultCallback onResult = {});
  bool containsPage(int id) const;
  // Takes the page away wherever it is (no transition below the top). False when it is not here.
  bool removePage(int id);

  // A back request: pops the top page unless a PopScope on it refuses; the page's scopes learn
  // whether it was carried out. True when the page was popped. Throws RouterError when there is
  // nothing to pop (one page or none).
  bool pop(const std::any& result = {});
  // Pops the top page whatever its scopes say (a page closing itself after it asked).
  void forcePop(const std::any& result = {});
  // Tells the top page's scopes of a back request that was not carried out (nothing to pop).
  void notifyBackNotCarriedOut(const std::any& result = {});
  // True when a PopScope of the top page refuses back requests.
  bool topPageRefusesPop() const;

  // The router's building blocks. New pages get their id from nextPageId().
  static int nextPageId();
  void push(Page page);
  void replaceTop(Page page);
  // Replaces the whole stack. Pages of the new stack whose id is already here are kept (their
  // state may be updated); the others are removed. The top change is animated like a push (a
  // new top) or a pop (the old top went away and the new top was below it).
  void setStack(std::vector<Page> pages);
  // Takes the pages above the page `id` off the stack without closing them (their widgets stay,
  // hidden, and their result callbacks are kept), for a tab that is left; none when `id` is not
  // here or is on top.
  std::vector<Page> setAsidePagesAbove(int id);
  // Puts pages set aside back on top, as they were, without a transition.
  void restorePages(std::vector<Page> pages);
  void setObservers(const std::vector<std::shared_ptr<NavigationObserver>>* observers) { observers_ = observers; }

  // Transitions. currentFrame() is the frame of the page moving in or out right now.
  bool isTransitioning() const { return transition_ != nullptr; }
  TransitionFrame currentFrame() const;
  qreal transitionValue() const { return transitionValue_; }
  void finishTransition();
  // The shared-element tags flying in the running transition.
  QStringList flyingTags() const;
  TransitionControl* transitionControl() const;

 signals:
  // After any change of the stack (also of a kept page's state).
  void stackChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TransitionOverlay;
  struct Flight {
    QString tag;
    QRectF from;
    QRectF to;
    QPixmap pixmap;
  };

  std::vector<PopScope*> scopesOf(const QWidget* page) const;
  void adopt(Page& page);
  void arrange();
  void startTransition(bool forward, const PageTransition& transition, QWidget* moving, QWidget* otherPage,
                       const std::function<void()>& change);
  PageInfo infoOf(const Page& page) const;
  void notifyPush(const Page& page, const Page* previous);
  void notifyPop(const Page& page, const Page* previous);
  void notifyReplace(const Page& page, const Page& old);
  void notifyRemove(const Page& page, const Page* previous);
  void discard(Page& page);
  void rememberFocus();
  void restoreFocus();
  Page takeTop();

  QString name_;
  QPointer<TransitionControl> control_;
  std::vector<Page> pages_;
  std::vector<std::pair<int, QPointer<QWidget>>> barriers_;
  const std::vector<std::shared_ptr<NavigationObserver>>* observers_ = nullptr;

  TransitionOverlay* overlay_;
  std::unique_ptr<TimedTransition> transition_;
  PageTransition runningSpec_;
  bool runningForward_ = true;
  qreal transitionValue_ = 1.0;
  QPixmap below_;
  QPixmap moving_;
  std::vector<Flight> flights_;
};

}  // namespace dorv::platform::router

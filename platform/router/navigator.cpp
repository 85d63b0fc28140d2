/*
 * Keeps a stack of page widgets and animates its changes with still pictures. Pushes, pops and
 * replacements hand their edit of pages_ to startTransition() as a callback; it grabs pictures
 * around the edit, then covers the widgets, already in their final places, with an overlay that
 * paints those pictures until the time is up. A method that edits the stack calls
 * finishTransition() first, so two transitions do not overlap. adopt() and discard() bring a
 * page's widget and barrier in and out, and arrange() derives visibility and stacking order from
 * pages_. Observers hear of a change before stackChanged(), and result callbacks run after it.
 */
#include "platform/router/navigator.h"

#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <algorithm>
#include <climits>

#include "platform/router/navigation_observer.h"
#include "platform/router/pop_scope.h"
#include "platform/router/router_error.h"
#include "platform/router/shared_element.h"
#include "platform/router/transition_control.h"

namespace dorv::platform::router {
namespace {

// Shared elements fly along this curve, whatever the page's own curves are.
const QEasingCurve kFlightCurve(QEasingCurve::InOutCubic);

// The colour behind a see-through page. It takes the clicks meant for the pages below: the barrier
// is not dismissible.
class BarrierWidget final : public QWidget {
 public:
  BarrierWidget(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setObjectName(QStringLiteral("navigatorBarrier"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
  }

 private:
  QColor color_;
};

// Lays out a page that has just been shown, so that the places of its shared elements are known
// before the first frame of its transition.
void settle(QWidget* page) {
  // The page's own layout goes first: an inner layout can place its children only once its own
  // widget has got its size.
  if (page->layout()) page->layout()->activate();
  for (auto* child : page->findChildren<QWidget*>())
    if (child->layout()) child->layout()->activate();
}

// Grabs `widget` with the given shared elements left out (they are drawn by their flights).
QPixmap grabWithout(QWidget* widget, const std::vector<QWidget*>& hidden) {
  // The hidden elements keep their space through the retain-size policy, so the rest of the page
  // does not close up around the gap in the picture.
  std::vector<std::pair<QWidget*, QSizePolicy>> restore;
  for (auto* element : hidden) {
    // An element that is already hidden is left alone, since the second loop calls show() on
    // everything it restores and would reveal it.
    if (!element || element == widget || !element->isVisibleTo(widget)) continue;
    restore.emplace_back(element, element->sizePolicy());
    auto policy = element->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    element->setSizePolicy(policy);
    element->hide();
  }
  auto pixmap = widget->grab();
  for (auto& [element, policy] : restore) {
    element->show();
    element->setSizePolicy(policy);
  }
  return pixmap;
}

// One counter for all navigators, so nextPageId() does not give two stacks the same id. It starts
// at 1, which leaves 0 to mean "no page" in setStack().
int gNextPageId = 1;

}  // namespace

// Paints the running transition from the navigator's snapshots: the stack below, the barrier,
// the moving page with its opacity, offset and scale, and the shared-element flights on top.
class TransitionOverlay final : public QWidget {
 public:
  explicit TransitionOverlay(Navigator* navigator) : QWidget(navigator), navigator_(navigator) {
    setObjectName(QStringLiteral("navigatorTransition"));
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, navigator_->below_);
    const auto& spec = navigator_->runningSpec_;
    const auto frame = navigator_->currentFrame();
    // The barrier fades by scaling the colour's own alpha: alpha 0.5 at frame.barrier 0.4 is
    // painted with 0.2.
    if (!spec.opaque && spec.barrierColor.isValid()) {
      auto color = spec.barrierColor;
      color.setAlphaF(color.alphaF() * frame.barrier);
      painter.fillRect(rect(), color);
    }
    const qreal w = width();
    const qreal h = height();
    painter.save();
    painter.setOpacity(frame.opacity);
    // Offsets are fractions of the navigator's size: 0.25 across a width of 400 shifts the page by
    // 100 pixels.
    painter.translate(frame.offset.x() * w, frame.offset.y() * h);
    // Scales about the centre instead of the top left corner: with a width of 400, no offset and a
    // scale of 0.9, the left edge lands at 200 - 0.9 * 200 = 20.
    if (frame.scale != 1.0) {
      painter.translate(w / 2, h / 2);
      painter.scale(frame.scale, frame.scale);
      painter.translate(-w / 2, -h / 2);
    }
    painter.drawPixmap(0, 0, navigator_->moving_);
    painter.restore();

    // Flights go from the leaving page to the arriving one in both directions, but
    // transitionValue_ falls from 1 to 0 on a pop, so it is turned round here: 0.7 during a pop
    // gives t = 0.3.
    const auto t = navigator_->runningForward_ ? navigator_->transitionValue_ : 1.0 - navigator_->transitionValue_;
    const auto f = kFlightCurve.valueForProgress(std::clamp<qreal>(t, 0.0, 1.0));
    for (const auto& flight : navigator_->flights_) {
      // Place and size are interpolated separately. From x 20 and width 40 to x 120 and width 80,
      // f = 0.5 gives x 70 and width 60, and the picture is stretched to fit.
      const QRectF place(flight.from.topLeft() + (flight.to.topLeft() - flight.from.topLeft()) * f,
                         flight.from.size() + (flight.to.size() - flight.from.size()) * f);
      painter.drawPixmap(place, flight.pixmap, QRectF(flight.pixmap.rect()));
    }
  }

 private:
  Navigator* navigator_;
};

Navigator::Navigator(const QString& name, TransitionControl* control, QWidget* parent)
    : QWidget(parent),
      name_(name),
      // Given none, it has an animated one of its own.
      control_(control ? control : new TransitionControl(TransitionControl::Mode::Animated, this)),
      overlay_(new TransitionOverlay(this)) {
  setObjectName(QStringLiteral("navigator-") + name);
}

Navigator::~Navigator() {
  // Stop the running transition without finishing it: its pages die with this widget.
  transition_.reset();
}

int Navigator::nextPageId() { return gNextPageId++; }

TransitionControl* Navigator::transitionControl() const { return control_; }

QWidget* Navigator::topPage() const { return pages_.empty() ? nullptr : pages_.back().widget.data(); }

QWidget* Navigator::pageAt(int index) const {
  if (index < 0 || index >= depth()) return nullptr;
  return pages_[static_cast<size_t>(index)].widget.data();
}

int Navigator::pushPage(QWidget* page, const PageTransition& transition, ResultCallback onResult) {
  Page entry;
  entry.id = nextPageId();
  entry.widget = page;
  entry.transition = transition;
  entry.onResult = std::move(onResult);
  push(std::move(entry));
  return pages_.back().id;
}

bool Navigator::containsPage(int id) const {
  return std::any_of(pages_.begin(), pages_.end(), [id](const Page& page) { return page.id == id; });
}

bool Navigator::removePage(int id) {
  const auto found = std::find_if(pages_.begin(), pages_.end(), [id](const Page& page) { return page.id == id; });
  if (found == pages_.end()) return false;
  finishTransition();
  const auto index = found - pages_.begin();
  Page removed = std::move(*found);
  pages_.erase(pages_.begin() + index);
  discard(removed);
  arrange();
  // The second page passed is the top that remains, not the one that lay under the removed page.
  // The removed widget is only scheduled for deletion, so observers can still look at it.
  notifyRemove(removed, pages_.empty() ? nullptr : &pages_.back());
  emit stackChanged();
  // Runs last and from a local entry, so the callback may itself change the stack.
  if (removed.onResult) removed.onResult(std::any());
  return true;
}

std::vector<PopScope*> Navigator::scopesOf(const QWidget* page) const {
  std::vector<PopScope*> scopes;
  if (!page) return scopes;
  for (auto* scope : page->findChildren<PopScope*>()) {
    // A scope inside a navigator nested in this page belongs to that navigator's page.
    bool nested = false;
    for (auto* owner = scope->parent(); owner && owner != page; owner = owner->parent()) {
      if (qobject_cast<const Navigator*>(owner)) {
        nested = true;
        break;
      }
    }
    if (!nested) scopes.push_back(scope);
  }
  return scopes;
}

// One refusing scope is enough; a page without scopes, or an empty stack, refuses nothing.
bool Navigator::topPageRefusesPop() const {
  const auto scopes = scopesOf(topPage());
  return std::any_of(scopes.begin(), scopes.end(), [](const PopScope* scope) { return !scope->canPop(); });
}

bool Navigator::pop(const std::any& result) {
  if (depth() < 2) throw RouterError(QStringLiteral("the navigator \"%1\" has nothing to pop").arg(name_));
  // Collected before the pop, because afterwards topPage() is another page. The pointers are
  // guarded, since a handler called on the way may delete a scope before its turn comes.
  std::vector<QPointer<PopScope>> scopes;
  for (auto* scope : scopesOf(topPage())) scopes.emplace_back(scope);
  if (topPageRefusesPop()) {
    for (auto& scope : scopes)
      if (scope) scope->popInvoked(false, result);
    return false;
  }
  // Observers, stackChanged() and the page's result callback all run inside this call, so the
  // scopes hear of a successful pop after them.
  forcePop(result);
  for (auto& scope : scopes)
    if (scope) scope->popInvoked(true, result);
  return true;
}

void Navigator::notifyBackNotCarriedOut(const std::any& result) {
  std::vector<QPointer<PopScope>> scopes;
  for (auto* scope : scopesOf(topPage())) scopes.emplace_back(scope);
  for (auto& scope : scopes)
    if (scope) scope->popInvoked(false, result);
}

void Navigator::forcePop(const std::any& result) {
  if (depth() < 2) throw RouterError(QStringLiteral("the navigator \"%1\" has nothing to pop").arg(name_));
  finishTransition();
  Page popped;
  // This reference into pages_ is dead once the callback has run takeTop(); startTransition()
  // copies the transition before that. With pages A, B, C, the top C moves out and pages_[1], B,
  // is revealed.
  const auto& top = pages_.back();
  startTransition(false, top.transition, top.widget, pages_[pages_.size() - 2].widget, [&] {
    popped = takeTop();
    discard(popped);
  });
  // Must follow startTransition(), whose arrange() shows the revealed page: restoreFocus() passes
  // over a widget that is not visible.
  restoreFocus();
  notifyPop(popped, &pages_.back());
  emit stackChanged();
  if (popped.onResult) popped.onResult(result);
}

// The stack must not be empty; both callers check that before.
Navigator::Page Navigator::takeTop() {
  Page top = std::move(pages_.back());
  pages_.pop_back();
  return top;
}

void Navigator::push(Page page) {
  if (!page.widget) throw RouterError(QStringLiteral("the navigator \"%1\" was given no page to push").arg(name_));
  finishTransition();
  // Done before the old top is covered, because a widget loses the focus when it is hidden.
  rememberFocus();
  // Read out now, since the callback moves `page` into the stack.
  const auto transition = page.transition;
  QWidget* moving = page.widget;
  startTransition(true, transition, moving, topPage(), [&] {
    pages_.push_back(std::move(page));
    adopt(pages_.back());
  });
  notifyPush(pages_.back(), pages_.size() > 1 ? &pages_[pages_.size() - 2] : nullptr);
  emit stackChanged();
}

void Navigator::replaceTop(Page page) {
  // With nothing to replace this is a plain push, and observers hear didPush() instead of
  // didReplace().
  if (pages_.empty()) {
    push(std::move(page));
    return;
  }
  finishTransition();
  Page old;
  const auto transition = page.transition;
  QWidget* moving = page.widget;
  startTransition(true, transition, moving, topPage(), [&] {
    old = takeTop();
    discard(old);
    pages_.push_back(std::move(page));
    adopt(pages_.back());
  });
  notifyReplace(pages_.back(), old);
  emit stackChanged();
  if (old.onResult) old.onResult(std::any());
}

void Navigator::setStack(std::vector<Page> pages) {
  finishTransition();
  auto isIn = [](const std::vector<Page>& list, int id) {
    return std::any_of(list.begin(), list.end(), [id](const Page& page) { return page.id == id; });
  };
  std::vector<Page> removed;
  // Worked out while pages_ still holds the old stack. Going from ids 1, 2, 3 to 1, 4, `added`
  // gets 4, and the callback below puts 2 and 3 into `removed`.
  std::vector<int> added;
  for (const auto& page : pages)
    if (!isIn(pages_, page.id)) added.push_back(page.id);
  const Page* oldTop = topEntry();
  const int oldTopId = oldTop ? oldTop->id : 0;
  const int newTopId = pages.empty() ? 0 : pages.back().id;
  auto change = [&] {
    // The removed entries are moved out before pages_ is overwritten. A kept page becomes the
    // entry passed in, not the old one, so the caller must carry over its widget, callback and
    // remembered focus.
    for (auto& page : pages_)
      if (!isIn(pages, page.id)) removed.push_back(std::move(page));
    pages_ = std::move(pages);
    for (auto& page : pages_) adopt(page);
    for (auto& page : removed) discard(page);
  };
  // Compared by id. A top that was not here before moves in like a push (1, 2, 3 to 1, 4). A known
  // top, or an empty stack, with the old top gone is a pop (1, 2, 3 to 1, 2). When both tops are
  // kept, the stack is only rearranged, as when a page's state alone has changed.
  if (newTopId != 0 && !isIn(pages_, newTopId)) {
    rememberFocus();
    startTransition(true, pages.back().transition, pages.back().widget, topPage(), change);
  } else if (oldTopId != 0 && !isIn(pages, oldTopId)) {
    QWidget* revealed = pages.empty() ? nullptr : pages.back().widget.data();
    startTransition(false, oldTop->transition, oldTop->widget, revealed, change);
    restoreFocus();
  } else {
    change();
    arrange();
  }

  // Removed pages top first, then added ones bottom first, each with the page below it.
  const Page* newTop = topEntry();
  // From 1, 2, 3 to 1, 4 observers hear that 3 and then 2 were removed, each with 4 as the new
  // top, and then that 4 was pushed over 1.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) notifyRemove(*it, newTop);
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (std::find(added.begin(), added.end(), pages_[i].id) == added.end()) continue;
    notifyPush(pages_[i], i > 0 ? &pages_[i - 1] : nullptr);
  }
  emit stackChanged();
  for (auto& page : removed)
    if (page.onResult) page.onResult(std::any());
}

std::vector<Navigator::Page> Navigator::setAsidePagesAbove(int id) {
  const auto found = std::find_if(pages_.begin(), pages_.end(), [id](const Page& page) { return page.id == id; });
  if (found == pages_.end() || found + 1 == pages_.end()) return {};
  finishTransition();
  // Stored in the top entry before that entry moves to `aside`, so the focus travels with the page
  // and restorePages() can give it back.
  rememberFocus();
  std::vector<Page> aside(std::make_move_iterator(found + 1), std::make_move_iterator(pages_.end()));
  pages_.erase(found + 1, pages_.end());
  // The barrier is given up, as adopt() makes a new one when the page returns. The widget is
  // hidden but stays a child of this navigator, and so is destroyed with it unless it is given
  // another parent. Observers are not told.
  for (Page& page : aside) {
    const auto barrier =
        std::find_if(barriers_.begin(), barriers_.end(), [&](const auto& b) { return b.first == page.id; });
    if (barrier != barriers_.end()) {
      if (barrier->second) barrier->second->deleteLater();
      barriers_.erase(barrier);
    }
    if (page.widget) page.widget->hide();
  }
  arrange();
  restoreFocus();
  emit stackChanged();
  return aside;
}

void Navigator::restorePages(std::vector<Page> pages) {
  if (pages.empty()) return;
  finishTransition();
  rememberFocus();
  for (Page& page : pages) {
    // The widget may have been destroyed while the page was set aside; such a page is not put
    // back.
    if (!page.widget) continue;
    pages_.push_back(std::move(page));
    adopt(pages_.back());
  }
  arrange();
  restoreFocus();
  emit stackChanged();
}

// Also run by setStack() on pages that are already here, so it must bear repeating: a widget is
// reparented only when it comes from elsewhere, since setParent() hides it, and a barrier is made
// once per page id.
void Navigator::adopt(Page& page) {
  if (!page.widget) return;
  if (page.widget->parentWidget() != this) page.widget->setParent(this);
  page.widget->setGeometry(rect());
  const bool wantsBarrier = !page.transition.opaque && page.transition.barrierColor.isValid();
  const auto found =
      std::find_if(barriers_.begin(), barriers_.end(), [&](const auto& b) { return b.first == page.id; });
  if (wantsBarrier && found == barriers_.end())
    barriers_.emplace_back(page.id, new BarrierWidget(page.transition.barrierColor, this));
}

// The barrier goes even when the page's widget has already been destroyed.
void Navigator::discard(Page& page) {
  const auto found =
      std::find_if(barriers_.begin(), barriers_.end(), [&](const auto& b) { return b.first == page.id; });
  if (found != barriers_.end()) {
    if (found->second) found->second->deleteLater();
    barriers_.erase(found);
  }
  if (page.widget) {
    page.widget->hide();
    // Later: the page may be popping itself from one of its own handlers.
    page.widget->deleteLater();
  }
}

void Navigator::rememberFocus() {
  if (pages_.empty() || !pages_.back().widget) return;
  auto* focus = QApplication::focusWidget();
  auto* page = pages_.back().widget.data();
  // Focus outside the page is stored as none, so that coming back to this page does not pull the
  // focus in from elsewhere.
  pages_.back().lastFocus = (focus && (focus == page || page->isAncestorOf(focus))) ? focus : nullptr;
}

// The remembered widget may have been deleted since, which makes the guarded pointer null, or
// hidden; the focus then stays where it is. The memory is cleared after one use.
void Navigator::restoreFocus() {
  if (pages_.empty()) return;
  auto& top = pages_.back();
  if (top.lastFocus && top.lastFocus->isVisible()) top.lastFocus->setFocus(Qt::OtherFocusReason);
  top.lastFocus = nullptr;
}

void Navigator::arrange() {
  const auto count = pages_.size();
  bool covered = false;
  std::vector<bool> visible(count, false);
  // Goes down from the top to the first opaque page, which is still shown itself. With opaque A,
  // opaque B and see-through C from the bottom up, C and B are visible and A is hidden.
  for (size_t i = count; i-- > 0;) {
    visible[i] = !covered;
    if (pages_[i].transition.opaque) covered = true;
  }
  // Goes up from the bottom, barrier before page. Each raise() puts a widget above all its
  // siblings, so a barrier ends up just under its own page and over the pages below.
  for (size_t i = 0; i < count; ++i) {
    auto& page = pages_[i];
    const auto barrier =
        std::find_if(barriers_.begin(), barriers_.end(), [&](const auto& b) { return b.first == page.id; });
    if (barrier != barriers_.end() && barrier->second) {
      barrier->second->setGeometry(rect());
      // The bottom page gets no barrier: there is no page under it to cover.
      barrier->second->setVisible(visible[i] && i > 0);
      barrier->second->raise();
    }
    if (!page.widget) continue;
    page.widget->setGeometry(rect());
    page.widget->setVisible(visible[i]);
    page.widget->raise();
  }
  if (overlay_->isVisible()) overlay_->raise();
}

// Runs `change` exactly once before returning, animated or not, which is why callers can let it
// capture their locals by reference.
void Navigator::startTransition(bool forward, const PageTransition& transition, QWidget* moving, QWidget* otherPage,
                                const std::function<void()>& change) {
  // A copy: `transition` may belong to a page that `change` moves away.
  const PageTransition spec = transition;
  const int duration = forward ? spec.forwardMs : spec.reverseMs;
  // Nobody watches a hidden navigator, and the first page of a stack just appears.
  const bool animate = control_ && control_->animationsEnabled() && duration > 0 && moving && otherPage &&
                       isVisible() && !size().isEmpty();
  if (!animate) {
    change();
    arrange();
    return;
  }

  // The page going away (source) and the page coming into view (destination) of the flights.
  QWidget* source = forward ? otherPage : moving;
  QWidget* destination = forward ? moving : otherPage;
  flights_.clear();
  std::vector<QWidget*> sourceElements;
  std::vector<QWidget*> destinationElements;
  // Called before `change` in both directions, while both pages are still in place; mapTo() needs
  // them inside this widget, so a new page is parented first. isVisibleTo() asks relative to the
  // destination, so it also works while that page is hidden under the top.
  auto collectFlights = [&] {
    if (!source || !destination) return;
    std::vector<QWidget*> candidates{destination};
    for (auto* child : destination->findChildren<QWidget*>()) candidates.push_back(child);
    for (auto* to : candidates) {
      const auto tag = sharedElementTag(to);
      if (tag.isEmpty() || !to->isVisibleTo(destination) || to == destination) continue;
      auto* from = findSharedElement(source, tag);
      if (!from || from == source) continue;
      Flight flight;
      flight.tag = tag;
      flight.from = QRectF(from->mapTo(this, QPoint(0, 0)), QSizeF(from->size()));
      flight.to = QRectF(to->mapTo(this, QPoint(0, 0)), QSizeF(to->size()));
      flights_.push_back(flight);
      sourceElements.push_back(from);
      destinationElements.push_back(to);
    }
  };

  // The overlay is a child of this widget and, if visible, would be grabbed into below_.
  overlay_->hide();
  if (forward) {
    // Show the new page on top for a moment to lay it out and take its picture; the old look of
    // the stack is taken with it hidden again. Nothing is painted in between.
    if (moving->parentWidget() != this) moving->setParent(this);
    moving->setGeometry(rect());
    moving->show();
    moving->raise();
    settle(moving);
    collectFlights();
    // Flying elements are left out of both pictures, or they would be seen twice. In both
    // directions a flight shows the destination's look of the element, stretched from the source's
    // size to its own.
    moving_ = grabWithout(moving, destinationElements);
    for (size_t i = 0; i < flights_.size(); ++i) flights_[i].pixmap = destinationElements[i]->grab();
    moving->hide();
    // Taken before `change`, so this is the old stack without the new page's barrier, which the
    // overlay paints itself as it fades in.
    below_ = grabWithout(this, sourceElements);
    change();
    arrange();
  } else {
    // A pop takes its pictures the other way round: the leaving page is grabbed before `change`
    // hides it, and below_ afterwards, when the navigator shows what remains.
    collectFlights();
    moving_ = grabWithout(moving, sourceElements);
    change();
    arrange();
    if (destination) settle(destination);
    below_ = grabWithout(this, destinationElements);
    for (size_t i = 0; i < flights_.size(); ++i) flights_[i].pixmap = destinationElements[i]->grab();
  }

  runningSpec_ = spec;
  runningForward_ = forward;
  transitionValue_ = forward ? 0.0 : 1.0;
  overlay_->setGeometry(rect());
  overlay_->show();
  overlay_->raise();
  overlay_->update();
  transition_ = std::make_unique<TimedTransition>(
      control_, duration,
      [this](qreal t) {
        // The value tells how far the page is in, not how much time has passed: t = 0.25 gives
        // 0.25 on a push and 0.75 on a pop.
        transitionValue_ = runningForward_ ? t : 1.0 - t;
        overlay_->update();
      },
      [this] {
        transitionValue_ = runningForward_ ? 1.0 : 0.0;
        // Uncovers the real widgets, which have been in their final places since before the first
        // frame.
        overlay_->hide();
        below_ = QPixmap();
        moving_ = QPixmap();
        flights_.clear();
        transition_.reset();
      });
  transition_->start();
}

void Navigator::finishTransition() {
  if (transition_) transition_->finish();
}

TransitionFrame Navigator::currentFrame() const {
  return TransitionFrame::at(runningSpec_, transitionValue_, runningForward_);
}

QStringList Navigator::flyingTags() const {
  QStringList tags;
  for (const auto& flight : flights_) tags.append(flight.tag);
  return tags;
}

void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The pages are in no layout, so a new size reaches them through arrange(), hidden ones
  // included.
  arrange();
  overlay_->setGeometry(rect());
}

// The state pointer leads into the Page entry itself, so the result is good only while that entry
// stays where it is.
PageInfo Navigator::infoOf(const Page& page) const {
  return PageInfo{name_, page.id, page.state ? &*page.state : nullptr, page.widget.data()};
}

// The list of observers belongs to someone else: it must outlive its use here and must not change
// while it is walked.
void Navigator::notifyPush(const Page& page, const Page* previous) {
  if (!observers_) return;
  const auto info = infoOf(page);
  const auto previousInfo = previous ? std::optional<PageInfo>(infoOf(*previous)) : std::nullopt;
  for (const auto& observer : *observers_) observer->didPush(info, previousInfo ? &*previousInfo : nullptr);
}

void Navigator::notifyPop(const Page& page, const Page* previous) {
  if (!observers_) return;
  const auto info = infoOf(page);
  const auto previousInfo = previous ? std::optional<PageInfo>(infoOf(*previous)) : std::nullopt;
  for (const auto& observer : *observers_) observer->didPop(info, previousInfo ? &*previousInfo : nullptr);
}

// `old` has already left the stack; replaceTop() holds it in a local until the observers have
// returned.
void Navigator::notifyReplace(const Page& page, const Page& old) {
  if (!observers_) return;
  const auto info = infoOf(page);
  const auto oldInfo = infoOf(old);
  for (const auto& observer : *observers_) observer->didReplace(info, oldInfo);
}

void Navigator::notifyRemove(const Page& page, const Page* previous) {
  if (!observers_) return;
  const auto info = infoOf(page);
  const auto previousInfo = previous ? std::optional<PageInfo>(infoOf(*previous)) : std::nullopt;
  for (const auto& observer : *observers_) observer->didRemove(info, previousInfo ? &*previousInfo : nullptr);
}

}  // namespace dorv::platform::router

// Widgets that read providers and refresh when what they read changes.
//
//   class WallsScreen final : public ConsumerWidget {
//    public:
//     explicit WallsScreen(QWidget* parent = nullptr) : ConsumerWidget(parent) { build fixed parts }
//    private:
//     void refresh(WidgetRef& ref) override {
//       ref.watch(wallsProvider).when(...);                    // re-watched on every refresh
//     }
//   };
//
// refresh() runs once after the widget is in a ProviderScope, then at most once per event-loop turn
// after any watched provider changed, however many changed. A provider watched in one refresh and
// not in the next is no longer watched. A widget that is no ConsumerWidget can own a WidgetRef.
#pragma once

#include "platform/state/provider_container.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <unordered_map>

namespace dorv::platform::state {

class WidgetRef {
 public:
  // `onRefresh` runs (coalesced, on a later event-loop turn) after a watched provider changed.
  WidgetRef(QWidget* owner, std::function<void()> onRefresh);
  ~WidgetRef();
  WidgetRef(const WidgetRef&) = delete;
  WidgetRef& operator=(const WidgetRef&) = delete;

  // The container of the nearest ProviderScope above the owner, or nullptr.
  ProviderContainer* container() const;

  template <typename P>
  typename P::State watch(const P& provider) {
    ProviderContainer& c = requireContainer();
    detail::ProviderNode& node = c.nodeFor(provider);
    markWatched(provider.id(), node);
    return static_cast<detail::StateNode<typename P::State>&>(node).state();
  }
  template <typename P>
  typename P::State read(const P& provider) {
    return requireContainer().read(provider);
  }
  // Hears the provider's changes for as long as this ref lives (or until the subscription closes).
  template <typename P, typename F>
  void listen(const P& provider, F onChange, bool fireImmediately = false) {
    ProviderContainer& c = requireContainer();
    bindTo(c);  // a later first watch of the same container must not drop this listening
    manual_.push_back(c.listen(provider, std::move(onChange), fireImmediately));
  }
  template <typename P>
  void invalidate(const P& provider) {
    requireContainer().invalidate(provider);
  }
  template <typename P>
  typename P::Notifier& notifier(const P& provider) {
    return requireContainer().notifier(provider);
  }

  // Asks for one refresh on a later turn; several requests in one turn make one refresh.
  void scheduleRefresh();
  // Runs the refresh now (for the owner's first build and tests); watches not renewed are dropped.
  void refreshNow();
  bool refreshPending() const { return pending_; }

 private:
  struct Watch {
    ProviderSubscription subscription;
    bool renewed = true;
  };
  ProviderContainer& requireContainer() const;
  void markWatched(const detail::ProviderId& id, detail::ProviderNode& node);
  void forgetContainer();
  // Remembers the container the watches and listenings belong to; another one drops them.
  void bindTo(ProviderContainer& container);

  QWidget* owner_;
  std::function<void()> onRefresh_;
  bool pending_ = false;
  bool refreshing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ProviderContainer* boundContainer_ = nullptr;
  std::weak_ptr<bool> boundAlive_;
  std::unordered_map<detail::ProviderId, Watch, detail::ProviderIdHash> watches_;
  std::vector<ProviderSubscription> manual_;
};

class ConsumerWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ConsumerWidget(QWidget* parent = nullptr);
  ~ConsumerWidget() override;

  WidgetRef& widgetRef() { return ref_; }
  // Asks for a refresh on a later turn (coalesced); used by Scope<T> when a handed-down value changes.
  void scheduleRefresh() { ref_.scheduleRefresh(); }
  // How many times refresh() ran, for tests and diagnostics.
  int refreshCount() const { return refreshCount_; }

 protected:
  virtual void refresh(WidgetRef& ref) = 0;
  bool event(QEvent* event) override;

 private:
  void runRefresh();

  WidgetRef ref_;
  int refreshCount_ = 0;
};

}  // namespace dorv::platform::state

// Live streams of values: listen / cancel, single-subscription or broadcast.
//
//   Stream<int> s = Stream<int>::create([](Sink<int> sink) {      // runs on each listen (lazy)
//     auto id = startWatching([sink](int v) mutable { sink.add(v); });
//     return [id] { stopWatching(id); };                          // runs when the listener cancels
//   });
//   Subscription sub = s.map([](int v) { return v * 2; })
//                       .where([](int v) { return v > 2; })
//                       .distinct()
//                       .listen([](const int& v) { use(v); });
//   sub.cancel();                       // or let `sub` go out of scope; cancels the source too
//   int v = co_await s.first();         // in a coroutine: the first value, then cancels
//
//   StreamController<QString> names = StreamController<QString>::broadcast();
//   names.add("a"); names.close();
//
// Events are delivered synchronously, inside add() / addError() / close(). A single-subscription
// stream may be listened to once (a second listen throws StateError); a broadcast stream any number
// of times. An error without an error callback goes to the uncaught-error handler.
#pragma once

#include "platform/async/completer.h"
#include "platform/async/errors.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace dorv::platform::async {

template <typename T>
struct Observer {
  std::function<void(const T&)> onData;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
};

namespace detail {

// One listener's end of a stream; the source pushes into it through Sink.
template <typename T>
class SinkState final : public SubscriptionLink {
 public:
  explicit SinkState(Observer<T> observer) : observer_(std::move(observer)) {}

  void add(const T& value) {
    if (!isActive() || !observer_.onData) return;
    Delivery d(*this);
    observer_.onData(value);
  }
  void addError(std::exception_ptr error) {
    if (!isActive()) return;
    if (!observer_.onError) {
      reportUncaughtError(std::move(error));
      return;
    }
    Delivery d(*this);
    observer_.onError(std::move(error));
  }
  void close() {
    if (!isActive()) return;
    auto done = std::move(observer_.onDone);
    observer_.onDone = nullptr;
    cancel();
    if (done) done();
  }

 protected:
  void ended() override {
    // The callbacks may own what owns the source (cycles); they go when the listening ends, but
    // never while one of them is running.
    if (delivering_ == 0) observer_ = {};
  }

 private:
  struct Delivery {
    explicit Delivery(SinkState& s) : s(s), keep(s.shared_from_this()) { ++s.delivering_; }
    ~Delivery() {
      if (--s.delivering_ == 0 && !s.isActive()) s.observer_ = {};
    }
    SinkState& s;
    std::shared_ptr<SubscriptionLink> keep;  // a callback may drop the last other reference
  };

  Observer<T> observer_;
  int delivering_ = 0;
};

}  // namespace detail

// The pushing end of one listen, handed to a stream's source.
template <typename T>
class Sink {
 public:
  explicit Sink(std::shared_ptr<detail::SinkState<T>> state) : state_(std::move(state)) {}
  void add(const T& value) const { state_->add(value); }
  void addError(std::exception_ptr error) const { state_->addError(std::move(error)); }
  template <typename E>
  void addError(E error) const {
    state_->addError(std::make_exception_ptr(std::move(error)));
  }
  // Ends the stream for this listener: its done callback runs and the source's cleanup too.
  void close() const { state_->close(); }
  // False once the listener cancelled or the stream closed; a source can stop its work then.
  bool isActive() const { return state_->isActive(); }
  bool sameAs(const Sink& other) const { return state_ == other.state_; }

 private:
  std::shared_ptr<detail::SinkState<T>> state_;
};

template <typename T>
class Stream {
 public:
  using Cleanup = std::function<void()>;
  using Source = std::function<Cleanup(Sink<T>)>;
  using value_type = T;

  // A stream that never emits and never ends.
  Stream() : Stream(true, [](Sink<T>) { return Cleanup(); }) {}

  // A stream whose source runs once per listen. Single-subscription unless `broadcast`.
  static Stream create(Source source) { return Stream(false, std::move(source)); }
  static Stream createBroadcast(Source source) { return Stream(true, std::move(source)); }

  // One value, then done.
  static Stream value(T v) {
    return create([v = std::move(v)](Sink<T> sink) {
      sink.add(v);
      sink.close();
      return Cleanup();
    });
  }
  static Stream fromList(std::vector<T> values) {
    return create([values = std::move(values)](Sink<T> sink) {
      for (const T& v : values) {
        if (!sink.isActive()) break;
        sink.add(v);
      }
      sink.close();
      return Cleanup();
    });
  }
  static Stream error(std::exception_ptr e) {
    return create([e](Sink<T> sink) {
      sink.addError(e);
      sink.close();
      return Cleanup();
    });
  }
  static Stream empty() {
    return create([](Sink<T> sink) {
      sink.close();
      return Cleanup();
    });
  }

  bool isBroadcast() const { return broadcast_; }

  Subscription listen(Observer<T> observer) const {
    if (!broadcast_) {
      if (*listened_) throw StateError("Stream has already been listened to");
      *listened_ = true;
    }
    auto state = std::make_shared<detail::SinkState<T>>(std::move(observer));
    Subscription subscription(state);
    state->setCleanup(source_(Sink<T>(state)));
    return subscription;
  }
  Subscription listen(std::function<void(const T&)> onData, std::function<void(std::exception_ptr)> onError = {},
                      std::function<void()> onDone = {}) const {
    return listen(Observer<T>{std::move(onData), std::move(onError), std::move(onDone)});
  }

  template <typename F, typename U = std::decay_t<std::invoke_result_t<F, const T&>>>
  Stream<U> map(F f) const {
    return derive<U>([f = std::move(f)](const T& v, const Sink<U>& sink) { sink.add(f(v)); });
  }
  template <typename P>
  Stream where(P predicate) const {
    return derive<T>([p = std::move(predicate)](const T& v, const Sink<T>& sink) {
      if (p(v)) sink.add(v);
    });
  }
  // Leaves out values equal (operator==) to the one before.
  Stream distinct() const {
    const Stream source = *this;
    auto make = [source](Sink<T> sink) -> Cleanup {
      auto last = std::make_shared<std::optional<T>>();
      return source.forwardTo<T>(sink, [last](const T& v, const Sink<T>& out) {
        if (*last && **last == v) return;
        *last = v;
        out.add(v);
      });
    };
    return Stream(broadcast_, make);
  }

  // The first value; StateError when the stream ends empty, the error when it fails first.
  Task<T> first() const { return firstOf(*this); }

  // Listens to this stream and passes its events to `sink` through `onValue` (errors and the end
  // as they are); the returned cleanup cancels the listening. For writing operators.
  template <typename U, typename F>
  Cleanup forwardTo(Sink<U> sink, F onValue) const {
    auto subscription = std::make_shared<Subscription>(listen(
        [sink, onValue](const T& v) {
          try {
            onValue(v, sink);
          } catch (...) {
            sink.addError(std::current_exception());
          }
        },
        [sink](std::exception_ptr e) { sink.addError(std::move(e)); }, [sink] { sink.close(); }));
    return [subscription] { subscription->cancel(); };
  }

 private:
  Stream(bool broadcast, Source source)
      : broadcast_(broadcast), listened_(std::make_shared<bool>(false)), source_(std::move(source)) {}

  template <typename U, typename F>
  Stream<U> derive(F onValue) const {
    const Stream source = *this;
    auto make = [source, onValue = std::move(onValue)](Sink<U> sink) -> Cleanup {
      return source.forwardTo<U>(std::move(sink), onValue);
    };
    return broadcast_ ? Stream<U>::createBroadcast(make) : Stream<U>::create(make);
  }

  static Task<T> firstOf(Stream source) {
    Completer<T> completer;
    auto holder = std::make_shared<Subscription>();
    *holder = source.listen(
        [completer, holder](const T& v) {
          completer.tryComplete(v);
          holder->cancel();
        },
        [completer, holder](std::exception_ptr e) {
          completer.tryCompleteError(std::move(e));
          holder->cancel();
        },
        [completer] { completer.tryCompleteError(std::make_exception_ptr(StateError("No element"))); });
    if (completer.isCompleted()) holder->cancel();
    co_return co_await completer.future();
  }

  bool broadcast_;
  std::shared_ptr<bool> listened_;
  Source source_;
};

// The source of a stream that other code feeds: add / addError / close.
//
// A single-subscription controller keeps the events added before its one listener comes and
// hands them over on listen; a broadcast controller gives each event to the listeners it has at
// that moment. onListen runs when the first listener comes, onCancel when the last one goes.
// Streams keep the controller's state alive, so onListen/onCancel must not capture the controller
// itself (that would be a cycle); they can capture what they need to start and stop the source.
template <typename T>
class StreamController {
 public:
  StreamController() : state_(std::make_shared<State>()) {}
  static StreamController broadcast() {
    StreamController c;
    c.state_->broadcast = true;
    return c;
  }

  Stream<T> stream() const {
    auto make = [state = state_](Sink<T> sink) -> typename Stream<T>::Cleanup {
      if (!state->broadcast) {
        if (state->listenedOnce) throw StateError("Stream has already been listened to");
        state->listenedOnce = true;
      }
      for (auto& event : std::exchange(state->buffer, {})) event(sink);
      if (state->closed) {
        sink.close();
        return {};
      }
      state->sinks.push_back(sink);
      if (state->sinks.size() == 1 && state->onListen) state->onListen();
      return [weak = std::weak_ptr<State>(state), sink] {
        auto state = weak.lock();
        if (!state) return;
        auto& sinks = state->sinks;
        for (auto it = sinks.begin(); it != sinks.end(); ++it) {
          if (it->sameAs(sink)) {
            sinks.erase(it);
            break;
          }
        }
        if (sinks.empty() && state->onCancel) state->onCancel();
      };
    };
    return state_->broadcast ? Stream<T>::createBroadcast(make) : Stream<T>::create(make);
  }

  void add(const T& value) const {
    deliver([value](const Sink<T>& s) { s.add(value); });
  }
  void addError(std::exception_ptr error) const {
    deliver([error](const Sink<T>& s) { s.addError(error); });
  }
  template <typename E>
  void addError(E error) const {
    addError(std::make_exception_ptr(std::move(error)));
  }
  // Ends the stream; adding afterwards throws StateError. Closing twice is harmless.
  void close() const {
    if (state_->closed) return;
    state_->closed = true;
    for (const auto& s : snapshot()) s.close();
  }

  bool hasListener() const { return !state_->sinks.empty(); }
  bool isClosed() const { return state_->closed; }
  void setOnListen(std::function<void()> fn) const { state_->onListen = std::move(fn); }
  void setOnCancel(std::function<void()> fn) const { state_->onCancel = std::move(fn); }

 private:
  struct State {
    bool broadcast = false;
    bool closed = false;
    bool listenedOnce = false;
    std::vector<Sink<T>> sinks;
    std::vector<std::function<void(const Sink<T>&)>> buffer;
    std::function<void()> onListen;
    std::function<void()> onCancel;
  };

  template <typename E>
  void deliver(E event) const {
    if (state_->closed) throw StateError("Cannot add events after closing");
    if (state_->sinks.empty()) {
      if (!state_->broadcast && !state_->listenedOnce) state_->buffer.push_back(std::move(event));
      return;
    }
    for (const auto& s : snapshot()) event(s);
  }
  // Listeners may come and go while an event is delivered; each event goes to those present
  // when it was added.
  std::vector<Sink<T>> snapshot() const { return {state_->sinks.begin(), state_->sinks.end()}; }

  std::shared_ptr<State> state_;
};

}  // namespace dorv::platform::async

// The one way async work started by an object (a widget's coroutine, a callback handed to a
// scheduler or a stream) learns that the object is gone: the object owns a LifetimeGuard, the work
// holds the guard's token and checks it after every co_await before touching the object.
//
//   class WallCard : public QWidget {
//     ...
//     ~WallCard() override { lifetime_.end(); }     // before any member goes
//     platform::async::LifetimeGuard lifetime_;
//   };
//   Task<void> WallCard::load() {
//     const auto alive = lifetime_.token();
//     auto wall = co_await repository->wall(id);
//     if (!alive) co_return;                        // the card was destroyed while it waited
//     title_->setText(wall.name);
//   }
//
// A token is a weak reference: copying it keeps nothing alive, and it can be checked on the
// object's thread at any time after the object went.
//
// A coroutine that is handed an object it does not own (the widget a sheet opens over, the page
// whose window shows a note) holds it as a Borrowed<T> and checks it the same way:
//
//   Task<void> pickPhoto(QWidget* context) {
//     const Borrowed<QWidget> host(context);
//     auto picked = co_await picker->pickImage();
//     if (!host) co_return;                          // the page went while the dialog was open
//     showNote(host, ...);
//   }
#pragma once

#include <QPointer>

#include <memory>

namespace dorv::platform::async {

class AliveToken {
 public:
  AliveToken() = default;  // never alive
  explicit AliveToken(std::weak_ptr<const void> owner) : owner_(std::move(owner)) {}
  bool alive() const { return !owner_.expired(); }
  explicit operator bool() const { return alive(); }

 private:
  std::weak_ptr<const void> owner_;
};

// An object a coroutine uses but does not own: null once the object is destroyed.
template <typename T>
using Borrowed = QPointer<T>;

class LifetimeGuard {
 public:
  LifetimeGuard() = default;
  // Every token handed out reports gone from now on. Destructors call it first: destroying a
  // member (a cancelled task, a closed subscription) can resume the work before the guard itself
  // would go.
  void end() { owner_.reset(); }
  AliveToken token() const { return AliveToken(owner_); }
  LifetimeGuard(const LifetimeGuard&) = delete;
  LifetimeGuard& operator=(const LifetimeGuard&) = delete;

 private:
  std::shared_ptr<const void> owner_ = std::make_shared<char>();
};

}  // namespace dorv::platform::async

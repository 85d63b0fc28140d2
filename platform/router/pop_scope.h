// A page's say in back requests: placed anywhere inside a page, it can refuse them (the page then
// cannot be popped by Escape, back buttons or Router::pop) and is told of every back request that
// reached its page, carried out or not, so that it can take over (ask before leaving, close a panel).
#pragma once

#include <QObject>
#include <any>
#include <functional>

class QWidget;

namespace dorv::platform::router {

class PopScope : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(bool didPop, const std::any& result)>;

  // Belongs to the page that `widget` is part of.
  explicit PopScope(QWidget* widget, bool canPop = true, Handler onPopInvoked = {});

  bool canPop() const { return canPop_; }
  void setCanPop(bool canPop) { canPop_ = canPop; }
  void setOnPopInvoked(Handler handler) { onPopInvoked_ = std::move(handler); }

  // Called by the navigator after a back request on this scope's page.
  void popInvoked(bool didPop, const std::any& result);

 signals:
  void popRequested(bool didPop);

 private:
  bool canPop_;
  Handler onPopInvoked_;
};

}  // namespace dorv::platform::router

// The body of a page that loads, fails, finds nothing or shows its content: one body at a time,
// named by its state ("loading", "error", "missing", ...). A new body replaces the last one, which
// is deleted later (a handler of its own may be running when the page moves on).
//
//   pages_ = new core::PageStack;
//   pages_->showBody(QStringLiteral("loading"), core::centredLoader());
#pragma once

#include <QString>
#include <QWidget>

class QStackedLayout;

namespace dorv::core {

class PageStack final : public QWidget {
  Q_OBJECT
 public:
  explicit PageStack(QWidget* parent = nullptr);
  void showBody(const QString& state, QWidget* body);
  const QString& state() const { return state_; }
  QWidget* body() const { return body_; }

 private:
  QStackedLayout* stack_;
  QWidget* body_ = nullptr;
  QString state_;
};

}  // namespace dorv::core

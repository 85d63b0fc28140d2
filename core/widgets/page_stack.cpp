/*
 * Holds one body at a time in a stacked layout: the old one leaves the layout before the new one
 * becomes current, and its deletion waits for the event loop.
 */
#include "core/widgets/page_stack.h"

#include <QStackedLayout>

namespace dorv::core {

PageStack::PageStack(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {}

void PageStack::showBody(const QString& state, QWidget* body) {
  if (body_) {
    stack_->removeWidget(body_);
    body_->deleteLater();
  }
  body_ = body;
  stack_->addWidget(body);
  stack_->setCurrentWidget(body);
  state_ = state;
}

}  // namespace dorv::core

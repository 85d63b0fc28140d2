#include "host/host_window.h"

#include <QVBoxLayout>

namespace dorv::host {

HostWindow::HostWindow(QWidget* parent) : QWidget(parent), view_(new QWidget(this)) {
  setWindowTitle(QStringLiteral("Dorv"));
  setObjectName("hostWindow");
  view_->setObjectName("engineView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  new QVBoxLayout(view_);
  view_->layout()->setContentsMargins(0, 0, 0, 0);
}

}  // namespace dorv::host

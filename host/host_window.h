// The top-level window of the program: a plain window whose central area is the engine's view.
#pragma once

#include <QWidget>

namespace dorv::host {

class HostWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit HostWindow(QWidget* parent = nullptr);
  QWidget* view() const { return view_; }

 private:
  QWidget* view_;
};

}  // namespace dorv::host

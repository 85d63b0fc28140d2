// Shown instead of an empty window when the program cannot start (the backend or the preferences
// store cannot be opened): the reason and a way to quit.
#pragma once

#include <QWidget>

namespace dorv::core {

class StartupErrorScreen final : public QWidget {
 public:
  explicit StartupErrorScreen(const QString& reason, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace dorv::core

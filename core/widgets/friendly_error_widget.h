// The view that takes the place of a view that failed while it was being built: a short message,
// the error's details, and a retry that restarts the session state. A stand-in for the error views
// of the shared widgets, with the same name and retry.
#pragma once

#include <QWidget>

namespace dorv::core {

class FriendlyErrorWidget final : public QWidget {
 public:
  explicit FriendlyErrorWidget(const QString& details, QWidget* parent = nullptr);
  const QString& details() const { return details_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString details_;
};

}  // namespace dorv::core

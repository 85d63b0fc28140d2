// The route's grade on the accent with a drop-down arrow; a click (no drag) picks another. The
// panel under the route pages and the full-screen header show it.
#pragma once

#include <QString>

#include <functional>

#include "features/generator/presentation/widgets/click_catcher.h"

namespace dorv::generator {

class GradeBadge final : public ClickCatcher {
  Q_OBJECT
 public:
  explicit GradeBadge(QWidget* parent = nullptr);
  void setGrade(const QString& grade, const QString& accessibleName);
  const QString& grade() const;

 private:
  class Body;
  Body* body_;
};

}  // namespace dorv::generator

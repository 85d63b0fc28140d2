// The conversion table between the Font and V scales by difficulty category, as a bottom sheet.
#pragma once

#include "platform/async/task.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace dorv::core {

class GradeTableSheet final : public QWidget {
  Q_OBJECT
 public:
  explicit GradeTableSheet(QWidget* parent = nullptr);
  // The category colours, in rising order: green, blue, orange, red.
  static const QList<QColor>& categoryColours();
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* scroll_ = nullptr;
  QWidget* body_ = nullptr;
};

// Opens the sheet on a transparent background; finishes when it is closed.
platform::async::Task<void> showGradeTableSheet(QWidget* context);

}  // namespace dorv::core

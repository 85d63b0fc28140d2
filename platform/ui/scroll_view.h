// A scrolling view of one content widget, sized to the viewport across the axis.
#pragma once

#include "platform/ui/scrollable.h"

namespace dorv::platform::ui {

class ScrollView : public Scrollable {
  Q_OBJECT
 public:
  explicit ScrollView(Qt::Orientation axis = Qt::Vertical, QWidget* parent = nullptr);

  void setWidget(QWidget* content);  // takes ownership
  QWidget* widget() const { return content_; }

  // Scrolls so that the child lies in view; alignment 0 puts it at the start, 1 at the end,
  // 0.5 in the middle.
  void ensureVisible(QWidget* child, double alignment = 0.0, int durationMs = 300);
  // Offset of a descendant's start along the axis, within the content.
  double offsetOf(QWidget* child) const;

  QSize sizeHint() const override;

 protected:
  double contentExtent() const override;
  void layoutContent() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* content_ = nullptr;
};

}  // namespace dorv::platform::ui

// A pinned header over a scrolling view: it shrinks from its expanded to its collapsed height as
// the view scrolls, stays at the collapsed height after that, and stretches beyond the expanded
// height while the user pulls the view down at its top (springing back on release).
#pragma once

#include <QWidget>

namespace dorv::platform::ui {

class Animation;
class Scrollable;

class CollapsingHeader final : public QWidget {
  Q_OBJECT
 public:
  CollapsingHeader(int expandedHeight, int collapsedHeight, QWidget* parent = nullptr);

  // The header's own content (takes ownership); it is given the header's current geometry.
  void setHeader(QWidget* header);
  // The view under it (takes ownership); its leading padding leaves room for the expanded header.
  void setBody(Scrollable* body);
  void setStretchEnabled(bool enabled) { stretchEnabled_ = enabled; }

  int headerHeight() const;
  // 0 when expanded (or stretched), 1 when collapsed.
  double collapseProgress() const;
  double stretch() const { return stretch_; }
  QWidget* header() const { return header_; }
  Scrollable* body() const { return body_; }

  static constexpr double kMaxStretch = 120.0;

 signals:
  void headerChanged(int height, double collapseProgress, double stretch);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void relayout();
  double consume(double delta);

  int expanded_;
  int collapsed_;
  QWidget* header_ = nullptr;
  Scrollable* body_ = nullptr;
  Animation* springBack_;
  double stretch_ = 0;
  bool stretchEnabled_ = true;
};

}  // namespace dorv::platform::ui

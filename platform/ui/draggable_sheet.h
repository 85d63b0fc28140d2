// A sheet whose height the user drags between a minimum and a maximum fraction of the area it
// lies in; its list scrolls with it: dragging the list up first raises the sheet to its maximum,
// dragging down at the list's top lowers the sheet to its minimum.
#pragma once

#include <QColor>
#include <QWidget>

namespace dorv::platform::ui {

class Animation;
class Scrollable;

struct DraggableSheetOptions {
  double minFraction = 0.25;
  double initialFraction = 0.5;
  double maxFraction = 1.0;
  std::vector<double> snapFractions;  // empty: rests where it was let go
  int maxWidth = 640;
  int cornerRadius = 24;
  bool showDragHandle = true;
  QColor background = Qt::white;
  QColor handleColour{0, 0, 0, 60};
};

class DraggableSheet final : public QWidget {
  Q_OBJECT
 public:
  // Fills its parent; the panel is drawn at the bottom, the transparent rest lets clicks through.
  explicit DraggableSheet(DraggableSheetOptions options = {}, QWidget* parent = nullptr);

  // The scrolling body (takes ownership), below an optional fixed header.
  void setBody(Scrollable* body);
  void setHeader(QWidget* header);
  Scrollable* body() const { return body_; }

  double fraction() const { return fraction_; }
  void setFraction(double fraction);  // kept within min..max
  void animateToFraction(double fraction, int durationMs = 250);
  QRect panelGeometry() const { return panel_->geometry(); }
  QWidget* panel() const { return panel_; }

  // When the sheet is modal, dragging it well below its minimum asks for it to close.
  void setDismissible(bool dismissible) { dismissible_ = dismissible; }

  static constexpr int kHandleArea = 24;

 signals:
  void fractionChanged(double fraction);
  void dismissRequested();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double consume(double delta);
  void settle(double velocity);
  void layoutPanel();
  double lowest() const;

  DraggableSheetOptions options_;
  QWidget* panel_;
  QWidget* header_ = nullptr;
  Scrollable* body_ = nullptr;
  Animation* animation_;
  double fraction_;
  bool dismissible_ = false;
  bool handleDrag_ = false;
  double lastY_ = 0;
};

}  // namespace dorv::platform::ui

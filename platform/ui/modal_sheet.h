// A modal bottom sheet: slides up over a scrim, shows a drag handle, scrolls content that is taller
// than its maximum height, and closes on a scrim click, Escape or a drag down, answering no value.
#pragma once

#include <functional>

#include "platform/ui/overlay_layer.h"

namespace dorv::platform::ui {

class ScrollView;
class DraggableSheet;

struct SheetOptions {
  int maxWidth = 640;              // logical pixels
  double maxWidthFraction = 1.0;   // of the window's width
  double maxHeightFraction = 0.9;  // of the window's height
  bool showDragHandle = true;
  bool dismissible = true;  // scrim click, Escape and drag down
  int cornerRadius = 24;
  QColor background = Qt::white;
  // When set, read on every paint instead of `background` (the sheet follows a change of look).
  std::function<QColor(const QWidget* sheet)> backgroundOf;
  QColor handleColour{0, 0, 0, 60};
  QColor scrim{0, 0, 0, 115};
};

class ModalSheet final : public OverlayLayer {
  Q_OBJECT
 public:
  // Takes ownership of the content. A `DraggableSheet` content brings its own panel.
  ModalSheet(QWidget* anyWidget, QWidget* content, SheetOptions options = {});

  QWidget* panel() const { return panel_; }
  QWidget* content() const { return content_; }
  // How far the user has dragged the sheet down, in pixels.
  double dragOffset() const { return dragOffset_; }

  static constexpr int kHandleArea = 24;
  static constexpr int kDurationMs = 250;

 protected:
  void layoutPanel() override;
  QRect panelRect() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void dragBy(double down);
  void endDrag(double velocityDown);

  SheetOptions options_;
  QWidget* panel_;
  QWidget* content_;
  ScrollView* scroll_ = nullptr;
  DraggableSheet* draggable_ = nullptr;
  double dragOffset_ = 0;
  bool handleDrag_ = false;
  double lastY_ = 0;
  Animation* settle_;
};

// Shows the sheet; the completion answers with the value given to closeOverlay(), or none.
CompletionPtr showModalSheet(QWidget* anyWidget, QWidget* content, SheetOptions options = {});

}  // namespace dorv::platform::ui

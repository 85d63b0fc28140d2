// A modal dialog: a centred panel over a scrim whose content may change while it is open (the panel
// follows its size) and scrolls when it does not fit. Dismissal by the scrim and by Escape can each
// be switched off.
#pragma once

#include <functional>

#include "platform/ui/overlay_layer.h"

#include <QMargins>

namespace dorv::platform::ui {

class ScrollView;

struct DialogOptions {
  bool barrierDismissible = true;
  bool escapeDismisses = true;
  int minWidth = 280;
  int maxWidth = 520;
  QMargins insets{24, 24, 24, 24};  // least distance from the window's edges
  int cornerRadius = 24;
  QColor background = Qt::white;
  // When set, read on every paint instead of `background`, so that the panel follows a change of
  // the look while it is open.
  std::function<QColor(const QWidget* panel)> backgroundOf;
  QColor scrim{0, 0, 0, 115};
};

class DialogLayer final : public OverlayLayer {
  Q_OBJECT
 public:
  DialogLayer(QWidget* anyWidget, QWidget* content, DialogOptions options = {});

  QWidget* panel() const { return panel_; }
  QWidget* content() const { return content_; }

  static constexpr int kDurationMs = 150;

 protected:
  void layoutPanel() override;
  QRect panelRect() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A dialog that asks for a text opens in its first text field; else at its default button.
  QWidget* initialFocus() const override;

 private:
  DialogOptions options_;
  QWidget* panel_;
  ScrollView* scroll_;
  QWidget* content_;
};

// Shows the dialog; the completion answers with the value given to closeOverlay(), or none.
CompletionPtr showDialog(QWidget* anyWidget, QWidget* content, DialogOptions options = {});

}  // namespace dorv::platform::ui

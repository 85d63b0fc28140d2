// The photo look panel, opened by PhotoLookButton: the views a tap cycles through (or, for the
// route editor's photo, the darkening), four picture sliders and the hold highlight switch.
#pragma once

#include "core/photo_look/photo_look.h"
#include "platform/state/consumer_widget.h"
#include "platform/ui/completion.h"
#include "platform/ui/overlay_layer.h"

#include <QList>

class QAbstractSlider;
class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::platform::ui {
class TextView;
class Switch;
}  // namespace dorv::platform::ui

namespace dorv::core {

class KeyTapDetector;
struct AppTheme;

// The value text of a slider row: "0", "+30 %", "-40 %".
QString photoLookValueText(int value);

class PhotoLookPanel final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit PhotoLookPanel(bool cycleMode, QWidget* parent = nullptr);
  bool isSectionExpanded() const { return expanded_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;

 private:
  struct SliderRow {
    platform::ui::TextView* label;
    QAbstractSlider* slider;
    platform::ui::TextView* value;
    KeyTapDetector* valueTap;
    int PhotoLook::*field;
  };
  struct Entry {
    PhotoView view;
    KeyTapDetector* tap;
    QWidget* tick;
  };
  QHBoxLayout* buildHeader(const AppTheme& theme, const l10n::AppLocalizations& l10n);
  void buildViewsSection(QVBoxLayout* layout, const AppTheme& theme, const l10n::AppLocalizations& l10n);
  void buildSliders(QVBoxLayout* layout, const AppTheme& theme, const l10n::AppLocalizations& l10n);
  QHBoxLayout* buildFocusRow(const AppTheme& theme, const l10n::AppLocalizations& l10n);
  void toggleSection();
  void onEntry(PhotoView view);

  bool cycleMode_;
  bool expanded_ = false;
  bool updating_ = false;
  platform::ui::TextView* sectionTitle_;
  QWidget* sectionArrow_;
  QWidget* entries_;
  QList<Entry> entryRows_;
  QList<SliderRow> sliders_;
  platform::ui::Switch* focus_;
};

// The dialog layer in the top right corner that holds the panel.
class PhotoLookPanelLayer final : public platform::ui::OverlayLayer {
  Q_OBJECT
 public:
  static constexpr int kRight = 12;
  static constexpr int kTop = 52;
  static constexpr int kMaxWidth = 340;
  static constexpr int kDurationMs = 180;
  PhotoLookPanelLayer(QWidget* anyWidget, bool cycleMode);
  PhotoLookPanel* panel() const { return panel_; }

 protected:
  void layoutPanel() override;
  QRect panelRect() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PhotoLookPanel* panel_;
};

// Opens the panel over the window of `context`; tapping outside closes it.
platform::ui::CompletionPtr showPhotoLookPanel(QWidget* context, bool cycleMode);

// A square, rounded button with the tuning icon that opens the panel.
class PhotoLookButton final : public QWidget {
  Q_OBJECT
 public:
  PhotoLookButton(int size = 36, bool overPhoto = true, bool cycleMode = true, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int size_;
  bool overPhoto_;
};

// The 36 px light translucent tile of buttons over photos (undo, zoom reset, crop).
class PhotoOverlayButton final : public QWidget {
  Q_OBJECT
 public:
  explicit PhotoOverlayButton(const QString& icon, std::function<void()> onTap = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
};

}  // namespace dorv::core

// What the user sees of the hold-recognition module: its page ("/hold-module") that explains the
// feature and offers to download, update or remove it; the home card that advertises it; the
// editors' app-bar chip of a running download; and the painted before-and-after illustration.
// All of them follow holdModuleProvider and keep no state of their own. On this desktop the
// status is always `unsupported`: the page explains where the feature exists, and the card and
// the chip show nothing.
#pragma once

#include "features/holddetect/data/hold_module_service.h"
#include "platform/state/consumer_widget.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace dorv::platform::ui {
class Animation;
}
class QPushButton;
class QVBoxLayout;

namespace dorv::holddetect {

class HoldDetectIcon;

// The size in whole megabytes (bytes / 1,048,576, rounded), or "176" when no release is known.
QString megabytesText(std::optional<qint64> bytes);
// The progress in whole per cent.
int percentOf(double progress);

// Pushes "/hold-module" over the current page.
void openHoldModuleInfo(QWidget* context);

// Two frames side by side, holds marked by hand and holds outlined by recognition, 2.3 : 1.
class HoldModuleIllustration final : public QWidget {
  Q_OBJECT
 public:
  explicit HoldModuleIllustration(QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {460, heightForWidth(460)}; }
  // Paints the illustration into `rect` in the dark or the light look.
  static void paintIllustration(QPainter& painter, const QRectF& rect, bool dark);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A progress bar with rounded ends. Without a known progress a third of the bar sweeps across it,
// on the shared animation clock, while the bar is shown; with animation off or turned down the
// third rests in the middle.
class HoldModuleProgressBar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSweepMs = 1500;
  static constexpr double kSegment = 0.33;

  HoldModuleProgressBar(int height, QWidget* parent = nullptr);
  void setProgress(double progress);  // <= 0: indeterminate
  double progress() const { return progress_; }
  bool isIndeterminate() const { return progress_ <= 0; }
  bool isSweeping() const;
  // The painted part of the bar as fractions of its width.
  std::pair<double, double> filledSpan() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void syncSweep();
  double progress_ = 0;
  double phase_ = 0;
  platform::ui::Animation* sweep_;
};

class HoldModuleInfoScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit HoldModuleInfoScreen(QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuildActions(const HoldModuleState& state);
  QWidget* bar_;
  QWidget* column_;
  QLabel* tagline_;
  QLabel* stepsTitle_;
  QLabel* steps_[3];
  QLabel* whyTitle_;
  QLabel* whyBody_;
  QWidget* actions_;
  QVBoxLayout* actionsLayout_;
  std::optional<HoldModuleState> shown_;
  QString shownLanguage_;
};

class HoldModuleCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit HoldModuleCard(QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QWidget* card_;
  HoldDetectIcon* icon_;
  QLabel* title_;
  QLabel* text_;
  HoldModuleProgressBar* bar_;
  QWidget* chevron_;
  QPushButton* close_;
};

class HoldModuleChip final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit HoldModuleChip(QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  HoldDetectIcon* icon_;
  QLabel* percent_;
  HoldModuleProgressBar* ring_;
};

}  // namespace dorv::holddetect

// The parts of the route generator's screen: the states it shows without routes (no template,
// a template not ready yet), the swipe hint and one route page of the browser, and the text
// helpers of its panel.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/photo_look/photo_look.h"
#include "features/generator/presentation/screens/generator_screen_state.h"

namespace dorv::core {
class ClimberLoader;
class HoldToPeekDetector;
struct AppColors;
}  // namespace dorv::core
namespace dorv::l10n {
class AppLocalizations;
}
namespace dorv::platform::ui {
class IconButton;
class ZoomPanView;
}  // namespace dorv::platform::ui

namespace dorv::generator {

class RoutePhoto;
struct DynoInfo;
class WallTemplate;

// A wrapping label of the generator's text in that size and weight.
QLabel* generatorLabel(const QString& name, int pixels, QFont::Weight weight, Qt::Alignment align = Qt::AlignCenter);
// The label's text in `colour`.
void colourLabel(QLabel* label, QColor colour);

// The icon and a text, centred: the screen's states without a template.
QWidget* messageView(const QString& name, const QString& text, const core::AppColors& c);
// Why a template cannot generate yet, and the way to finish it or who does.
QWidget* notReadyView(const WallTemplate& tpl, bool canEdit, const l10n::AppLocalizations& l, const core::AppColors& c,
                      std::function<void()> onFinish);

// "Swipe sideways": a dark pill near the bottom until the user moved on once.
class SwipeHint final : public QWidget {
 public:
  explicit SwipeHint(QWidget* parent);
  void setText(const QString& text);
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// One route of the browser: its photo fitted with a margin of 8, zoomable, dimmed while it
// generates or failed; the loader or the failure card over it.
class RoutePage final : public QWidget {
 public:
  struct Hooks {
    std::function<void()> onCycleMode;
    std::function<void(bool)> onPeek;
    std::function<void()> onEditTemplate;
    std::function<void(bool)> onZoomChanged;
    std::function<void()> onFullscreen;
  };

  RoutePage(Hooks hooks, QWidget* parent = nullptr);

  void set(const WallTemplate& tpl, EntryPtr entry, core::PhotoView mode, bool peek);
  RoutePhoto* photo() const { return photo_; }
  const EntryPtr& entry() const { return entry_; }

 protected:
  void resizeEvent(QResizeEvent*) override { layoutParts(); }

 private:
  bool sameDyno(const std::shared_ptr<const DynoInfo>& d) const;
  void layoutParts();

  Hooks hooks_;
  EntryPtr entry_;
  double aspect_ = 0.75;
  platform::ui::ZoomPanView* zoom_;
  RoutePhoto* photo_;
  core::HoldToPeekDetector* peek_;
  core::ClimberLoader* loader_;
  platform::ui::IconButton* full_;
  QWidget* failure_ = nullptr;
  bool failedShown_ = false;
  std::shared_ptr<const DynoInfo> dyno_;
};

}  // namespace dorv::generator

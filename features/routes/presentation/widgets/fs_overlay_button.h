// The small dark button with rounded corners that the full-screen photo viewer places over the
// photo: full opacity with an action, dimmed and inert without one, usable from the keyboard.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace dorv::core {
class KeyTapDetector;
}

namespace dorv::routes::detail {

class FsOverlayBtn final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 36;
  static constexpr int kIconSize = 20;
  static constexpr double kRadius = 12;
  static constexpr double kDisabledOpacity = 0.35;

  FsOverlayBtn(QString icon, std::function<void()> onTap, QString tooltip = {}, QWidget* parent = nullptr);
  void setIcon(const QString& icon);
  const QString& icon() const { return icon_; }
  // No action (an empty function) disables the button.
  void setOnTap(std::function<void()> onTap);
  bool hasAction() const { return static_cast<bool>(onTap_); }
  void setTooltipText(const QString& tooltip);
  // Runs the action as a tap would (nothing when disabled).
  void activate();
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  std::function<void()> onTap_;
  core::KeyTapDetector* tap_;
};

}  // namespace dorv::routes::detail

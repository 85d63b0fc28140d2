// The screen on which the user picks the language: "follow the system" first, then the eight
// languages. Its texts are the same in every language. It is a plain page on the root navigator
// (not a location), with the bar's back arrow, and closes itself after a choice.
#pragma once

#include <QFrame>
#include <functional>

#include "platform/state/consumer_widget.h"

class QLabel;

namespace dorv::core {

class LanguageCard final : public QFrame {
 public:
  LanguageCard(QWidget* parent, std::function<void()> onTap);
  void setSelected(bool selected);
  QLabel* title = nullptr;
  QLabel* check = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applyColours();
  std::function<void()> onTap_;
  bool pressed_ = false;
  bool selected_ = false;
};

class LanguagePickerScreen final : public platform::state::ConsumerWidget {
 public:
  explicit LanguagePickerScreen(QWidget* parent = nullptr);
  // Pushes the picker as a page onto the root navigator of the router that shows `context`.
  // Returns the picker, or null when `context` is not under a router.
  static LanguagePickerScreen* open(QWidget* context);
  // Called after a choice instead of going back (when the screen is not on a navigator).
  void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void choose(const std::optional<QString>& languageCode);
  void close();

  LanguageCard* systemCard_;
  QLabel* systemSubtitle_ = nullptr;
  std::vector<LanguageCard*> cards_;
  std::function<void()> onClose_;
  bool closing_ = false;
};

}  // namespace dorv::core

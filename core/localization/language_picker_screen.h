// The screen on which the user picks the language: "follow the system" first, then the eight
// languages. Its texts are the same in every language. It closes itself after a choice.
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
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onTap_;
};

class LanguagePickerScreen final : public platform::state::ConsumerWidget {
 public:
  explicit LanguagePickerScreen(QWidget* parent = nullptr);
  // Called after a choice instead of going back (when the screen is not on a navigator).
  void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  void choose(const std::optional<QString>& languageCode);
  void close();

  LanguageCard* systemCard_;
  std::vector<LanguageCard*> cards_;
  std::function<void()> onClose_;
  bool closing_ = false;
};

}  // namespace dorv::core

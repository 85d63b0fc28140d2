// A tab bar with a sliding indicator, and a tab view that pairs it with one page per tab.
// Keyboard: Left / Right move between tabs, Home / End to the ends, Enter / Space select.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QStackedWidget;

namespace dorv::platform::ui {

class Animation;

class TabBar : public QWidget {
  Q_OBJECT
 public:
  explicit TabBar(QWidget* parent = nullptr);

  void setTabs(const QStringList& labels);
  int count() const { return int(labels_.size()); }
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);
  void setColours(QColor selected, QColor unselected, QColor indicator);
  QRect tabRect(int index) const;
  QSize sizeHint() const override;
  bool showsFocusRing() const { return hasFocus() && keyboardFocus_ && count() > 0; }

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QStringList labels_;
  // The focus ring shows for focus that came from the keyboard, not for a click on a tab (whose
  // underline already says which one is chosen).
  bool keyboardFocus_ = false;
  int current_ = 0;
  int focusIndex_ = 0;
  double indicator_ = 0;
  Animation* animation_;
  QColor selected_{0x17, 0x69, 0xCC};
  QColor unselected_{0x60, 0x6C, 0x89};
  QColor indicatorColour_{0x17, 0x69, 0xCC};
};

class TabView : public QWidget {
  Q_OBJECT
 public:
  explicit TabView(QWidget* parent = nullptr);

  void addTab(const QString& label, QWidget* page);  // takes ownership
  TabBar* tabBar() const { return bar_; }
  QWidget* currentPage() const;
  int currentIndex() const;
  void setCurrentIndex(int index);

 signals:
  void currentChanged(int index);

 private:
  TabBar* bar_;
  QStackedWidget* pages_;
  QStringList labels_;
};

}  // namespace dorv::platform::ui

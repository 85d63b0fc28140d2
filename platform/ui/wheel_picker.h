// A scroll wheel of labels that snaps to one of them: dragged, turned with the wheel or moved with
// the arrow keys; the label in the middle band is the chosen one.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace dorv::platform::ui {

class Animation;

class WheelPicker : public QWidget {
  Q_OBJECT
 public:
  explicit WheelPicker(QWidget* parent = nullptr);

  void setItems(const QStringList& items);  // keeps the index when it still exists
  const QStringList& items() const { return items_; }
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index, bool animated = false);
  QString currentText() const { return items_.value(current_); }

  void setItemHeight(int height);
  void setVisibleItems(int count);  // odd; default 5
  void setColours(QColor text, QColor band, QColor focus);
  QSize sizeHint() const override;
  double position() const { return position_; }

  static constexpr int kSnapMs = 200;

 signals:
  void currentIndexChanged(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setPosition(double position);
  void snapTo(int index);
  void settled();

  QStringList items_;
  double position_ = 0;  // in items
  int current_ = 0;
  int itemHeight_ = 36;
  int visible_ = 5;
  QColor text_{0x16, 0x20, 0x3A};
  QColor band_{0x17, 0x69, 0xCC, 26};
  QColor focus_{0x17, 0x69, 0xCC};
  Animation* animation_;
  bool dragging_ = false;
  bool pressed_ = false;
  double pressY_ = 0;
  double pressPosition_ = 0;
  double wheelRemainder_ = 0;
};

}  // namespace dorv::platform::ui

// Small controls with one focus and keyboard behaviour (Tab focus, a focus ring, Enter / Space
// activate): segmented buttons, a switch, chips and a slider. Colours are settable so the app's
// theme can dress them.
#pragma once

#include "platform/ui/icon.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QColor>
#include <QSet>

#include <functional>

namespace dorv::platform::ui {

class Animation;

struct ControlColours {
  QColor accent{0x17, 0x69, 0xCC};
  QColor surface = Qt::white;
  QColor text{0x16, 0x20, 0x3A};
  QColor muted{0x60, 0x6C, 0x89};
  QColor border{0xD9, 0xE2, 0xF2};
};

class SegmentedButtons : public QWidget {
  Q_OBJECT
 public:
  struct Segment {
    QString label;
    Icon icon = {};
  };

  explicit SegmentedButtons(QWidget* parent = nullptr);
  void setSegments(const QList<Segment>& segments);
  // Single: exactly one is selected. Multi: any number, optionally none.
  void setMultiSelect(bool multi, bool allowEmpty = false);
  QSet<int> selection() const { return selected_; }
  int selectedIndex() const { return selected_.isEmpty() ? -1 : *std::min_element(selected_.begin(), selected_.end()); }
  void setSelection(const QSet<int>& selection);
  void setColours(ControlColours colours) {
    colours_ = colours;
    update();
  }
  QRect segmentRect(int index) const;
  QSize sizeHint() const override;

 signals:
  void selectionChanged(const QSet<int>& selection);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void toggle(int index);

  QList<Segment> segments_;
  QSet<int> selected_;
  bool multi_ = false;
  bool allowEmpty_ = false;
  int focus_ = 0;
  ControlColours colours_;
};

class Switch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Switch(QWidget* parent = nullptr);
  struct Colours {
    QColor thumbOn{0x17, 0x69, 0xCC};
    QColor trackOn{0x17, 0x69, 0xCC, 77};
    QColor thumbOff{0x79, 0x74, 0x7E};
    QColor trackOff{0xE6, 0xE0, 0xE9};
    QColor focus{0x17, 0x69, 0xCC};
  };
  void setColours(Colours colours) {
    colours_ = colours;
    dressed_ = true;
    update();
  }
  double thumbPosition() const { return thumb_; }  // 0 off .. 1 on, animated
  QSize sizeHint() const override { return {52, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void checkStateSet() override;
  void nextCheckState() override;

 private:
  Colours colours_;
  bool dressed_ = false;  // colours set by the application
  double thumb_ = 0;
  bool toggling_ = false;
  Animation* animation_;
};

class Chip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Chip(const QString& label, QWidget* parent = nullptr);
  void setLeadingIcon(Icon icon);
  void setDeletable(bool deletable);  // a trailing close icon; Delete / Backspace also remove
  bool isDeletable() const { return deletable_; }
  void setColours(ControlColours colours) {
    colours_ = colours;
    update();
  }
  void setRadius(int radius) {
    radius_ = radius;
    update();
  }
  QRect deleteRect() const;
  QSize sizeHint() const override;

 signals:
  void removeRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  Icon leading_;
  bool deletable_ = false;
  int radius_ = 12;
  ControlColours colours_;
};

class Slider : public QAbstractSlider {
  Q_OBJECT
 public:
  explicit Slider(QWidget* parent = nullptr);
  void setColours(ControlColours colours) {
    colours_ = colours;
    update();
  }
  QRectF thumbRect() const;
  QSize sizeHint() const override { return {200, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int valueAt(double x) const;
  ControlColours colours_;
};

// Two thumbs on one track of whole steps from minimum to maximum, the low one never past the high
// one (both may sit on one step). A press takes the nearer thumb; arrow keys move the active thumb
// and Tab goes from the low thumb to the high one. While a thumb is held or has the keyboard, its
// value label shows above it.
//
//   auto* range = new RangeSlider;
//   range->setBounds(0, 19);
//   range->setValues(3, 10);
//   range->setLabeler([](int i) { return gradeLabel(i); });
//   connect(range, &RangeSlider::valuesChanged, this, [](int lo, int hi) { ... });
class RangeSlider : public QWidget {
  Q_OBJECT
 public:
  enum class Thumb { low, high };

  explicit RangeSlider(QWidget* parent = nullptr);
  // Keeps both values within the new bounds; emits nothing.
  void setBounds(int minimum, int maximum);
  // Ordered and clamped; emits nothing.
  void setValues(int low, int high);
  void setLabeler(std::function<QString(int)> labeler);
  void setColours(ControlColours colours) {
    colours_ = colours;
    update();
  }
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int steps() const { return max_ - min_; }
  int low() const { return low_; }
  int high() const { return high_; }
  Thumb activeThumb() const { return active_; }
  QString labelOf(Thumb thumb) const;
  bool showsLabel(Thumb thumb) const;
  QRectF thumbRect(Thumb thumb) const;
  QSize sizeHint() const override { return {240, 56}; }

 signals:
  // Every movement made by the user.
  void valuesChanged(int low, int high);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  double xOf(int value) const;
  int valueAt(double x) const;
  void moveActive(int value);

  int min_ = 0;
  int max_ = 10;
  int low_ = 0;
  int high_ = 10;
  Thumb active_ = Thumb::low;
  bool dragging_ = false;
  bool keyboard_ = false;
  std::function<QString(int)> labeler_;
  ControlColours colours_;
};

}  // namespace dorv::platform::ui

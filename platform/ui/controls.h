// Small controls with one focus and keyboard behaviour (Tab focus, a focus ring, Enter / Space
// activate): segmented buttons, a switch, chips and a slider. Colours are settable so the app's
// theme can dress them.
#pragma once

#include "platform/ui/icon.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QColor>
#include <QSet>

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

}  // namespace dorv::platform::ui

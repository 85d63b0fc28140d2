// Date and time pickers made of wheels: a date between a first and a last day (day, month, year),
// and a 24-hour time (hours, minutes in a given step).
#pragma once

#include <QDate>
#include <QTime>
#include <QWidget>

namespace dorv::platform::ui {

class WheelPicker;

class DatePicker : public QWidget {
  Q_OBJECT
 public:
  DatePicker(QDate first, QDate last, QDate initial, QWidget* parent = nullptr);

  QDate date() const { return date_; }
  void setDate(QDate date);  // kept within first..last
  QDate firstDate() const { return first_; }
  QDate lastDate() const { return last_; }
  WheelPicker* dayWheel() const { return day_; }
  WheelPicker* monthWheel() const { return month_; }
  WheelPicker* yearWheel() const { return year_; }

 signals:
  void dateChanged(QDate date);

 private:
  void fromWheels();
  void sync();

  QDate first_, last_, date_;
  WheelPicker* day_;
  WheelPicker* month_;
  WheelPicker* year_;
  bool syncing_ = false;
};

class TimePicker : public QWidget {
  Q_OBJECT
 public:
  explicit TimePicker(QTime initial, int minuteStep = 1, QWidget* parent = nullptr);

  QTime time() const { return time_; }
  void setTime(QTime time);  // minutes rounded down to the step
  WheelPicker* hourWheel() const { return hour_; }
  WheelPicker* minuteWheel() const { return minute_; }

 signals:
  void timeChanged(QTime time);

 private:
  QTime time_;
  int step_;
  WheelPicker* hour_;
  WheelPicker* minute_;
};

}  // namespace dorv::platform::ui

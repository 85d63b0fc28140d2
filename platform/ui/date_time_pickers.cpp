/*
 * Keeps a calendar date and a time of day in step with the scroll wheels that show them. For
 * dates, sync() fills and positions the wheels from date_, while a moved wheel goes the other way
 * through fromWheels(), which works out a new date_ and calls sync() again to correct the wheels.
 * The syncing_ flag marks the first direction, so index signals sent meanwhile are ignored. The
 * time wheels get their lists once, in the constructor, and afterwards only their positions
 * change.
 */
#include "platform/ui/date_time_pickers.h"

#include "platform/ui/wheel_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

namespace dorv::platform::ui {

// The two bounds may come in either order: the smaller becomes first_.
DatePicker::DatePicker(QDate first, QDate last, QDate initial, QWidget* parent)
    : QWidget(parent),
      first_(std::min(first, last)),
      last_(std::max(first, last)),
      day_(new WheelPicker(this)),
      month_(new WheelPicker(this)),
      year_(new WheelPicker(this)) {
  setObjectName("datePicker");
  day_->setObjectName("dayWheel");
  month_->setObjectName("monthWheel");
  year_->setObjectName("yearWheel");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(day_);
  row->addWidget(month_, 1);
  row->addWidget(year_);
  date_ = std::clamp(initial.isValid() ? initial : first_, first_, last_);
  sync();
  // Connected after the first sync(), so filling the wheels above reports no change.
  for (WheelPicker* w : {day_, month_, year_})
    connect(w, &WheelPicker::currentIndexChanged, this, [this] { fromWheels(); });
}

void DatePicker::setDate(QDate date) {
  if (!date.isValid()) return;
  date = std::clamp(date, first_, last_);
  if (date == date_) return;
  date_ = date;
  sync();
  emit dateChanged(date_);
}

void DatePicker::fromWheels() {
  if (syncing_) return;
  // The wheel's index counts from first_'s year: with first_ in 2020, index 3 means 2023.
  const int year = first_.year() + year_->currentIndex();
  const int month = month_->currentIndex() + 1;
  // A day that the new month does not have becomes its last day.
  const int day = std::min(day_->currentIndex() + 1, QDate(year, month, 1).daysInMonth());
  // The month wheel offers all twelve months even in the boundary years, so the choice can fall
  // outside the range. With first_ at 10 March 2024, picking January 2024 gives 10 March.
  const QDate wanted = std::clamp(QDate(year, month, day), first_, last_);
  const bool changed = wanted != date_;
  date_ = wanted;
  // Runs even when the date stayed the same, because a clamped choice leaves the wheels on a
  // position that does not match date_.
  sync();
  if (changed) emit dateChanged(date_);
}

// Lists are set before positions, since an index has meaning only in the new list, and an
// unchanged list is left alone. The day list follows date_'s month: in February 2023 it ends at
// 28.
void DatePicker::sync() {
  syncing_ = true;
  QStringList years;
  for (int y = first_.year(); y <= last_.year(); ++y) years << QString::number(y);
  if (years != year_->items()) year_->setItems(years);
  QStringList months;
  const QLocale locale;
  for (int m = 1; m <= 12; ++m) months << locale.standaloneMonthName(m, QLocale::ShortFormat);
  if (months != month_->items()) month_->setItems(months);
  QStringList days;
  for (int d = 1; d <= date_.daysInMonth(); ++d) days << QString::number(d);
  if (days != day_->items()) day_->setItems(days);
  year_->setCurrentIndex(date_.year() - first_.year());
  month_->setCurrentIndex(date_.month() - 1);
  day_->setCurrentIndex(date_.day() - 1);
  syncing_ = false;
}

TimePicker::TimePicker(QTime initial, int minuteStep, QWidget* parent)
    : QWidget(parent),
      step_(std::clamp(minuteStep, 1, 30)),
      hour_(new WheelPicker(this)),
      minute_(new WheelPicker(this)) {
  setObjectName("timePicker");
  hour_->setObjectName("hourWheel");
  minute_->setObjectName("minuteWheel");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(hour_);
  auto* colon = new QLabel(":", this);
  colon->setTextFormat(Qt::PlainText);
  colon->setAlignment(Qt::AlignCenter);
  row->addWidget(colon);
  row->addWidget(minute_);
  QStringList hours, minutes;
  for (int h = 0; h < 24; ++h) hours << QStringLiteral("%1").arg(h, 2, 10, QChar('0'));
  // The last entry is the largest multiple of the step below 60: a step of 25 gives 00, 25 and 50.
  for (int m = 0; m < 60; m += step_) minutes << QStringLiteral("%1").arg(m, 2, 10, QChar('0'));
  hour_->setItems(hours);
  minute_->setItems(minutes);
  time_ = QTime(0, 0);
  setTime(initial.isValid() ? initial : QTime(0, 0));
  auto fromWheels = [this] {
    const QTime t(hour_->currentIndex(), minute_->currentIndex() * step_);
    if (t == time_) return;
    time_ = t;
    emit timeChanged(time_);
  };
  connect(hour_, &WheelPicker::currentIndexChanged, this, fromWheels);
  connect(minute_, &WheelPicker::currentIndexChanged, this, fromWheels);
}

void TimePicker::setTime(QTime time) {
  if (!time.isValid()) return;
  // Integer division rounds down: with a step of 15, 10:44 becomes 44 / 15 = 2, so 10:30, shown at
  // minute index 2.
  const QTime t(time.hour(), time.minute() / step_ * step_);
  const bool changed = t != time_;
  time_ = t;
  hour_->setCurrentIndex(t.hour());
  minute_->setCurrentIndex(t.minute() / step_);
  if (changed) emit timeChanged(time_);
}

}  // namespace dorv::platform::ui

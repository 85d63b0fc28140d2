/*
 * Shows the time left until an end moment and recomputes it once a second. Each tick takes the
 * difference between that moment and now instead of counting down, so late ticks add no drift. The
 * phase follows from the stored remainder and in turn picks the label and the fill. Without
 * overtime the ticking ends at zero, and new inputs start it again.
 */
#include "features/competitions/presentation/widgets/countdown_timer_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/server_clock.h"
#include "core/widgets/material_icon.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"

namespace dorv::competitions {

namespace {

constexpr double kBarRadius = 16;

}  // namespace

// Works on the absolute value and puts the sign in front at the end; fractions of a second are
// dropped. 3,909,000 ms are 3909 s, so 1 h, 65 % 60 = 5 min and 9 s: 1:05:09. For -65,000 ms the
// result is 01:05 behind the minus sign.
QString formatCountdown(std::chrono::milliseconds span) {
  const bool negative = span.count() < 0;
  const qint64 seconds = (negative ? -span.count() : span.count()) / 1000;
  const qint64 hours = seconds / 3600;
  const QString mm = QStringLiteral("%1").arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'));
  const QString ss = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
  const QString sign = negative ? QString(QChar(0x2212)) : QString();
  if (hours >= 1) return sign + QString::number(hours) + QLatin1Char(':') + mm + QLatin1Char(':') + ss;
  return sign + mm + QLatin1Char(':') + ss;
}

CountdownTimerBar::CountdownTimerBar(QDateTime endsAt, bool overtime, std::optional<QDateTime> fixedNow,
                                     QWidget* parent)
    : QWidget(parent), endsAt_(std::move(endsAt)), overtime_(overtime), fixedNow_(std::move(fixedNow)) {
  setObjectName(QStringLiteral("countdownTimerBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(10);
  row->addWidget(new core::MaterialIcon(QStringLiteral("timer"), 22, Qt::white));
  label_ = new QLabel;
  label_->setObjectName(QStringLiteral("countdownLabel"));
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setMaximumHeight(label_->fontMetrics().lineSpacing() * 2 + 2);
  label_->setStyleSheet(QStringLiteral("color: white; font-weight: 600; font-size: 14px;"));
  row->addWidget(label_, 1);
  time_ = new QLabel;
  time_->setObjectName(QStringLiteral("countdownTime"));
  time_->setTextFormat(Qt::PlainText);
  QFont f = time_->font();
  f.setPixelSize(26);
  f.setWeight(QFont::ExtraBold);
  time_->setFont(f);
  time_->setStyleSheet(QStringLiteral("color: white;"));
  row->addWidget(time_);
  remaining_ = std::chrono::milliseconds(now().msecsTo(endsAt_));
  platform::async::Scheduler& s = platform::async::defaultScheduler();
  timer_ = platform::async::ScopedTimer(s, s.every(std::chrono::seconds(1), [this] { tick(); }));
  core::onLanguageChange(this, [this] { show(); });
  core::onThemeChange(this, [this] { show(); });
  show();
}

void CountdownTimerBar::setInputs(QDateTime endsAt, bool overtime, std::optional<QDateTime> fixedNow) {
  // Unchanged inputs leave a finished count at zero; otherwise each call would recompute it and
  // start the timer anew.
  if (endsAt == endsAt_ && overtime == overtime_ && fixedNow == fixedNow_) return;
  endsAt_ = std::move(endsAt);
  overtime_ = overtime;
  fixedNow_ = std::move(fixedNow);
  remaining_ = std::chrono::milliseconds(now().msecsTo(endsAt_));
  // The timer is unset here once tick has stopped it at the end; a running one goes on, as it
  // reads endsAt_ afresh on each tick.
  if (!timer_.isSet()) {
    platform::async::Scheduler& s = platform::async::defaultScheduler();
    timer_ = platform::async::ScopedTimer(s, s.every(std::chrono::seconds(1), [this] { tick(); }));
  }
  show();
}

// With a fixed moment each tick computes the same remainder, so the display stands still even
// while the timer runs.
QDateTime CountdownTimerBar::now() const { return fixedNow_ ? *fixedNow_ : core::ServerClock::now(); }

void CountdownTimerBar::tick() {
  const std::chrono::milliseconds d(now().msecsTo(endsAt_));
  // The last partial second already counts as the end: 999 ms becomes 0 and stops the timer,
  // matching phase, which needs at least one whole second to go on. In overtime the count passes
  // zero and continues below it.
  if (!overtime_ && d < std::chrono::seconds(1)) {
    remaining_ = std::chrono::milliseconds(0);
    timer_.cancel();
  } else {
    remaining_ = d;
  }
  show();
}

CountdownTimerBar::Phase CountdownTimerBar::phase() const {
  // Whole seconds decide, so 60,999 ms still belong to the last minute and 61,000 ms do not. A
  // negative remainder lands in the first test too.
  const qint64 s = remaining_.count() / 1000;  // toward zero
  if (s < 1) return overtime_ ? Phase::overTime : Phase::timeUp;
  if (s <= 60) return Phase::lastMinute;
  return Phase::counting;
}

QColor CountdownTimerBar::colour() const {
  switch (phase()) {
    case Phase::overTime:
    case Phase::lastMinute:
      return QColor::fromRgba(kCompRed);
    case Phase::timeUp:
      return core::AppColorsX::col(this).textMuted;
    case Phase::counting:
      break;
  }
  return QColor::fromRgba(kCompBlue);
}

void CountdownTimerBar::show() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  switch (phase()) {
    case Phase::overTime:
      label_->setText(l.compOvertimeLabel());
      break;
    case Phase::timeUp:
      label_->setText(l.compTimeUp());
      break;
    case Phase::lastMinute:
    case Phase::counting:
      label_->setText(l.compTimeLeft());
      break;
  }
  time_->setText(formatCountdown(remaining_));
  update();
}

void CountdownTimerBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = colour();
  // The insets leave room for the glow, whose widest layer reaches 2 px to each side and 3 px
  // down.
  const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -4);
  // Three layers of 12 % each, from the widest to the narrowest, make the glow densest next to the
  // bar, about 32 % where all overlap.
  for (int i = 3; i >= 1; --i) {
    QPainterPath glow;
    glow.addRoundedRect(box.adjusted(-i + 1, i, i - 1, i), kBarRadius, kBarRadius);
    p.fillPath(glow, core::withOpacity(fill, 0.12));
  }
  QPainterPath path;
  path.addRoundedRect(box, kBarRadius, kBarRadius);
  p.fillPath(path, fill);
}

}  // namespace dorv::competitions

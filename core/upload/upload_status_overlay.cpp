/*
 * Turns the job list of uploadJobsProvider into at most two floating pills near the bottom of a
 * host widget. Each refresh() matches jobs to pills by id, updates, creates or drops pills, then
 * lays them out through place(), which also runs when the host resizes or the inset changes. A
 * pill keeps its own copy of its job and paints from it, so a change is seen only after setJob().
 * Retry and close clicks travel the other way: the pill emits a signal with the job id and the
 * overlay calls the notifier.
 */
#include "core/upload/upload_status_overlay.h"

#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace dorv::core {

namespace ui = platform::ui;

namespace {

QColor markColour(const UploadJob& job) {
  switch (job.phase) {
    case UploadPhase::failed:
      return QColor::fromRgba(kErrorRed);
    case UploadPhase::done:
      return QColor(0xFF10B981);
    case UploadPhase::uploading:
      return QColor::fromRgba(kBrandBlue);
  }
  // The cases cover each enumerator, so this is reached only by a value outside the enum.
  return QColor::fromRgba(kBrandBlue);
}

}  // namespace

UploadJobPill::UploadJobPill(const UploadJob& job, QWidget* parent) : QWidget(parent), spin_(new ui::Animation(this)) {
  setObjectName(QStringLiteral("uploadPill_") + job.id);
  setFixedHeight(kHeight);
  const AppTheme theme = AppTheme::at(this);
  const auto& l10n = l10nOf(this);
  auto* retry = new QPushButton(l10n.uploadRetry(), this);
  retry->setObjectName(QStringLiteral("uploadRetry"));
  retry->setFlat(true);
  retry->setCursor(Qt::PointingHandCursor);
  retry->setFont(theme.labelLarge.withWeight(700).font());
  retry->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:4px 8px;background:transparent;}")
                           .arg(theme.colors.accent.name()));
  // The id is read from job_ at the click, not captured here, so it follows the last setJob().
  connect(retry, &QPushButton::clicked, this, [this] { emit retryRequested(job_.id); });
  retry_ = retry;
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("uploadDismiss"));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setToolTip(l10n.commonClose());
  close->setIcon(ui::Icon(QStringLiteral("close"), 18, theme.colors.textMuted).toQIcon());
  close->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;}"));
  connect(close, &QToolButton::clicked, this, [this] { emit dismissRequested(job_.id); });
  close_ = close;
  connect(spin_, &ui::Animation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(spin_, &ui::Animation::finished, this, [this] {
    // Without animations a start ends at once; turning again would never return.
    if (showsSpinner() && ui::AnimationDriver::instance().animationsEnabled())
      spin_->start(0, 1, 1000, QEasingCurve::Linear);
  });
  // Needs retry_, close_ and spin_ to exist already, since setJob() uses all three.
  setJob(job);

  // A new pill fades in while it rises by 10 px.
  auto* fade = new QGraphicsOpacityEffect(this);
  fade->setOpacity(0);
  setGraphicsEffect(fade);
  auto* appear = new ui::Animation(this);
  connect(appear, &ui::Animation::valueChanged, this, [this, fade](double t) {
    fade->setOpacity(t);
    // place() stores the pill's resting y in "restY". With restY 56 the pill is at 66 for t = 0,
    // at 61 for t = 0.5 and at 56 for t = 1. Reading the property at each step lets a pill that is
    // moved to another slot during the animation still end in the right place.
    move(x(), property("restY").toInt() + int(std::lround((1 - t) * 10)));
  });
  // Removing the effect deletes it, so `fade` must not be used after this point.
  connect(appear, &ui::Animation::finished, this, [this] { setGraphicsEffect(nullptr); });
  appear->start(0, 1, kAppearMs, QEasingCurve::OutCubic);
}

void UploadJobPill::setJob(const UploadJob& job) {
  job_ = job;
  const bool failed = job.phase == UploadPhase::failed;
  retry_->setVisible(failed);
  close_->setVisible(failed);
  setAccessibleName(job.label + QStringLiteral(", ") + statusText());
  // A running turn is left alone; starting it again on each update would make the arc jump back to
  // the top.
  if (showsSpinner() && !spin_->isRunning()) spin_->start(0, 1, 1000, QEasingCurve::Linear);
  layoutButtons();
  update();
}

QString UploadJobPill::statusText() const {
  const auto& l10n = l10nOf(this);
  switch (job_.phase) {
    case UploadPhase::failed:
      return l10n.uploadFailed();
    case UploadPhase::done:
      return l10n.uploadDone();
    case UploadPhase::uploading: {
      const QString status = job_.stalled ? l10n.uploadWaiting() : l10n.uploadSending();
      return status + QStringLiteral(" %1 %").arg(std::lround(job_.progress * 100));
    }
  }
  return {};
}

void UploadJobPill::resizeEvent(QResizeEvent*) { layoutButtons(); }

// Places the visible buttons from the right edge inwards. At width 340 close takes x 304 to 332,
// and retry ends at 300, 4 px to its left; with close hidden, retry would end at 332.
void UploadJobPill::layoutButtons() {
  int right = width() - 8;
  if (close_->isVisible()) {
    close_->setGeometry(right - 28, (kHeight - 28) / 2, 28, 28);
    right -= 32;
  }
  if (retry_->isVisible()) {
    const int w = retry_->sizeHint().width();
    retry_->setGeometry(right - w, (kHeight - 32) / 2, w, 32);
  }
}

void UploadJobPill::paintEvent(QPaintEvent*) {
  const AppTheme theme = AppTheme::at(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool failed = job_.phase == UploadPhase::failed;
  // Half a pixel inwards, so that the 1 px outline falls on whole pixels and is not cut at the
  // widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(failed ? withOpacity(QColor::fromRgba(kErrorRed), 0.35) : theme.colors.border, 1));
  p.setBrush(theme.colors.card);
  p.drawRoundedRect(box, kHeight / 2.0, kHeight / 2.0);

  const QColor colour = markColour(job_);
  const QRectF mark(14, (kHeight - kMark) / 2.0, kMark, kMark);
  if (job_.phase == UploadPhase::uploading) {
    const QRectF ring = mark.adjusted(2, 2, -2, -2);
    p.setPen(QPen(withOpacity(colour, 0.18), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    if (showsSpinner()) {
      // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. The arc
      // starts at the top (90 * 16) and subtracting the value turns it clockwise: at 0.25 the
      // start is 1440 - 1440 = 0, three o'clock. The negative span makes it trail 100 degrees
      // clockwise from there.
      p.drawArc(ring, int(90 * 16 - spin_->value() * 360 * 16), -100 * 16);
    } else if (job_.progress > 0) {
      // Grows clockwise from the top: progress 0.25 gives a span of -1440, a quarter of the ring.
      p.drawArc(ring, 90 * 16, -int(std::lround(job_.progress * 360 * 16)));
    }
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(colour, 0.14));
    p.drawEllipse(mark);
    ui::Icon(job_.phase == UploadPhase::done ? QStringLiteral("check") : QStringLiteral("priority_high"), 16, colour)
        .paint(p, mark.adjusted(3, 3, -3, -3));
  }

  int right = width() - 16;
  // Relies on layoutButtons() having placed retry, as the text ends 4 px before it.
  if (failed) right = retry_->geometry().left() - 4;
  const QRect textBox(int(mark.right()) + 10, 0, std::max(0, right - int(mark.right()) - 10), kHeight);
  const QFont bold = theme.bodyMedium.withWeight(700).font();
  const QFont plain = theme.bodyMedium.font();
  const QString status = QStringLiteral("  ·  ") + statusText();
  const QFontMetrics boldMetrics(bold), plainMetrics(plain);
  const int statusWidth = plainMetrics.horizontalAdvance(status);
  // The label gives way first; the status is cut only when nothing of the label is left.
  const int labelSpace = std::max(0, textBox.width() - statusWidth);
  const QString label = boldMetrics.elidedText(job_.label, Qt::ElideRight, labelSpace);
  const int labelWidth = boldMetrics.horizontalAdvance(label);
  p.setFont(bold);
  p.setPen(theme.colors.text);
  p.drawText(QRect(textBox.left(), 0, labelWidth, kHeight), Qt::AlignVCenter | Qt::AlignLeft, label);
  p.setFont(plain);
  p.setPen(failed ? QColor::fromRgba(kErrorRed) : theme.colors.textMuted);
  const QRect statusBox(textBox.left() + labelWidth, 0, textBox.width() - labelWidth, kHeight);
  p.drawText(statusBox, Qt::AlignVCenter | Qt::AlignLeft,
             plainMetrics.elidedText(status, Qt::ElideRight, statusBox.width()));
}

UploadStatusOverlay::UploadStatusOverlay(QWidget* host) : ConsumerWidget(host), host_(host) {
  setObjectName(QStringLiteral("uploadStatusOverlay"));
  // The overlay is placed by hand, so it has to see the host's resize events to follow its size.
  if (host) host->installEventFilter(this);
  hide();
}

QList<UploadJobPill*> UploadStatusOverlay::pills() const {
  QList<UploadJobPill*> out;
  // Goes through order_ because a QHash has no dependable order.
  for (const QString& id : order_) out << pills_.value(id);
  return out;
}

void UploadStatusOverlay::setBottomInset(int inset) {
  bottomInset_ = inset;
  place();
}

// For jobs a, b, c the pills are c above b, and a has none until one of the others leaves the
// list. A pill is reused while its job stays shown, so its fade-in does not start again at each
// progress report.
void UploadStatusOverlay::refresh(platform::state::WidgetRef& ref) {
  const QList<UploadJob> jobs = ref.watch(uploadJobsProvider);
  QList<UploadJob> shown;
  for (int i = int(jobs.size()) - 1; i >= 0 && shown.size() < 2; --i) shown << jobs[i];  // newest on top
  QList<QString> order;
  for (const UploadJob& job : shown) {
    order << job.id;
    UploadJobPill* pill = pills_.value(job.id);
    if (!pill) {
      pill = new UploadJobPill(job, this);
      connect(pill, &UploadJobPill::retryRequested, this, [this](const QString& id) {
        if (auto* c = widgetRef().container()) c->notifier(uploadJobsProvider).retry(id);
      });
      connect(pill, &UploadJobPill::dismissRequested, this, [this](const QString& id) {
        if (auto* c = widgetRef().container()) c->notifier(uploadJobsProvider).dismiss(id);
      });
      pills_.insert(job.id, pill);
      pill->show();
    } else {
      pill->setJob(job);
    }
  }
  for (auto it = pills_.begin(); it != pills_.end();) {
    if (!order.contains(it.key())) {
      // Deletion is deferred because the removal may stem from a click on this very pill, whose
      // handler could still be running.
      it.value()->deleteLater();
      it = pills_.erase(it);
    } else {
      ++it;
    }
  }
  order_ = order;
  // Comes before place(): the buttons' isVisible() is false under a hidden parent, and
  // layoutButtons() would then skip them when the pill is resized.
  setVisible(!order_.isEmpty());
  place();
}

bool UploadStatusOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) place();
  return ConsumerWidget::eventFilter(watched, event);
}

// Every id in order_ must have a pill in pills_, as the pointers are used unchecked. For a host
// 400 wide and 800 high in a window of the same width, with inset 0 and two pills, the width is
// 340, x is 30, the height is 2 * 48 + 8 = 104 and y is 800 - 78 - 104 = 618.
void UploadStatusOverlay::place() {
  if (!host_ || order_.isEmpty()) return;
  const int hostWidth = host_->width();
  const int width = std::max(0, std::min(kMaxWidth, hostWidth - 2 * kSideMargin));
  const int height = int(order_.size()) * UploadJobPill::kHeight + (int(order_.size()) - 1) * kSpacing;
  // The choice goes by the width of the whole window, not of the host, which may be narrower.
  const int bottom = bottomInset_ + (host_->window()->width() >= kWideFrom ? 18 : 78);
  setGeometry((hostWidth - width) / 2, host_->height() - bottom - height, width, height);
  int y = 0;
  for (const QString& id : order_) {
    UploadJobPill* pill = pills_.value(id);
    pill->setProperty("restY", y);
    pill->setGeometry(0, y, width, UploadJobPill::kHeight);
    y += UploadJobPill::kHeight + kSpacing;
  }
  // Siblings added to the host later would otherwise cover the pills.
  raise();
}

}  // namespace dorv::core

// The pills of the running, finished and failed upload jobs, floating above every page at the
// bottom of the window (the application root puts it in the stack above the router's pages).
#pragma once

#include "core/upload/upload_jobs.h"
#include "platform/state/consumer_widget.h"

#include <QHash>
#include <QPointer>

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::core {

// One job: its status mark, label and status, and for a failed job retry and close.
class UploadJobPill final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  static constexpr int kMark = 22;
  static constexpr int kAppearMs = 220;

  explicit UploadJobPill(const UploadJob& job, QWidget* parent = nullptr);
  void setJob(const UploadJob& job);
  const UploadJob& job() const { return job_; }
  // The status as the pill writes it: "Uploading 30 %", "Uploaded", ...
  QString statusText() const;
  // Progress ring, or the turning spinner of a job stalled at exactly 0 %.
  bool showsSpinner() const { return job_.phase == UploadPhase::uploading && job_.stalled && job_.progress == 0; }

 signals:
  void retryRequested(const QString& id);
  void dismissRequested(const QString& id);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void layoutButtons();
  UploadJob job_;
  QWidget* retry_;
  QWidget* close_;
  platform::ui::Animation* spin_;
};

class UploadStatusOverlay final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 340;
  static constexpr int kSideMargin = 16;
  static constexpr int kWideFrom = 900;
  static constexpr int kSpacing = 8;

  // Floats over `host` (the page stack), following its size.
  explicit UploadStatusOverlay(QWidget* host);
  // The pills shown, top to bottom (the newest first).
  QList<UploadJobPill*> pills() const;
  void setBottomInset(int inset);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QPointer<QWidget> host_;
  QHash<QString, UploadJobPill*> pills_;
  QList<QString> order_;
  int bottomInset_ = 0;
};

}  // namespace dorv::core

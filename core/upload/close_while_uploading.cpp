#include "core/upload/close_while_uploading.h"

#include "core/upload/leave_reasons.h"
#include "core/upload/upload_jobs.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/await_completion.h"
#include "platform/ui/overlay_layer.h"
#include "l10n/app_localizations.h"

#include <QCloseEvent>
#include <QEvent>

namespace dorv::core {

CloseWhileUploading::CloseWhileUploading(QWidget* window, QWidget* context)
    : QObject(window), window_(window), context_(context) {
  if (window) window->installEventFilter(this);
}

bool CloseWhileUploading::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::Close || closing_) return QObject::eventFilter(watched, event);
  if (!leaveReasons().contains(UploadJobs::kLeaveReason)) return false;
  event->ignore();
  if (!asking_) platform::async::detach(ask());
  return true;
}

platform::async::Task<void> CloseWhileUploading::ask() {
  const platform::async::AliveToken alive = lifetime_.token();
  asking_ = true;
  ConfirmOptions options;
  options.icon = QStringLiteral("cloud_upload");
  options.texts = [](ConfirmOptions& o, const l10n::AppLocalizations& l) {
    // Decided when the question shows: a job that would be lost is named as such.
    const bool lost = leaveReasons().contains(UploadJobs::kUnkeptLeaveReason);
    o.title = l.uploadCloseTitle();
    o.body = lost ? l.uploadCloseBodyLost() : l.uploadCloseBodyKept();
    o.confirmLabel = lost ? l.uploadCloseAnyway() : l.uploadCloseLater();
    o.cancelLabel = l.uploadCloseWait();
  };
  QWidget* over = context_ ? context_.data() : window_.data();
  if (!over) co_return;
  const platform::ui::CompletionPtr answer = openDorvConfirm(over, options);
  // The question is about unfinished uploads: when they end while it is open, it goes, and the
  // window closes as it was asked to.
  const QPointer<platform::ui::OverlayLayer> dialog = platform::ui::OverlayLayer::topmost(over);
  const int watch = watchLeaveReasons([dialog] {
    if (dialog && !dialog->isClosing() && !leaveReasons().contains(UploadJobs::kLeaveReason)) dialog->close(true);
  });
  const std::optional<QVariant> answered = co_await awaitCompletion(answer);
  unwatchLeaveReasons(watch);
  if (!alive) co_return;
  asking_ = false;
  const bool close = answered && answered->typeId() == QMetaType::Bool && answered->toBool();
  // The uploads may have ended while the question was open: then the window closes as asked.
  if (!close || !window_) co_return;
  closing_ = true;
  window_->close();
  closing_ = false;
}

}  // namespace dorv::core

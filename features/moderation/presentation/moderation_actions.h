// The report and block actions on any user-made content: the block question and its write, the
// report sheet, and the small content menu (report or block) that the more-options button opens.
//
//   const bool done = co_await toggleBlockUser(this, container, /*blocked=*/false, authorUid);
//   const bool sent = co_await showReportSheet(this, ReportTarget::comment, commentPath);
#pragma once

#include <QString>

#include "core/widgets/content_menu_button.h"
#include "platform/async/task.h"
#include "platform/ui/completion.h"

class QWidget;

namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::moderation {

using core::ContentMenuResult;
using core::ReportTarget;

// Blocks (asking first) or unblocks (without asking) the other user; true when it was done.
// Nothing happens while signed out or for one's own uid. After 3 s without an answer from the
// backend the action goes on as done; the database client finishes the write later.
platform::async::Task<bool> toggleBlockUser(QWidget* context, platform::state::ProviderContainer& container,
                                            bool currentlyBlocked, QString otherUid);

// The reason as sent: the chosen reason, and " — " with the details when they are not blank.
QString composeReportReason(const QString& reason, const QString& details);

// Opens the report sheet; its completion answers true when a report was sent.
platform::ui::CompletionPtr openReportSheet(QWidget* context, ReportTarget target, QString path);
platform::async::Task<bool> showReportSheet(QWidget* context, ReportTarget target, QString path);

// The menu with the report row and, for another user who is not blocked yet, the block row.
platform::ui::CompletionPtr openContentMenu(QWidget* context, bool offerBlock);
platform::async::Task<ContentMenuResult> showContentMenu(QWidget* context,
                                                         platform::state::ProviderContainer& container,
                                                         QString authorUid, ReportTarget target, QString path);

}  // namespace dorv::moderation

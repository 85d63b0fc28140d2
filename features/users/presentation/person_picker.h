// The sheet in which the user types part of a name or an e-mail address and picks one person
// (co-organizers, co-authors of a boulder, guests). The signed-in user, the excluded uids and the
// users the content shield hides are never offered.
//
//   std::optional<core::AuthorRef> who = co_await showPersonPicker(this, alreadyChosen);
#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include "core/utils/name_utils.h"
#include "platform/async/task.h"
#include "platform/ui/completion.h"

class QWidget;

namespace dorv::users {

inline constexpr int kPersonPickerDebounceMs = 350;

// The sheet; its completion answers with the picked person's uid and name (a QStringList of
// two), or none when it was closed without a pick.
platform::ui::CompletionPtr openPersonPicker(QWidget* context, QSet<QString> excludedUids);
platform::async::Task<std::optional<core::AuthorRef>> showPersonPicker(QWidget* context, QSet<QString> excludedUids);

}  // namespace dorv::users

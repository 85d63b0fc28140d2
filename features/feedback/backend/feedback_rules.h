// The backend's rules for feedback. A message is created once by its sender (`uid` the caller,
// `createdAt` the commit's time) with its rate-limit stamp in the same batch, holds only the keys
// the form writes, each of its type and bound, and names photos of the sender's own folder; no
// client reads, changes or deletes it. Its photos, "feedback/{uid}/{id}/photo_{n}.jpg", are
// uploaded as JPEG by that user only and read by nobody else.
#pragma once

namespace dorv::platform::backend {
class AccessRules;
}
namespace dorv::platform::backend::files {
class StorageRules;
}

namespace dorv::feedback {

inline constexpr long long kFeedbackPhotoMaxBytes = 10LL * 1024 * 1024;

void addFeedbackRules(platform::backend::AccessRules& rules);
void addFeedbackStorageRules(platform::backend::files::StorageRules& rules);

}  // namespace dorv::feedback

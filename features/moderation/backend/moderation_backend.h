// The moderation feature's part of the backend: the rules of reports, the block index and the
// users' private block lists.
#pragma once

namespace dorv::moderation {

void registerModerationBackend();

}  // namespace dorv::moderation

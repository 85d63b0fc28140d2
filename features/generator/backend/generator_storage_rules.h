// Who writes template photos, "walls/{wallId}/generator/{name}": any signed-in user who sees the
// wall adds a new JPEG of at most 8 MiB; nobody replaces or deletes one (the backend removes them
// with their template or wall). The walls' own rule leaves this folder alone.
#pragma once

#include <QtGlobal>

namespace dorv::platform::backend::files {
class StorageRules;
}

namespace dorv::generator {

inline constexpr qint64 kTemplatePhotoMaxBytes = 8 * 1024 * 1024;

void addGeneratorStorageRules(platform::backend::files::StorageRules& rules);

}  // namespace dorv::generator

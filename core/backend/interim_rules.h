// Rules that stand in for features not built yet, so that what the built features do to those
// collections (account deletion, the orphan clean-up) works against the
// program's store. Each line names the feature whose own rules replace it; that feature deletes
// its line when it registers them.
#pragma once

namespace dorv::platform::backend::files {
class StorageRules;
}

namespace dorv::core {

void addInterimStorageRules(platform::backend::files::StorageRules& rules);

}  // namespace dorv::core

// Rules that stand in for features not built yet, so that what the built features do to those
// collections (account deletion, the orphan clean-up) works against the
// program's store. Each line names the feature whose own rules replace it; that feature deletes
// its line when it registers them.
#pragma once

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::core {

void addInterimAccessRules(platform::backend::AccessRules& rules);

}  // namespace dorv::core

// The storage rules of competitions/{id}/: the competition's team uploads, replaces and deletes
// its files (covers, maps, boulder photos).
#pragma once

#include "platform/backend/files/storage_rules.h"

namespace dorv::competitions {

void addCompetitionStorageRules(platform::backend::files::StorageRules& rules);

}  // namespace dorv::competitions

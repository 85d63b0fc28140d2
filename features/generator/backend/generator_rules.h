// Who reads and writes wall templates: a template is seen as its wall is; its author creates it
// for a wall they see and, with the administrators, changes and deletes it. The backend alone
// keeps its route count; nobody moves it to another wall or author.
#pragma once

#include "platform/backend/access_rules.h"

namespace dorv::generator {

inline constexpr int kTemplateMaxHolds = 800;

void addGeneratorRules(platform::backend::AccessRules& rules);

}  // namespace dorv::generator

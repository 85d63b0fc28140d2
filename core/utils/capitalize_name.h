// Person names as the application shows them (capitalizeName, declared with the other name
// helpers).
#pragma once

#include "core/utils/name_utils.h"

// The supporter tiers as the badges read them: the tiers themselves live with the data services.
#pragma once

#include "core/support/support_tiers.h"

// The replacement of a part of a screen that failed to build (FriendlyErrorWidget, declared with
// the other error views).
#pragma once

#include "core/widgets/error_views.h"

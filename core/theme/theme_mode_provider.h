// The theme mode in use (ThemeModeNotifier, declared with the theme providers).
#pragma once

#include "core/providers/theme_provider.h"

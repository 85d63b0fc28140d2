// Everything a provider declaration or a screen needs from platform/state in one include.
#pragma once

#include "platform/state/async_value.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/ref.h"
#include "platform/state/scope.h"
#include "platform/state/stream_provider.h"

// Whether the program's document database reaches the server now: data while connected, false
// while the connection is down or the network switched off (and where there is no database).
//
//   const bool* online = ref.watch(core::serverConnectionProvider).valueOrNull();  // null: not known yet
#pragma once

#include "platform/state/stream_provider.h"

namespace dorv::core {

extern const platform::state::StreamProvider<bool> serverConnectionProvider;

}  // namespace dorv::core

// One live list made of two: the repositories add the outdoor half of a list to the indoor half.
// The joining rules (nothing until both sides spoke, the secondary's errors swallowed) live with
// the stream type in platform/async.
#pragma once

#include "platform/async/merge_list_streams.h"

namespace dorv::core {

using platform::async::mergeListStreams;

}  // namespace dorv::core

// Everything of platform/async in one include, for code that uses most of it (repositories,
// services). Files that need one piece include that header only.
#pragma once

#include "platform/async/completer.h"
#include "platform/async/errors.h"
#include "platform/async/merge_list_streams.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/async/timeout.h"
#include "platform/async/when_all.h"

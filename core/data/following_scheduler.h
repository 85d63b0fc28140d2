// The scheduler of the process-wide service instances: every call goes to the default scheduler
// of that moment, so a service made while one scheduler was installed never keeps a reference to
// it after another one replaced it (tests install and remove fake schedulers around the one
// process-wide instance of each service).
#pragma once

#include "platform/async/scheduler.h"

namespace dorv::core {

platform::async::Scheduler& followingDefaultScheduler();

}  // namespace dorv::core

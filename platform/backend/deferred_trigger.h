// A trigger that runs after its commit instead of inside it, at most once per step of server
// time: every matching commit marks its key (a competition, say) as pending, and the run for that
// key comes at the next step boundary of the store's clock, on the scheduler's thread (the
// server's, which runs an event loop). Ten commits within one step give one run.
//
//   addDeferredTrigger(store, {"competitions/{compId}/scorecards/{uid}"}, 5'000'000,
//                      [](const TriggerEvent& e) { return e.params.value("compId"); },
//                      [](const QString& compId, ServerStore& store) { rebuild(compId, store); });
//
// The pending runs end with the store: a run never reaches a store that is gone.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "platform/async/scheduler.h"
#include "platform/backend/server_store.h"

namespace dorv::platform::backend {

using DeferredKey = std::function<QString(const TriggerEvent&)>;
using DeferredRun = std::function<void(const QString& key, ServerStore& store)>;

// `key` gives the key of a change (empty: no run). `scheduler` times the runs (default: the
// application's); the boundaries are those of `store.now()`.
void addDeferredTrigger(ServerStore& store, const QStringList& documentPatterns, qint64 stepMicros, DeferredKey key,
                        DeferredRun run, async::Scheduler* scheduler = nullptr);

}  // namespace dorv::platform::backend

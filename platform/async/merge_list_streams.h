// One live list made of two: the primary's latest list followed by the secondary's.
//
//   Stream<QList<Stat>> all = mergeListStreams(indoorStats, outdoorStats);
//
// Nothing is emitted until the primary has delivered a list and the secondary has delivered a
// list or failed; after that every change of either side emits the joined list again. Errors of
// the primary are passed on; errors of the secondary are swallowed (its latest list stays). The
// merged stream is single-subscription, listens to the primary and then the secondary when it gets
// its listener, never closes by itself and cancels both sources when its listener cancels.
#pragma once

#include "platform/async/stream.h"

namespace dorv::platform::async {

template <typename List>
Stream<List> mergeListStreams(Stream<List> primary, Stream<List> secondary) {
  return Stream<List>::create([primary, secondary](Sink<List> sink) -> std::function<void()> {
    struct Latest {
      std::optional<List> primary;
      List secondary;
      bool secondaryHeard = false;
    };
    auto latest = std::make_shared<Latest>();
    auto emitIfReady = [latest, sink] {
      if (!latest->primary || !latest->secondaryHeard) return;
      List joined = *latest->primary;
      for (const auto& element : latest->secondary) joined.push_back(element);
      sink.add(joined);
    };
    auto first = std::make_shared<Subscription>(primary.listen(
        [latest, emitIfReady](const List& l) {
          latest->primary = l;
          emitIfReady();
        },
        [sink](std::exception_ptr e) { sink.addError(std::move(e)); }, [] {}));
    auto second = std::make_shared<Subscription>(secondary.listen(
        [latest, emitIfReady](const List& l) {
          latest->secondary = l;
          latest->secondaryHeard = true;
          emitIfReady();
        },
        [latest, emitIfReady](std::exception_ptr) {
          latest->secondaryHeard = true;
          emitIfReady();
        },
        [] {}));
    return [first, second] {
      first->cancel();
      second->cancel();
    };
  });
}

}  // namespace dorv::platform::async

// Decoding a query's snapshots into entities, a change at a time.
//
// A listened list of a few thousand documents gets a snapshot for every change anywhere in it;
// decoding every document again for each one costs tens of milliseconds on the UI thread. Each
// snapshot lists its changes against the previous one (with their old and new places), so the
// decoded list is kept and edited the same way: only the documents a change touches are decoded.
#pragma once

#include <QList>

#include <functional>
#include <memory>
#include <utility>

#include "platform/async/stream.h"
#include "platform/docdb/client/snapshots.h"

namespace dorv::core {

template <typename T>
class IncrementalDecoder {
 public:
  using Decode = std::function<T(const platform::docdb::DocumentSnapshot&)>;

  explicit IncrementalDecoder(Decode decode) : decode_(std::move(decode)) {}

  // The snapshot's documents decoded, in its order. The list is decoded whole the first time, and
  // again whenever the changes do not fit the list kept (which a listener's own snapshots never
  // do; it guards the list against a snapshot from elsewhere).
  const QList<T>& apply(const platform::docdb::QuerySnapshot& snapshot) {
    // A decode may cause a newer snapshot to be applied before this one is done; the newer list
    // then stays.
    const quint64 generation = ++generation_;
    QList<T> next;
    if (!primed_ || !editInPlace(snapshot, next)) {
      next.clear();
      next.reserve(snapshot.size());
      for (const platform::docdb::DocumentSnapshot& doc : snapshot.docs()) next.append(decode_(doc));
      ++wholeDecodes_;
    }
    if (generation == generation_) {
      list_ = std::move(next);
      primed_ = true;
    }
    return list_;
  }

  // How many snapshots were decoded whole (the first, and any whose changes did not fit).
  int wholeDecodes() const { return wholeDecodes_; }

 private:
  bool editInPlace(const platform::docdb::QuerySnapshot& snapshot, QList<T>& next) {
    using Type = platform::docdb::DocumentChange::Type;
    next = list_;
    for (const platform::docdb::DocumentChange& c : snapshot.docChanges()) {
      const qsizetype from = c.oldIndex, to = c.newIndex;
      if (c.type != Type::Added) {
        if (from < 0 || from >= next.size()) return false;
        next.removeAt(from);
      }
      if (c.type != Type::Removed) {
        if (to < 0 || to > next.size()) return false;
        next.insert(to, decode_(c.document));
      }
    }
    return next.size() == snapshot.size();
  }

  Decode decode_;
  QList<T> list_;
  bool primed_ = false;
  quint64 generation_ = 0;
  int wholeDecodes_ = 0;
};

// The snapshots of a query as decoded lists; each listen keeps a decoded list of its own.
template <typename T>
platform::async::Stream<QList<T>> decodeSnapshots(platform::async::Stream<platform::docdb::QuerySnapshot> snapshots,
                                                  typename IncrementalDecoder<T>::Decode decode) {
  using platform::async::Sink;
  using Out = platform::async::Stream<QList<T>>;
  auto make = [snapshots, decode](Sink<QList<T>> sink) -> typename Out::Cleanup {
    auto decoder = std::make_shared<IncrementalDecoder<T>>(decode);
    return snapshots.template forwardTo<QList<T>>(
        sink,
        [decoder](const platform::docdb::QuerySnapshot& s, const Sink<QList<T>>& out) { out.add(decoder->apply(s)); });
  };
  return snapshots.isBroadcast() ? Out::createBroadcast(make) : Out::create(make);
}

}  // namespace dorv::core

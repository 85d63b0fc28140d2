// The state of the engine that all its pieces read: whether the cache is open, the engine shut
// down, the client online, and the epoch that grows on every change of connection or user (watch
// events of an older epoch are stale).
//
// Owned by the engine and read on its thread (the UI thread).
#pragma once

#include <QtGlobal>

namespace dorv::platform::docdb {

struct SyncStatus {
  bool opened = false;
  bool shutDown = false;
  bool networkEnabled = true;
  bool online = false;
  quint64 epoch = 1;
};

}  // namespace dorv::platform::docdb

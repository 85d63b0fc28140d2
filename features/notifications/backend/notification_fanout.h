// Writing notifications with the backend's rights: one document per receiver in
// `users/{uid}/notifications`, with a server `createdAt`, while the receiver's switch is on, never
// to the one who caused it and never between two users of whom one blocked the other. The writes
// go in batches of at most 500, the most one commit takes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/docdb/value.h"

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::notifications {

inline constexpr int kNotificationBatch = 500;

struct Outgoing {
  QString receiver;
  QString switchName;           // the key of `notify` that must be on; empty: a kind without a switch
  platform::docdb::Map fields;  // type, fromUid, ... and message
};

// Writes the outgoing notifications of `actor` that pass; returns how many were written.
int deliver(platform::backend::ServerStore& server, const QString& actor, const QList<Outgoing>& outgoing);

// The trimmed display name of a user, or "".
QString displayNameOf(platform::backend::ServerStore& server, const QString& uid);
// The users who follow `uid`.
QStringList followersOf(platform::backend::ServerStore& server, const QString& uid);

}  // namespace dorv::notifications

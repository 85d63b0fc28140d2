// The stored form of a batch of writes in the client's queue of pending writes. Writes may hold
// field transforms, which the value codec does not store, so transforms are kept beside the plain
// data with the field path they apply to.
#pragma once

#include <QByteArray>
#include <QList>

#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

QByteArray encodeWrites(const QList<Write>& writes);
// Throws "failed-precondition" on a damaged blob.
// With a budget (bytes from a peer), the decoded form stays within it or the decoding fails
// "invalid-argument" (value_codec.h).
QList<Write> decodeWrites(const QByteArray& blob, qint64 budget = -1);

}  // namespace dorv::platform::docdb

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
QList<Write> decodeWrites(const QByteArray& blob);

}  // namespace dorv::platform::docdb

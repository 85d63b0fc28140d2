// The keys a collection's documents may hold, each with its type and bounds, as one table per
// collection that its write rules consult. A check judges one stored value (after the batch's
// transforms applied); texts are measured in UTF-16 units, lists and maps in entries.
//
//   static const FieldTable wall = {{"name", field::text(1, 120)}, {"lat", field::number(-90, 90)}};
//   if (!allFieldsValid(wall, r.after->data)) return false;       // a creation: nothing else
//   if (!changedFieldsValid(wall, r.after->data, changed)) ...    // an edit: what it changes
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/docdb/value.h"

namespace dorv::core {

using FieldCheck = std::function<bool(const platform::docdb::Value&)>;
using FieldTable = QHash<QString, FieldCheck>;

namespace field {

// The longest address a document stores.
inline constexpr qsizetype kMaxUrlLength = 2048;

FieldCheck text(qsizetype minLength, qsizetype maxLength);
// A text with no space at either end.
FieldCheck trimmedText(qsizetype minLength, qsizetype maxLength);
// An http or https address with a host, or a relative one (no scheme, no host), at most
// kMaxUrlLength units: never a local file or another scheme.
FieldCheck webUrl();
// An integer or a finite double within [min, max].
FieldCheck number(double min, double max);
FieldCheck integer(qint64 min, qint64 max);
FieldCheck boolean();
FieldCheck timestamp();
// One of the given texts.
FieldCheck oneOf(QStringList texts);
// Null, or what `check` accepts.
FieldCheck nullOr(FieldCheck check);
// A list of at most `maxItems` entries, each accepted by `item`.
FieldCheck arrayOf(FieldCheck item, qsizetype maxItems);
// A map of at most `maxEntries` entries with keys of 1..maxKeyLength units, each value accepted by `value`.
FieldCheck mapOf(FieldCheck value, qsizetype maxEntries, qsizetype maxKeyLength);
// A map whose keys are all in `table` with valid values and which holds every `required` key.
FieldCheck mapWith(FieldTable table, QSet<QString> required = {});

}  // namespace field

// Every key of `data` is in the table and its value valid.
bool allFieldsValid(const FieldTable& table, const platform::docdb::Map& data);
// Every key in `changed` that `after` still holds is in the table and valid (a key the edit
// removes is the rule's to judge).
bool changedFieldsValid(const FieldTable& table, const platform::docdb::Map& after, const QSet<QString>& changed);

}  // namespace dorv::core

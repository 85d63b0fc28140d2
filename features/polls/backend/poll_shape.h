// What the backend reads of a poll document: its type and the number of options a vote may name.
#pragma once

#include <QString>

#include "platform/docdb/value.h"

namespace dorv::polls {

// "yes_no", "single", "multiple" or "text"; any other stored text (or none) reads as "single".
QString storedPollType(const platform::docdb::Map& poll);
// Two for a yes/no poll; the non-blank entries of `options` otherwise.
int pollOptionCount(const platform::docdb::Map& poll);

}  // namespace dorv::polls

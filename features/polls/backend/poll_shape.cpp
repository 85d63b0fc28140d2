/*
 * Reduces a poll's raw type and options to the two facts that the vote rules and the vote counter
 * share. The count depends on the type, since a yes/no poll has two choices whatever it stores.
 */
#include "features/polls/backend/poll_shape.h"

namespace dorv::polls {

using platform::docdb::Value;
using platform::docdb::ValueType;

QString storedPollType(const platform::docdb::Map& poll) {
  const Value type = poll.value(QStringLiteral("type"));
  const QString text = type.type() == ValueType::String ? type.toString() : QString();
  if (text == QLatin1String("yes_no") || text == QLatin1String("multiple") || text == QLatin1String("text"))
    return text;
  return QStringLiteral("single");
}

int pollOptionCount(const platform::docdb::Map& poll) {
  if (storedPollType(poll) == QLatin1String("yes_no")) return 2;
  const Value options = poll.value(QStringLiteral("options"));
  if (options.type() != ValueType::Array) return 0;
  int count = 0;
  for (const Value& option : options.toArray()) {
    if (option.isNull()) continue;
    // An entry that is not a string still counts when its text form is not blank; ["A", "", "B"]
    // gives 2.
    const QString text = option.type() == ValueType::String ? option.toString() : option.debugString();
    if (!text.trimmed().isEmpty()) ++count;
  }
  return count;
}

}  // namespace dorv::polls

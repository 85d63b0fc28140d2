// Person names as the application shows them, and the reference to a person picked as an author.
#pragma once

#include <QString>

namespace dorv::core {

// Trimmed, words split at runs of white space and joined by single blanks, each word's first
// character upper-cased and the rest left as it is.
QString capitalizeName(const QString& text);

// A person picked as an author or co-author: the uid (empty for a name without an account) and
// the display name stored with the item.
struct AuthorRef {
  QString uid;
  QString name;
  bool operator==(const AuthorRef&) const = default;
};

}  // namespace dorv::core

// A collection of the tests' own beside the program's: `users/{uid}/notes`, read and written by
// its owner alone, with any fields. The database tests over the program's backend use it where they
// need a user's private documents of a free shape (queries, counts, increments, batches), which no
// collection of the program has.
//
//   PrivateNotes notes;              // registered while it lives
//   ... openBackendServer(...) ...   // the server serves it beside the program's rules
#pragma once

#include <QString>

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::test {

void addPrivateNotesRules(platform::backend::AccessRules& rules);
// The registry's owner of the part.
inline QString privateNotesOwner() { return QStringLiteral("tests.privateNotes"); }

// Adds the part to the backend registry for its lifetime.
class PrivateNotes {
 public:
  PrivateNotes();
  ~PrivateNotes();
  PrivateNotes(const PrivateNotes&) = delete;
  PrivateNotes& operator=(const PrivateNotes&) = delete;
};

}  // namespace dorv::test

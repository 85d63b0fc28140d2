/*
 * Hands an owner-only rule pair to the backend registry under one owner name, the key by which the
 * destructor takes it out again.
 */
#include "tests/support/private_notes.h"

#include "core/backend/rule_helpers.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/backend_registry.h"

namespace dorv::test {

using platform::backend::BackendRegistry;

void addPrivateNotesRules(platform::backend::AccessRules& rules) {
  rules.allowReadCollection(QStringLiteral("users/{uid}/notes"), &core::isOwner);
  // Only the caller and the path's parameters are judged; the document's fields are not looked at.
  rules.allowWrite(QStringLiteral("users/{uid}/notes/{id}"),
                   [](const platform::backend::WriteRequest& r) { return core::isOwner(r.caller, r.params); });
}

PrivateNotes::PrivateNotes() { BackendRegistry::add(privateNotesOwner(), {&addPrivateNotesRules, {}, {}}); }

PrivateNotes::~PrivateNotes() { BackendRegistry::remove(privateNotesOwner()); }

}  // namespace dorv::test

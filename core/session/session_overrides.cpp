/*
 * Keeps one process-wide list of override factories, filled by add and run afresh on each collect.
 */
#include "core/session/session_overrides.h"

namespace dorv::core {

namespace {

struct Part {
  QString owner;
  SessionOverrides::Factory factory;
};

std::vector<Part>& factories() {
  static std::vector<Part> list;
  return list;
}

}  // namespace

void SessionOverrides::add(const QString& owner, Factory factory) {
  for (Part& part : factories()) {
    if (part.owner == owner) {
      // Replaced in place, so the owner keeps its original position in collect's order.
      part.factory = std::move(factory);
      return;
    }
  }
  factories().push_back(Part{owner, std::move(factory)});
}

std::vector<platform::state::Override> SessionOverrides::collect() {
  std::vector<platform::state::Override> all;
  for (const Part& part : factories()) {
    // Calling an empty std::function would throw, so such a part adds nothing.
    if (!part.factory) continue;
    auto some = part.factory();
    all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
  }
  return all;
}

void SessionOverrides::clearForTests() { factories().clear(); }

}  // namespace dorv::core

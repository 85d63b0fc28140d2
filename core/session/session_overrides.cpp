#include "core/session/session_overrides.h"

namespace dorv::core {

namespace {

std::vector<SessionOverrides::Factory>& factories() {
  static std::vector<SessionOverrides::Factory> list;
  return list;
}

}  // namespace

void SessionOverrides::add(Factory factory) { factories().push_back(std::move(factory)); }

std::vector<platform::state::Override> SessionOverrides::collect() {
  std::vector<platform::state::Override> all;
  for (const auto& factory : factories()) {
    if (!factory) continue;
    auto some = factory();
    all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
  }
  return all;
}

void SessionOverrides::clearForTests() { factories().clear(); }

}  // namespace dorv::core

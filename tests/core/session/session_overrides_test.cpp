// The overrides every session container gets: one part per owner, in the order owners first came,
// so that running the program's registration again never hands a container an override twice.
#include <gtest/gtest.h>

#include "core/session/session_overrides.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"

namespace dorv::core {
namespace {

using platform::state::Override;
using platform::state::Provider;
using platform::state::ProviderContainer;

const Provider<int> firstNumber([](platform::state::Ref&) { return 0; });
const Provider<int> secondNumber([](platform::state::Ref&) { return 0; });

SessionOverrides::Factory giving(const Provider<int>& provider, int value) {
  return [&provider, value] { return std::vector<Override>{provider.overrideWithValue(value)}; };
}

TEST(SessionOverridesTest, AnOwnersSecondPartReplacesItsFirstInItsPlace) {
  SessionOverrides::clearForTests();
  SessionOverrides::add(QStringLiteral("a"), giving(firstNumber, 1));
  SessionOverrides::add(QStringLiteral("b"), giving(secondNumber, 2));
  EXPECT_EQ(SessionOverrides::collect().size(), 2u);

  // The registration run again: still one override each, the newer ones.
  SessionOverrides::add(QStringLiteral("a"), giving(firstNumber, 10));
  SessionOverrides::add(QStringLiteral("b"), giving(secondNumber, 20));
  std::vector<Override> all = SessionOverrides::collect();
  ASSERT_EQ(all.size(), 2u);
  ProviderContainer container(std::move(all));
  EXPECT_EQ(container.read(firstNumber), 10);
  EXPECT_EQ(container.read(secondNumber), 20);
  SessionOverrides::clearForTests();
}

}  // namespace
}  // namespace dorv::core

// Cost of propagating a change through the provider graph: a source watched by many providers,
// and a long chain of providers each watching the one before.
#include <benchmark/benchmark.h>

#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"

using namespace dorv::platform::state;

namespace {

class SourceNotifier : public Notifier<int> {
 public:
  int build(Ref&) { return 0; }
  void set(int v) { setState(v); }
};
const auto sourceProvider = NotifierProvider<SourceNotifier>();

const Provider<int>::family<int> fanOutProvider([](Ref& ref, const int& i) { return ref.watch(sourceProvider) + i; });

const Provider<int>::family<int> chainProvider([](Ref& ref, const int& i) {
  return i == 0 ? ref.watch(sourceProvider) : ref.watch(chainProvider(i - 1)) + 1;
});

// One change of the source: every one of N listened providers recomputes and notifies.
void BM_NotifyWatchedProviders(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ProviderContainer container;
  std::vector<ProviderSubscription> subs;
  subs.reserve(n);
  long long heard = 0;
  for (int i = 0; i < n; ++i)
    subs.push_back(container.listen(fanOutProvider(i), [&heard](const int*, const int&) { ++heard; }));
  int value = 0;
  for (auto _ : state) container.notifier(sourceProvider).set(++value);
  if (heard != static_cast<long long>(n) * value) state.SkipWithError("not every provider was notified");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NotifyWatchedProviders)->Arg(10000)->Unit(benchmark::kMillisecond);

// One change at the head of a chain of N providers recomputes all of them in order.
void BM_RecomputeChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ProviderContainer container;
  int last = -1;
  auto sub = container.listen(chainProvider(n - 1), [&last](const int*, const int& v) { last = v; });
  int value = 0;
  for (auto _ : state) container.notifier(sourceProvider).set(++value);
  if (last != value + n - 1) state.SkipWithError("the chain's end is not up to date");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecomputeChain)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Cost of a round trip on a platform channel (the app's calls to the host go through it).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "platform/engine/messenger.h"

using namespace dorv::platform::engine;

static void BM_ChannelRoundTrip(benchmark::State& state) {
  Messenger messenger;
  messenger.setHandler("bench", Side::Host,
                       [](const QString&, const QVariant& args, auto reply) { reply(ChannelReply::success(args)); });
  for (auto _ : state) {
    bool done = false;
    messenger.invoke("bench", Side::Host, "echo", 1, [&](ChannelReply) { done = true; });
    while (!done) QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ChannelRoundTrip);

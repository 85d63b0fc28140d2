// The data services' per-call work: decoding a document's fields, a report's fingerprint, the
// stored analytics queue at its capacity.
#include <benchmark/benchmark.h>

#include "core/analytics/event_queue.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/utils/fs_parse.h"

namespace dorv::core {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Value;

// A wall-sized document: texts, numbers written as texts and numbers, a list of tags, a date.
Map wallDocument() {
  return {{"name", "north face"},
          {"location", " Brno "},
          {"routeCount", "42"},
          {"rating", "4,5"},
          {"isPublic", "TRUE"},
          {"createdAt", Value(platform::docdb::Timestamp::fromMicros(1'700'000'000'000'000))},
          {"tags", Value(Array{Value("crimp"), Value(), Value(""), Value(3), Value("sloper")})},
          {"authors", Value(Array{Value("anna novak"), Value("bo li")})}};
}

void BM_FsParseWallDocument(benchmark::State& state) {
  const Map doc = wallDocument();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FsParse::string(doc.value("name")));
    benchmark::DoNotOptimize(FsParse::nonEmpty(doc.value("location")));
    benchmark::DoNotOptimize(FsParse::integer(doc.value("routeCount")));
    benchmark::DoNotOptimize(FsParse::doubleOrNull(doc.value("rating")));
    benchmark::DoNotOptimize(FsParse::boolean(doc.value("isPublic")));
    benchmark::DoNotOptimize(FsParse::dateOrNull(doc.value("createdAt")));
    benchmark::DoNotOptimize(FsParse::stringList(doc.value("tags")));
    benchmark::DoNotOptimize(FsParse::personNames(doc.value("authors")));
    benchmark::DoNotOptimize(FsParse::integer(doc.value("missing")));
  }
}
BENCHMARK(BM_FsParseWallDocument);

void BM_CrashFingerprint(benchmark::State& state) {
  const QString stack = QStringLiteral(
      "#0 dorv::walls::WallRepositoryImpl::watch(QString const&) +0x1a4 (libapp.so)\n"
      "#1 dorv::walls::WallsScreen::refresh(dorv::platform::state::WidgetRef&) +0x88 (libapp.so)\n"
      "#2 dorv::platform::state::ConsumerWidget::event(QEvent*) +0x3c (libapp.so)\n"
      "#3 QApplicationPrivate::notify_helper(QObject*, QEvent*) +0x13e (libQt6Widgets.so.6)\n"
      "#4 QCoreApplication::notifyInternal2(QObject*, QEvent*) +0x118 (libQt6Core.so.6)");
  for (auto _ : state)
    benchmark::DoNotOptimize(
        CrashReporter::fingerprint(QStringLiteral("widget_error"), QStringLiteral("std::out_of_range"), stack));
}
BENCHMARK(BM_CrashFingerprint);

// The stored form of a full queue (400 events), written to the preferences store 5 s after a
// change and read back at every start.
void BM_AnalyticsQueueEncodeRestore(benchmark::State& state) {
  EventQueue queue;
  queue.setOwner(QStringLiteral("uid0123456789abcdefghij"));
  for (int i = 0; i < EventQueue::kCapacity; ++i)
    queue.add(AnalyticsEvent{QStringLiteral("screen"), 1'767'225'600'000 + i, QStringLiteral("walls/:id/routes"),
                             std::nullopt});
  for (auto _ : state) {
    const QString text = queue.encode();
    EventQueue back;
    back.restore(text);
    benchmark::DoNotOptimize(back.pending().size());
  }
}
BENCHMARK(BM_AnalyticsQueueEncodeRestore);

}  // namespace
}  // namespace dorv::core

// Speed of the lazy list with many items, of scrolling it, and of the Gaussian blur.
#include "platform/ui/animation_driver.h"
#include "platform/ui/blur.h"
#include "platform/ui/lazy_list.h"

#include <QLabel>

#include <benchmark/benchmark.h>

using namespace dorv::platform::ui;

namespace {

QWidget* item(int i) {
  auto* l = new QLabel(QStringLiteral("Item %1").arg(i));
  l->setFixedHeight(48 + (i % 3) * 8);
  return l;
}

void BM_LazyListOpenTenThousand(benchmark::State& state) {
  for (auto _ : state) {
    LazyList list;
    list.resize(400, 800);
    list.setBuilder(item);
    list.setItemCount(10000);
    list.show();
    benchmark::DoNotOptimize(list.builtCount());
  }
}
BENCHMARK(BM_LazyListOpenTenThousand)->Unit(benchmark::kMillisecond);

// One "frame" of scrolling: move by 40 px, build what comes into view, drop what leaves.
void BM_LazyListScrollStep(benchmark::State& state) {
  LazyList list;
  list.resize(400, 800);
  list.setBuilder(item);
  list.setItemCount(int(state.range(0)));
  list.show();
  double position = 0;
  for (auto _ : state) {
    position += 40;
    if (position > list.maxPosition()) position = 0;
    list.jumpTo(position);
  }
  state.counters["built"] = list.builtCount();
}
BENCHMARK(BM_LazyListScrollStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_GaussianBlur(benchmark::State& state) {
  QImage image(int(state.range(0)), int(state.range(0)), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(20, 100, 200, 180));
  for (auto _ : state) benchmark::DoNotOptimize(gaussianBlur(image, 6.0, BlurEdges::Mirrored));
}
BENCHMARK(BM_GaussianBlur)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace

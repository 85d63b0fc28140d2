// Editing a photo with 120 marked holds: one tap (a hold added, the next tap removes it again)
// until the editor's canvas has been painted again, at zoom 1 and zoomed 6 times.
//   build/ci/bench/bench --benchmark_filter=EditorTap
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QThreadPool>

#include "core/providers/shared_preferences_provider.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace {

using namespace dorv;
using namespace dorv::routes;

QList<RoutePoint> holds120() {
  QRandomGenerator random(7);
  QList<RoutePoint> out;
  for (int i = 0; i < 120; ++i) {
    RoutePoint p;
    p.x = 0.05 + 0.9 * random.generateDouble();
    p.y = 0.05 + 0.9 * random.generateDouble();
    p.type = HoldType(i % 6);
    p.size = HoldMarkerSize(i % 3);
    if (i % 3 == 0)
      p.outline = QList<double>{p.x - 0.01,  p.y - 0.01, p.x + 0.01, p.y - 0.012,
                                p.x + 0.012, p.y + 0.01, p.x - 0.01, p.y + 0.011};
    out.append(p);
  }
  return out;
}

void EditorTap(benchmark::State& state) {
  const double zoom = double(state.range(0));
  QTemporaryDir dir;
  QImage photo(2400, 1800, QImage::Format_RGB32);
  photo.fill(QColor(120, 110, 100));
  const QString path = dir.filePath("wall.png");
  photo.save(path);
  platform::device::MemoryPreferencesStore prefs;
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(
      std::vector<platform::state::Override>{core::sharedPreferencesProvider.overrideWithValue(
          static_cast<platform::device::PreferencesStore*>(&prefs))}));
  PhotoRouteEditorController controller{HoldDetection{}};
  QList<RoutePoint> points = holds120();
  PhotoRouteEditor* editor = nullptr;
  std::function<PhotoRouteEditor::Params()> params;
  params = [&] {
    PhotoRouteEditor::Params p;
    p.file = path;
    p.controller = &controller;
    p.points = points;
    p.holdType = HoldType::top;
    p.onChanged = [&](QList<RoutePoint> next) {
      points = std::move(next);
      editor->setParams(params());
    };
    return p;
  };
  // The owner builds the editor again with every new list, as the route forms do.
  editor = new PhotoRouteEditor(params(), &scope);
  scope.resize(600, 450);
  editor->resize(600, 450);
  scope.show();
  while (!editor->photoSize()) {
    QThreadPool::globalInstance()->waitForDone(10);
    QApplication::processEvents();
  }
  editor->canvas()->setTransform(zoom, zoom > 1 ? QPointF(-300 * (zoom - 1), -225 * (zoom - 1)) : QPointF());
  QApplication::processEvents();
  // The middle of the view: an empty spot of the zoomed photo's centre area.
  const QPointF at(300, 225);
  const int before = editor->layerRecordings();
  for (auto _ : state) {
    QMouseEvent press(QEvent::MouseButtonPress, at, editor->canvas()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, editor->canvas()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(editor->canvas(), &press);
    QApplication::sendEvent(editor->canvas(), &release);
    editor->canvas()->repaint();
  }
  state.counters["holds"] = double(points.size());
  state.counters["layerRecordings"] =
      benchmark::Counter(double(editor->layerRecordings() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EditorTap)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

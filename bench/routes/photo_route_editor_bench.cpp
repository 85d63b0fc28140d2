// Editing a photo with 120 marked holds: one tap (a hold added, the next tap removes it again)
// until the editor's canvas has been painted again, at zoom 1 and zoomed 6 times.
//   build/ci/bench/bench --benchmark_filter=EditorTap
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/support/camera_jpeg.h"
#include "core/providers/shared_preferences_provider.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "platform/device/image_picker.h"
#include "platform/device/network_image_loader.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/photo_canvas.h"

namespace {

using namespace dorv;
using namespace dorv::routes;
using namespace dorv::routes::editor;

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

// Opening the editor (600 x 450) on a picked camera photo of 4000 x 3000 from the disk, until the
// photo is decoded and the canvas painted. /1: the editor, which reads the shape from the file's
// header and decodes at the width shown; /0 the reference in the same run: the same file decoded
// whole on the same pool and scaled to the canvas, as a photo read without a decode width is.
// first_photo_ms, decoded_MB (the pixels of the decode) and longest_turn_ms (the longest
// event-loop turn meanwhile).
//   build/ci/bench/bench --benchmark_filter=EditorOpensCameraPhoto
void EditorOpensCameraPhoto(benchmark::State& state) {
  const bool editorPath = state.range(0) == 1;
  QTemporaryDir dir;
  const QString path = dir.filePath("camera.jpg");
  {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bench::cameraJpeg(4000, 3000, 11));
  }
  platform::device::MemoryPreferencesStore prefs;
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(
      std::vector<platform::state::Override>{core::sharedPreferencesProvider.overrideWithValue(
          static_cast<platform::device::PreferencesStore*>(&prefs))}));
  scope.resize(600, 450);
  scope.show();
  PhotoRouteEditorController controller{HoldDetection{}};
  std::vector<double> first, bytes, longest;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    double longestTurn = 0;
    double decoded = 0;
    const auto turn = [&longestTurn] {
      QElapsedTimer t;
      t.start();
      QApplication::processEvents();
      longestTurn = std::max(longestTurn, double(t.nsecsElapsed()) / 1e6);
    };
    if (editorPath) {
      PhotoRouteEditor::Params p;
      p.file = path;
      p.controller = &controller;
      auto* editor = new PhotoRouteEditor(p, &scope);
      editor->resize(600, 450);
      editor->show();
      while (editor->decodedPhotoWidth() == 0) {
        platform::device::NetworkImageLoader::decodePool().waitForDone(1);
        turn();
      }
      editor->canvas()->repaint();
      // 4 bytes a pixel, at the photo's shape.
      decoded = double(editor->decodedPhotoWidth()) * editor->decodedPhotoWidth() * 3 / 4 * 4;
      delete editor;
    } else {
      QImage whole;
      QThreadPool& pool = platform::device::NetworkImageLoader::decodePool();
      pool.start([&whole, path] { whole = platform::device::readPhotoFile(path); });
      while (!pool.waitForDone(1)) turn();
      QLabel canvas(&scope);
      canvas.resize(600, 450);
      canvas.setPixmap(
          QPixmap::fromImage(whole.scaled(canvas.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
      canvas.show();
      canvas.repaint();
      decoded = double(whole.sizeInBytes());
    }
    first.push_back(double(clock.nsecsElapsed()) / 1e6);
    bytes.push_back(decoded / 1e6);
    longest.push_back(longestTurn);
    QApplication::processEvents();
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["first_photo_ms"] = median(first);
  state.counters["decoded_MB"] = median(bytes);
  state.counters["longest_turn_ms"] = median(longest);
}
BENCHMARK(EditorOpensCameraPhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

// What a setter meets on a photo with 300 and 800 holds in the editor (600 x 450, zoom 1): one
// tap (a hold added; the next tap removes it), one undo (after a tap that is not timed) and one
// frame of a hold dragged by a long press (the move, the canvas and the magnifier painted), each
// until the canvas has been painted again. EditorPlainCircles/<holds> is the reference of the same
// run: the same count of plain circles drawn over the photo into the same canvas size.
// Counters per operation: median_ms, min_ms, max_ms; layer_recordings (how often what the hold
// layer shows changed).
//   build/ci/bench/bench --benchmark_filter='EditorEdits|EditorPlainCircles'
QList<RoutePoint> spreadHolds(int count) {
  QRandomGenerator random(11);
  QList<RoutePoint> out;
  for (int i = 0; i < count; ++i) {
    RoutePoint p;
    p.x = 0.03 + 0.94 * random.generateDouble();
    p.y = 0.03 + 0.94 * random.generateDouble();
    p.type = HoldType(i % 6);
    p.size = HoldMarkerSize(i % 3);
    out.append(p);
  }
  return out;
}

void reportMs(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["min_ms"] = ms.front();
  state.counters["max_ms"] = ms.back();
}

void EditorEdits(benchmark::State& state) {
  const int count = int(state.range(0));
  const int kind = int(state.range(1));  // 0 tap, 1 undo, 2 drag frame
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
  QList<RoutePoint> points = spreadHolds(count);
  // A free spot in the middle for taps, and a hold there to drag.
  RoutePoint dragged;
  dragged.x = 0.5;
  dragged.y = 0.5;
  if (kind == 2) points.append(dragged);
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
  editor = new PhotoRouteEditor(params(), &scope);
  scope.resize(600, 450);
  editor->resize(600, 450);
  scope.show();
  while (!editor->photoSize()) {
    QThreadPool::globalInstance()->waitForDone(10);
    QApplication::processEvents();
  }
  // Until the window is shown on the (offscreen) screen, so that repaints paint.
  for (QElapsedTimer shown; shown.isValid() ? shown.elapsed() < 300 : (shown.start(), true);)
    QApplication::processEvents();
  QWidget* canvas = editor->canvas();
  canvas->repaint();
  const QPointF at = QPointF(canvas->width() * 0.5, canvas->height() * 0.5);
  auto mouse = [&](QEvent::Type type, QPointF where, Qt::MouseButtons buttons) {
    QMouseEvent e(type, where, canvas->mapToGlobal(where), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(canvas, &e);
  };
  auto tap = [&] {
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  };

  if (kind == 2) {
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < platform::ui::PhotoCanvas::longPressMs() + 200) QApplication::processEvents();
    canvas->repaint();
  }
  std::vector<double> ms;
  const int before = editor->layerRecordings();
  int frame = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    if (kind == 0) {
      clock.start();
      tap();
      canvas->repaint();
    } else if (kind == 1) {
      state.PauseTiming();
      tap();
      canvas->repaint();
      state.ResumeTiming();
      clock.start();
      editor->undo();  // what the undo button calls
      canvas->repaint();
    } else {
      ++frame;
      const QPointF to = at + QPointF(40 * std::sin(frame * 0.1), 30 * std::cos(frame * 0.13));
      clock.start();
      mouse(QEvent::MouseMove, to, Qt::LeftButton);
      canvas->repaint();
      if (QWidget* loupe = editor->magnifier(); loupe && loupe->isVisible()) loupe->repaint();
    }
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  if (kind == 2) mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  reportMs(state, ms);
  state.counters["holds_after"] = double(points.size());
  state.counters["holds"] = double(count);
  state.counters["layer_recordings"] =
      benchmark::Counter(double(editor->layerRecordings() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EditorEdits)->ArgsProduct({{300, 800}, {0, 1, 2}})->Iterations(40)->Unit(benchmark::kMillisecond);

void EditorPlainCircles(benchmark::State& state) {
  const int count = int(state.range(0));
  const QList<RoutePoint> points = spreadHolds(count);
  QImage photo(600, 450, QImage::Format_RGB32);
  photo.fill(QColor(120, 110, 100));
  QWidget canvas;
  canvas.resize(600, 450);
  struct Circles final : QWidget {
    const QImage* photo;
    const QList<RoutePoint>* points;
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.drawImage(QPointF(0, 0), *photo);
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(QColor(255, 255, 255, 100));
      for (const RoutePoint& h : *points) p.drawEllipse(QPointF(h.x * width(), h.y * height()), 9, 9);
    }
  };
  auto* circles = new Circles;
  circles->photo = &photo;
  circles->points = &points;
  circles->setParent(&canvas);
  circles->resize(600, 450);
  canvas.show();
  for (QElapsedTimer shown; shown.isValid() ? shown.elapsed() < 300 : (shown.start(), true);)
    QApplication::processEvents();
  std::vector<double> ms;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    circles->repaint();
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  reportMs(state, ms);
}
BENCHMARK(EditorPlainCircles)->Arg(300)->Arg(800)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

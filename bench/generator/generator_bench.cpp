// The route generator's preparation work: an 800-hold template read from and written to its
// document and its JSON, the wall geometry built and inverted (with and without the wide lens), a
// prepared wall of 800 holds, the camera facts of a 10 MB JPEG, and a 12-megapixel photo made into
// a template photo from the UI thread's event loop (ui_turns and ui_max_gap_ms show that loop
// stays free; peak_MB is the resident high-water mark above its level before, Linux only).
//
//   build/ci/bench/bench --benchmark_filter='Template|Geometry|PreparedWall|Exif'
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>

#include "bench/support/camera_jpeg.h"
#include "features/generator/data/template_photo.h"
#include "features/generator/domain/exif_reader.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/wall_geometry.h"
#include "features/generator/domain/wall_template.h"
#include "platform/async/task.h"
#include "platform/docdb/value.h"

namespace {

using namespace dorv::generator;

// The fixed seed makes each call return the same holds, so all benchmarks here work on identical
// data and runs can be compared.
WallTemplate template800(bool wideLens = false) {
  QRandomGenerator random(800);
  WallTemplate t;
  t.id = QStringLiteral("t1");
  t.wallId = QStringLiteral("w1");
  t.name = QStringLiteral("Spray wall");
  t.photoUrl = QStringLiteral("http://127.0.0.1:9/v0/b/bucket/o/walls%2Fw1%2Fgenerator%2F1.jpg?alt=media&token=t");
  t.photoW = 1536;
  t.photoH = 2048;
  t.focalMm = 4.2;
  t.wideLens = wideLens;
  t.bounds = {0.95, 0.6, 0.3, 0.05};
  t.sections = {WallSection{1.5, 0}, WallSection{1.5, 20}, WallSection{1.2, 40}};
  t.feet = ZoneLine{0.84, 0.86, false, true};
  t.top = ZoneLine{0.2, 0.18, false, true};
  t.startLo = ZoneLine{0.9, 0.9, false, true};
  t.startHi = ZoneLine{0.66, 0.66, false, true};
  for (int i = 0; i < 800; ++i) {
    // Braced initialisation evaluates left to right, so x takes the first random number and y the
    // second. Both stay within 0.02 to 0.98. Grip and size both come from i % 3 and so vary
    // together.
    TemplateHold h{0.02 + 0.96 * random.generateDouble(), 0.02 + 0.96 * random.generateDouble(), HoldGrip(i % 3), i % 3,
                   std::nullopt};
    // Odd indices get an outline, so 400 holds carry one and 400 are bare points, and both cases
    // are measured.
    if (i % 2) {
      Polygon outline;
      // The step of 0.5236 radians is 30 degrees, so 12 points close an ellipse. They are stored
      // flat as x, y pairs, 24 numbers per outline. The radii are smaller than the 0.02 margin,
      // which keeps each outline inside 0 to 1.
      for (int k = 0; k < 12; ++k) outline << h.x + 0.01 * std::cos(k * 0.5236) << h.y + 0.012 * std::sin(k * 0.5236);
      h.outline = outline;
    }
    t.holds.append(h);
  }
  return t;
}

void BM_TemplateFromMap800(benchmark::State& state) {
  // Built before the loop, so only the reading is timed.
  const Map stored = template800().toMap();
  for (auto _ : state) benchmark::DoNotOptimize(WallTemplate::fromMap(QStringLiteral("t1"), stored));
}
BENCHMARK(BM_TemplateFromMap800)->Unit(benchmark::kMicrosecond);

void BM_TemplateToMap800(benchmark::State& state) {
  const WallTemplate t = template800();
  for (auto _ : state) benchmark::DoNotOptimize(t.toMap());
}
BENCHMARK(BM_TemplateToMap800)->Unit(benchmark::kMicrosecond);

// The document's JSON, as plain values hold it.
QJsonValue json(const dorv::platform::docdb::Value& v) {
  using dorv::platform::docdb::ValueType;
  switch (v.type()) {
    case ValueType::Boolean:
      return v.toBool();
    case ValueType::Integer:
      // JSON numbers are doubles here, which hold integers exactly up to 2^53.
      return double(v.toInt());
    case ValueType::Double:
      return v.toDouble();
    case ValueType::String:
      return v.toString();
    case ValueType::Array: {
      QJsonArray out;
      for (const auto& e : v.toArray()) out.append(json(e));
      return out;
    }
    case ValueType::Map: {
      QJsonObject out;
      const Map& m = v.toMap();
      for (auto it = m.cbegin(); it != m.cend(); ++it) out.insert(it.key(), json(it.value()));
      return out;
    }
    // Any type not listed above becomes JSON null.
    default:
      return QJsonValue();
  }
}

void BM_TemplateJson800(benchmark::State& state) {
  const WallTemplate t = template800();
  qint64 bytes = 0;
  for (auto _ : state) {
    // toMap() runs inside the loop, so the time covers building the map, converting it recursively
    // and writing the text.
    const QByteArray text = QJsonDocument(json(Value(t.toMap())).toObject()).toJson(QJsonDocument::Compact);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["json_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_TemplateJson800)->Unit(benchmark::kMicrosecond);

void BM_GeometryBuild(benchmark::State& state) {
  const WallTemplate t = template800();
  for (auto _ : state) benchmark::DoNotOptimize(WallGeometry(t).camSolved());
}
BENCHMARK(BM_GeometryBuild)->Unit(benchmark::kMicrosecond);

void BM_GeometryToPhoto(benchmark::State& state) {
  const WallGeometry g(template800(state.range(0) != 0));
  double s = 0.2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g.toPhoto(0.3, s));
    // Sweeps s from 0.2 in steps of 0.01 until it passes 4, then starts over, so the time averages
    // many positions. It stays below 4.2, the sum of the three section lengths.
    s = s > 4 ? 0.2 : s + 0.01;
  }
}
BENCHMARK(BM_GeometryToPhoto)->Arg(0)->Arg(1)->ArgName("wideLens")->Unit(benchmark::kMicrosecond);

void BM_PreparedWallFrom800(benchmark::State& state) {
  const WallTemplate t = template800();
  for (auto _ : state) benchmark::DoNotOptimize(PreparedWall::from(t).handHolds.size());
}
BENCHMARK(BM_PreparedWallFrom800)->Unit(benchmark::kMillisecond);

// A 10 MB JPEG whose Exif segment comes after a large XMP packet and a JFIF segment.
QByteArray tenMegabytes() {
  // The explicit length is needed because the data contains zero bytes, at which a plain C string
  // would end.
  QByteArray exif("Exif\0\0II\x2a\0\x08\0\0\0\x01\0\x10\x01\x02\0\x06\0\0\0\x1a\0\0\0\0\0\0\0Model\0", 38);
  auto segment = [](char marker, const QByteArray& payload) {
    // A JPEG segment length counts its own two bytes but not the marker: the 38-byte Exif payload
    // gives 40, written high byte first as 0x00 0x28. A payload must not exceed 65533 bytes, or
    // the length no longer fits.
    const int length = int(payload.size()) + 2;
    return QByteArray("\xff") + marker + char(length >> 8) + char(length & 0xff) + payload;
  };
  QByteArray file("\xff\xd8");
  file += segment('\xe0', QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  // This segment has the same marker as the Exif one after it, so the marker alone doesn't
  // identify the Exif data.
  file += segment('\xe1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + QByteArray(60000, 'x'));
  file += segment('\xe1', exif);
  file += "\xff\xda";
  file += QByteArray(10 * 1024 * 1024, '\x55');
  return file + "\xff\xd9";
}

void BM_ExifOf10MB(benchmark::State& state) {
  const QByteArray file = tenMegabytes();
  for (auto _ : state) benchmark::DoNotOptimize(readExif(file));
}
BENCHMARK(BM_ExifOf10MB)->Unit(benchmark::kMicrosecond);

// Returns the number that follows `field`, which must include the colon: "VmRSS:  1234 kB" gives
// 1234. The result is 0 if the file can't be opened or has no such line.
qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

void BM_TemplatePhoto12MP(benchmark::State& state) {
  static const QByteArray photo = dorv::bench::cameraJpeg(4032, 3024, 1234u);
  qint64 out = 0, turns = 0, maxGapMs = 0, peakKb = 0;
  for (auto _ : state) {
    QEventLoop loop;
    bool done = false;
    QTimer ticker;
    ticker.setInterval(0);
    QElapsedTimer gap;
    // Started before the task, so the first gap also includes whatever the task does on this
    // thread before it first suspends.
    gap.start();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      ++turns;
      maxGapMs = std::max(maxGapMs, gap.restart());
    });
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 resets the peak resident size to the current one. Without it, VmHWM
    // would still include earlier peaks.
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    // The lambda captures nothing because its temporary object is gone once this statement ends,
    // while the coroutine may still be suspended. Parameters live in the coroutine's own frame,
    // and the locals they point to outlive it because the loop below waits.
    dorv::platform::async::detach(
        [](QByteArray bytes, qint64* size, bool* finished, QEventLoop* l) -> dorv::platform::async::Task<void> {
          dorv::platform::async::Task<TemplatePhoto> preparing = prepareTemplatePhoto(std::move(bytes));
          const TemplatePhoto prepared = co_await preparing;
          *size = prepared.bytes.size();
          *finished = true;
          l->quit();
        }(photo, &out, &done, &loop));
    ticker.start();
    // A quit() before exec() has no effect, so if the task had already finished, entering the loop
    // would wait forever.
    if (!done) loop.exec();
    ticker.stop();
    peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
  }
  state.counters["output_kB"] = double(out) / 1024;
  // Turns are averaged per iteration, whereas the gap and the memory peak are the worst over all
  // iterations.
  state.counters["ui_turns"] = benchmark::Counter(double(turns), benchmark::Counter::kAvgIterations);
  state.counters["ui_max_gap_ms"] = double(maxGapMs);
  state.counters["peak_MB"] = double(peakKb) / 1024;
}
BENCHMARK(BM_TemplatePhoto12MP)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#include "core/io/shown_width_decode.h"

#include "core/widgets/network_images.h"

#include <QMetaObject>
#include <QObject>

namespace dorv::core {

namespace async = platform::async;

ShownWidthDecode::ShownWidthDecode(QObject* context, Hooks hooks) : context_(context), hooks_(std::move(hooks)) {}

ShownWidthDecode::~ShownWidthDecode() { alive_.end(); }

void ShownWidthDecode::later() {
  if (fullResolution_ || posted_) return;
  // Layouts size a box several times in one turn: the decode follows the size it settles at.
  posted_ = true;
  const async::AliveToken alive = alive_.token();
  QMetaObject::invokeMethod(
      context_,
      [this, alive] {
        if (!alive) return;
        posted_ = false;
        now();
      },
      Qt::QueuedConnection);
}

void ShownWidthDecode::now() {
  if (fullResolution_) return;
  const int width = hooks_.shownWidth ? hooks_.shownWidth() : 0;
  if (!needsWiderDecode(requested_, width)) return;
  requested_ = width;
  async::detach(run(width, generation_));
}

void ShownWidthDecode::restart() {
  ++generation_;
  requested_ = 0;
  decoded_ = 0;
  fullResolution_ = false;
}

async::Task<void> ShownWidthDecode::run(int width, quint64 generation) {
  const async::AliveToken alive = alive_.token();
  QImage image;
  try {
    async::Task<QImage> loading = hooks_.load(width);
    image = co_await loading;
  } catch (...) {
    // A null image: the failure below.
  }
  if (!alive || generation != generation_) co_return;
  if (image.isNull()) {
    // A wider decode that fails keeps the photo shown.
    if (decoded_ == 0 && hooks_.failed) hooks_.failed();
    co_return;
  }
  // A narrower decode that finishes after a wider one is not shown.
  if (image.width() <= decoded_) co_return;
  fullResolution_ = image.width() < width;
  decoded_ = image.width();
  if (hooks_.decoded) hooks_.decoded(std::move(image));
}

}  // namespace dorv::core

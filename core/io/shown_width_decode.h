// A photo decoded at the width it is shown at. The view that shows it says when its box or zoom may
// have changed (later()); on the next turn, once the layout has settled, the photo is decoded at the
// device width the view names when that is well wider than the widest decode started
// (needsWiderDecode), so resizing does not decode again and a zoom that shows the photo much larger
// does. Each decode wider than the one handed over is handed over; a narrower one that finishes
// late is dropped. A decode narrower than asked for means the photo has no more pixels: nothing
// wider is asked for after it.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

#include <QImage>

#include <functional>

class QObject;

namespace dorv::core {

class ShownWidthDecode {
 public:
  struct Hooks {
    // The device width the photo is shown at now (the box's width times the zoom); 0 while the
    // box has none, which decodes nothing.
    std::function<int()> shownWidth;
    // Starts a decode at a width (the image loader's for a stored photo, the file's for a local one).
    std::function<platform::async::Task<QImage>(int width)> load;
    // A decode wider than the last one handed over.
    std::function<void(QImage)> decoded;
    // The first decode failed (a failure after a photo was handed over keeps that photo).
    std::function<void()> failed;
  };

  // Decodes are asked for on `context`'s thread, on the turn after later(); dropped with it.
  ShownWidthDecode(QObject* context, Hooks hooks);
  ~ShownWidthDecode();
  ShownWidthDecode(const ShownWidthDecode&) = delete;
  ShownWidthDecode& operator=(const ShownWidthDecode&) = delete;

  // Decodes at the shown width on the next turn (once however often it is asked before then).
  void later();
  // Decodes at the shown width now, when it needs a wider decode.
  void now();
  // Another photo: forgets what was decoded, and the decodes still running hand over nothing.
  void restart();

  // The width of the widest decode started (0: none).
  int requestedWidth() const { return requested_; }
  // The width of the photo handed over last (0: none).
  int decodedWidth() const { return decoded_; }
  // The photo came narrower than asked for: no wider one exists.
  bool fullResolution() const { return fullResolution_; }

 private:
  platform::async::Task<void> run(int width, quint64 generation);

  QObject* context_;
  Hooks hooks_;
  int requested_ = 0;
  int decoded_ = 0;
  bool fullResolution_ = false;
  bool posted_ = false;
  quint64 generation_ = 0;
  platform::async::LifetimeGuard alive_;
};

}  // namespace dorv::core

/*
 * Turns a text into a QR module matrix and paints such a matrix into an image. encodeQr() passes
 * the UTF-8 bytes to libqrencode, whose functions qrEncoder() looks up at run time, and copies the
 * result into a QrMatrix before freeing the library's own. renderQr() works from the matrix alone
 * and does not need the library.
 */
#include "platform/device/qr_code.h"

#include "platform/device/device_errors.h"

#include <QLibrary>
#include <QPainter>

#include <qrencode.h>

#include <stdexcept>

namespace dorv::platform::device {

namespace {

QRecLevel toQrLevel(QrErrorCorrection level) {
  switch (level) {
    case QrErrorCorrection::low:
      return QR_ECLEVEL_L;
    case QrErrorCorrection::medium:
      return QR_ECLEVEL_M;
    case QrErrorCorrection::quartile:
      return QR_ECLEVEL_Q;
    case QrErrorCorrection::high:
      return QR_ECLEVEL_H;
  }
  // Reached only by a value outside the enum.
  return QR_ECLEVEL_L;
}

// libqrencode is opened with the first QR code the program draws, not with the program.
struct QrEncoder {
  QRcode* (*encode)(int size, const unsigned char* data, int version, QRecLevel level) = nullptr;
  void (*free)(QRcode* code) = nullptr;
  QString error;  // why there is no encoder
};

const QrEncoder& qrEncoder() {
  // The static is initialised once, so a failed load is remembered too: installing the library
  // later has no effect until the program restarts.
  static const QrEncoder encoder = [] {
    QrEncoder e;
#if defined(_WIN32)
    static QLibrary library(QStringLiteral("qrencode"));
#else
    static QLibrary library(QStringLiteral("qrencode"), 4);
#endif
    if (!library.load()) {
      e.error = library.errorString();
      return e;
    }
    e.encode = reinterpret_cast<decltype(e.encode)>(library.resolve("QRcode_encodeData"));
    e.free = reinterpret_cast<decltype(e.free)>(library.resolve("QRcode_free"));
    if (!e.encode || !e.free) e.error = QStringLiteral("it has no QRcode_encodeData or QRcode_free");
    return e;
  }();
  return encoder;
}

}  // namespace

QrMatrix encodeQr(const QString& text, QrErrorCorrection level) {
  // Checked before the library is touched, so an empty text gives the same exception whether or
  // not the library is there.
  if (text.isEmpty()) throw std::invalid_argument("a QR code needs a text");
  const QByteArray bytes = text.toUtf8();
  // 8-bit mode over the UTF-8 bytes: every reader gets back exactly these bytes.
  const QrEncoder& encoder = qrEncoder();
  if (!encoder.encode) throw std::runtime_error("the QR code library cannot be loaded: " + encoder.error.toStdString());
  // Version 0 lets the library choose the smallest version that fits.
  QRcode* code = encoder.encode(static_cast<int>(bytes.size()),
                                reinterpret_cast<const unsigned char*>(bytes.constData()), 0, toQrLevel(level));
  if (!code) throw std::invalid_argument("the text does not fit into a QR code");
  QrMatrix matrix;
  matrix.size = code->width;
  matrix.modules.resize(static_cast<std::size_t>(code->width) * code->width);
  // The lowest bit of each byte is the module's colour, 1 for dark; the other bits describe its
  // role in the code and are masked off.
  for (std::size_t i = 0; i < matrix.modules.size(); ++i) matrix.modules[i] = code->data[i] & 1;
  encoder.free(code);
  return matrix;
}

QImage renderQr(const QrMatrix& matrix, int modulePixels, int quietModules, QColor dark, QColor light) {
  modulePixels = std::max(1, modulePixels);
  quietModules = std::max(0, quietModules);
  // The quiet zone counts on both sides: 21 modules with a quiet zone of 4 at 5 pixels give (21 +
  // 8) * 5 = 145 pixels, and module 0 starts at pixel 20.
  const int side = (matrix.size + 2 * quietModules) * modulePixels;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(light);
  QPainter painter(&image);
  // An outline would make each square a pixel larger and spill into its neighbours.
  painter.setPen(Qt::NoPen);
  painter.setBrush(dark);
  for (int y = 0; y < matrix.size; ++y)
    for (int x = 0; x < matrix.size; ++x)
      if (matrix.dark(x, y))
        painter.drawRect((x + quietModules) * modulePixels, (y + quietModules) * modulePixels, modulePixels,
                         modulePixels);
  return image;
}

async::Task<void> UnsupportedQrScanner::start() {
  throw UnsupportedError("this device has no camera scanner");
  // Never reached, but it makes this function a coroutine; without it the exception would leave
  // the call itself instead of the task.
  co_return;
}

}  // namespace dorv::platform::device

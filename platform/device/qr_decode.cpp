// Decoding QR codes found in an image. A file of its own: the program draws codes but reads none
// from images, so the reader library is linked only where decodeQr() is called.
#include "platform/device/qr_code.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace dorv::platform::device {

QStringList decodeQr(const QImage& image) {
  if (image.isNull()) return {};
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  QStringList texts;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    const ZXing::ByteArray& raw = result.bytes();
    texts << QString::fromUtf8(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
  }
  return texts;
}

}  // namespace dorv::platform::device

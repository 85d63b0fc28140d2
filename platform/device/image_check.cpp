#include "platform/device/image_check.h"

#include <cstdint>

namespace dorv::platform::device {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(const unsigned char* data, std::size_t size) {
  if (size < sizeof kPngSignature) return false;
  for (std::size_t i = 0; i < sizeof kPngSignature; ++i)
    if (data[i] != kPngSignature[i]) return false;
  return true;
}

bool isJpeg(const unsigned char* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// Markers that stand alone, without a length: TEM and the restart markers.
bool standalone(unsigned char marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

bool jpegIsComplete(const unsigned char* data, std::size_t size) {
  if (!isJpeg(data, size)) return false;
  std::size_t pos = 2;
  bool scanned = false;  // a start-of-scan segment was read
  while (pos < size) {
    if (data[pos] != 0xFF) {
      // Entropy-coded data runs after a scan header until the next marker; anywhere else a byte
      // between segments means the file is broken.
      if (!scanned) return false;
      ++pos;
      continue;
    }
    // Any number of 0xFF fill bytes may precede a marker.
    while (pos < size && data[pos] == 0xFF) ++pos;
    if (pos >= size) return false;
    const unsigned char marker = data[pos++];
    if (marker == 0x00) {
      // A stuffed 0xFF inside the image data.
      if (!scanned) return false;
      continue;
    }
    if (marker == 0xD9) return scanned;  // end of image: complete only when image data came first
    if (marker == 0xD8) return false;    // a second start of image
    if (standalone(marker)) continue;
    if (size - pos < 2) return false;
    const std::size_t length = (std::size_t(data[pos]) << 8) | std::size_t(data[pos + 1]);
    if (length < 2 || length > size - pos) return false;
    pos += length;
    if (marker == 0xDA) scanned = true;
  }
  return false;
}

bool pngIsComplete(const unsigned char* data, std::size_t size) {
  if (!isPng(data, size)) return false;
  std::size_t pos = sizeof kPngSignature;
  // Each chunk: a 4-byte length, a 4-byte type, the data and a 4-byte CRC.
  while (size - pos >= 12) {
    const std::uint32_t length = bigEndian32(data + pos);
    if (length > 0x7FFFFFFFu || length > size - pos - 12) return false;
    const unsigned char* type = data + pos + 4;
    if (type[0] == 'I' && type[1] == 'E' && type[2] == 'N' && type[3] == 'D') return true;
    pos += 12 + std::size_t(length);
  }
  return false;
}

bool imageBytesLookComplete(const unsigned char* data, std::size_t size) {
  if (size == 0 || data == nullptr) return false;
  if (isJpeg(data, size)) return jpegIsComplete(data, size);
  if (isPng(data, size)) return pngIsComplete(data, size);
  return true;
}

}  // namespace dorv::platform::device

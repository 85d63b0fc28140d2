// libFuzzer target for the photo checks: any bytes, whole or cut, must give an answer without
// reading outside them, and a JPEG or PNG the check accepts must still be accepted with bytes
// appended (what follows the end of a picture never matters).
#include "platform/device/image_check.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorv::platform::device;
  // A copy of exactly `size` bytes: the sanitizer catches any read past them.
  std::vector<unsigned char> bytes(data, data + size);
  const unsigned char* p = bytes.empty() ? nullptr : bytes.data();
  const bool jpeg = jpegIsComplete(p, bytes.size());
  const bool png = pngIsComplete(p, bytes.size());
  const bool complete = imageBytesLookComplete(p, bytes.size());
  if (jpeg && png) std::abort();  // one signature excludes the other
  if ((jpeg || png) && !complete) std::abort();
  if (jpeg || png) {
    bytes.push_back(0x00);
    bytes.push_back(0xFF);
    if (!imageBytesLookComplete(bytes.data(), bytes.size())) std::abort();
  }
  return 0;
}

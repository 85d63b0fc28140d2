// Whether picture bytes reach their format's end: a JPEG its end-of-image marker after the image
// data, a PNG its IEND chunk. Decoders fill a cut picture with grey and report success, so a photo
// cut in a transfer would otherwise be shown, and stored, as a grey box. Plain bytes in, no Qt: the
// checks run on every picked or uploaded photo and are fuzzed on their own.
#pragma once

#include <cstddef>

namespace dorv::platform::device {

// A JPEG (FF D8) whose segments lead to image data that ends with the end-of-image marker (FF D9);
// bytes after that marker (camera trailers) are allowed. False for anything else, a cut file too.
bool jpegIsComplete(const unsigned char* data, std::size_t size);

// A PNG (its 8-byte signature) whose chunks, each within the bytes, lead to an IEND chunk.
bool pngIsComplete(const unsigned char* data, std::size_t size);

// False for empty bytes and for a JPEG or PNG that is cut or malformed as above; other formats
// pass, and their decoders judge them.
bool imageBytesLookComplete(const unsigned char* data, std::size_t size);

}  // namespace dorv::platform::device

// libFuzzer target: the server's frame decoder and the decoders of what a request frame carries
// (queries, writes) and of what the client takes from an answer (documents, events, commit
// results). Any input must end in a decoded value or a DocdbError; anything else (a crash, a
// hang, another exception, a sanitizer report) is a fault.
//
//   clang++ build (see server/CMakeLists.txt, DORV_BUILD_FUZZERS), then
//   ./frame_decoder_fuzz -max_len=65536 corpus/
#include <cstddef>
#include <cstdint>

#include "platform/backend/transport/wire_codec.h"
#include "platform/docdb/error.h"

using namespace dorv::platform;

namespace {

template <typename F>
void tolerate(F f) {
  try {
    f();
  } catch (const docdb::DocdbError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  docdb::Map frame;
  try {
    frame = backend::wire::decodeFrame(bytes);
  } catch (const docdb::DocdbError&) {
    return 0;
  }
  tolerate([&] { backend::wire::decodeQuery(frame.value(QStringLiteral("q"))); });
  tolerate([&] { backend::wire::decodeWrites(frame.value(QStringLiteral("w"))); });
  tolerate([&] { backend::wire::decodeDocuments(frame.value(QStringLiteral("docs"))); });
  tolerate([&] { backend::wire::decodeWatchEvent(frame); });
  tolerate([&] { backend::wire::decodeCommitResponse(frame); });
  tolerate([&] { backend::wire::decodeError(frame); });
  // What decodes encodes again.
  backend::wire::encodeFrame(frame);
  return 0;
}

#!/usr/bin/env bash
# Builds the photo-check fuzzer with clang's libFuzzer and AddressSanitizer and runs it for a
# bounded number of inputs (default 2,000,000), starting from the seed pictures in a temporary
# corpus. Usage: tools/fuzz/run.sh [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs="${1:-2000000}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root" \
  "$here/photo_check_fuzz.cpp" "$root/platform/device/image_check.cpp" -o "$out/photo_check_fuzz"
mkdir -p "$out/corpus"
# Seeds: the smallest whole JPEG and PNG shapes, so the fuzzer starts inside both formats.
printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\x12\x34\xff\xd9' >"$out/corpus/jpeg"
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90wS\xde\x00\x00\x00\x00IEND\xaeB`\x82' >"$out/corpus/png"
"$out/photo_check_fuzz" -runs="$runs" -max_len=4096 -rss_limit_mb=1024 "$out/corpus"

#include "core/utils/random_source.h"

#include <limits>
#include <stdexcept>

namespace dorv::core {

namespace {

quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }

// Spreads a seed over the state, so that neighbouring seeds give unrelated sequences and no seed
// gives the all-zero state.
quint64 splitMix(quint64& x) {
  quint64 z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

RandomSource::RandomSource(quint64 seed) {
  for (quint64& word : state_) word = splitMix(seed);
}

// xoshiro256**.
quint64 RandomSource::raw() {
  const quint64 result = rotl(state_[1] * 5, 7) * 9;
  const quint64 t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

quint64 RandomSource::nextBits() {
  ++draws_;
  return raw();
}

double RandomSource::nextDouble() { return double(nextBits() >> 11) * 0x1.0p-53; }

int RandomSource::nextInt(int bound) {
  if (bound < 1) throw std::invalid_argument("RandomSource::nextInt needs a bound of at least 1");
  const auto b = quint64(bound);
  // Values below the threshold would make the low results more likely; they are drawn again (at
  // most a handful of times even for the largest bounds).
  const quint64 threshold = (std::numeric_limits<quint64>::max() - b + 1) % b;
  ++draws_;
  quint64 r = raw();
  while (r < threshold) r = raw();
  return int(r % b);
}

bool RandomSource::nextBool() { return (nextBits() >> 63) != 0; }

}  // namespace dorv::core

// A small seeded pseudo-random source whose output depends on nothing but its seed: the same seed
// gives the same reals, integers and booleans with every compiler and standard library (the
// standard distributions differ between them). The route generator draws everything from one, and
// so do the route names.
//
//   core::RandomSource random(42);
//   const double r = random.nextDouble();   // [0, 1)
//   const int i = random.nextInt(3);        // 0, 1 or 2
#pragma once

#include <QtGlobal>

#include <array>

namespace dorv::core {

class RandomSource {
 public:
  explicit RandomSource(quint64 seed);

  // 64 uniform bits; every other draw is made of these.
  quint64 nextBits();
  // Uniform in [0, 1), in steps of 2^-53.
  double nextDouble();
  // Uniform in [0, bound), without the bias of a plain remainder; throws for a bound below 1.
  int nextInt(int bound);
  bool nextBool();

  // How many draws (of any kind) were made so far.
  quint64 draws() const { return draws_; }

 private:
  quint64 raw();

  std::array<quint64, 4> state_{};
  quint64 draws_ = 0;
};

}  // namespace dorv::core

/*
 * Advances the object's own generator by four bounded draws for each colour, so call order fixes
 * the sequence.
 */
#include "shared/random_colors.h"

quint32 random_colors::new_seed() { return QRandomGenerator::system()->generate(); }

std::array<double, 4> random_colors::next() {
  std::array<double, 4> c{};
  for (size_t i = 0; i < 3; ++i) c[i] = double(gen_.bounded(11)) / 10.0;
  c[3] = double(gen_.bounded(4)) / 10.0;
  return c;
}

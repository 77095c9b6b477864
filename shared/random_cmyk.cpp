/*
 * Draws four bounded integers from the caller's generator and scales them to tenths: a draw of 7
 * gives 0.7.
 */
#include "shared/random_cmyk.h"

namespace random_cmyk {

std::array<double, 4> draw(QRandomGenerator& source) {
  std::array<double, 4> c{};
  for (int i = 0; i < 3; ++i) c[size_t(i)] = double(source.bounded(11)) / 10.0;  // 0..10 inclusive
  c[3] = double(source.bounded(4)) / 10.0;                                          // 0..3 inclusive
  return c;
}

} // namespace random_cmyk

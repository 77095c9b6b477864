// Random colours for marks and text drawn in "Random": cyan, magenta and yellow in tenths from 0
// to 1, black in tenths from 0 to 0.3 (so a random colour never prints as a heavy black), drawn
// in that order. The source is handed in, so a job seeds it once and tests can fix the seed.
#pragma once

#include <QRandomGenerator>
#include <array>

namespace random_cmyk {

// C, M, Y, K fractions.
std::array<double, 4> draw(QRandomGenerator& source);

} // namespace random_cmyk

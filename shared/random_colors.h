// Random CMYK colours for stamped text and marks: cyan, magenta and yellow in tenths from 0 to 1,
// black in tenths from 0 to 0.3. One generator serves a whole job, seeded once, so a job can be
// repeated exactly from its seed (tests give one).
#pragma once

#include <QRandomGenerator>
#include <array>

class random_colors {
public:
  explicit random_colors(quint32 seed) : gen_(seed) {}
  // A seed from the system's random source.
  static quint32 new_seed();
  // The next colour: four draws, cyan, magenta, yellow (0..10) and black (0..3), each in tenths.
  std::array<double, 4> next();

private:
  QRandomGenerator gen_;
};

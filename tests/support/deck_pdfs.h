// A slide deck as presentation suites write one: every slide names the one resource dictionary of
// the whole deck, which holds every slide's picture and chart, the deck's fonts, states and logo;
// each slide in an RGB page group, with a translucent shadow.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <string>

struct DeckOptions {
  int slides = 10;
  // A Type 3 font without resources of its own (its glyph draws the deck's logo, so it borrows the
  // slide's resources) in the deck's /Font, shown by every slide.
  bool type3 = false;
  // The shadow's opacity (1: opaque, the slides use no transparency).
  double shadow_alpha = 0.5;
  // Backdrops of the deck's layouts, listed in its dictionary beside the slides' own images; slide k
  // shows backdrop k % backdrops as its background (none when 0).
  int backdrops = 0;
};

// Slides of 960 x 540. Slide k (from 1) shows its picture at (540, 60) 360 x 240, one colour
// (deck_picture_colour), and its chart at (80, 60); with type3, the logo glyph at (20, 490), 40 x 20.
QByteArray presentation_deck(const DeckOptions& options);
QColor deck_picture_colour(int slide);
// Dictionaries of a file that list more images and forms than the deck has slides: the deck's own
// dictionary, wherever it was copied.
int deck_dictionaries(const QString& pdf, int slides);

// Markup without appearances as annotating tools and attackers write it, for tests and benchmarks.
#pragma once

#include <QByteArray>

// One 300 x 420 page under 200 squiggly underlines (its /Annots given by reference), each of 14
// quadrilaterals nine million points wide on the page's 14 lines of text, its /Rect as wide: about
// 124 KB that asked for a zigzag step every two points along each.
QByteArray hostile_squiggly_pdf();

// One 300 x 420 page of black text under 3,000 annotations that share what they draw by
// reference, as an attacker reuses objects: highlights sharing one /QuadPoints of 100,000 strings,
// inks whose /InkList lists one path of strings 10,000 times, free texts in 20 pt boxes sharing a
// /Contents string of 200,000 characters; before them one sound highlight (yellow, over the text
// at 20 380 to 200 400).
QByteArray shared_markup_pdf();
